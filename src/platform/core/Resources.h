#pragma once
// Loading by resource name from the assets directory:
//   templates    assets/templates/<name>.json   (object trees that are copied, never updated)
//   data assets  assets/data/<name>.json        (records such as "LevelData", shared per name)
//   text         assets/text/<name>             ("EnemyNames.txt")
// Everything loaded stays loaded and shared. Failures log an error naming the file and return
// nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/core/Json.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

class GameObject;

class Resources {
  public:
    // The template root of this name, loading it on first use; nullptr when missing or broken
    // (the reason goes to `error` when given, else to the log).
    static GameObject* LoadTemplate(const std::string& name, std::string* error = nullptr);
    // Text resource contents, or nothing (with an error line) when missing.
    static std::optional<std::string> LoadText(const std::string& name);
    // The shared data asset of this name read into a record of type T, or nullptr.
    template <class T>
    static std::shared_ptr<T> LoadAsset(const std::string& name, std::string* error = nullptr) {
        auto cached = FindCached(typeid(T), name);
        if (cached) return std::static_pointer_cast<T>(cached);
        auto record = std::make_shared<T>();
        std::string err;
        bool ok = ReadAssetFile(
            name, [&](JsonRef root, LoadContext& ctx) { return ReadRecord(*record, root, ctx); }, &err);
        if (!ok) {
            Report(err, error);
            return nullptr;
        }
        Store(typeid(T), name, record);
        return record;
    }
    // Forgets a cached data asset so the next load reads the file again.
    static void Unload(const std::type_info& type, const std::string& name);
    // Full path of an asset file under the assets directory.
    static std::string AssetPath(const std::string& relative);
    // The assets folder a run uses when none is given: "assets" beside the program or one folder
    // up (a build tree), else "share/kezo/assets" of the install prefix; "" when there is none.
    static std::string DefaultAssetsDir();
    // True when `name` is a resource name that stays inside its folder: one or more segments
    // separated by '/', none empty, "." or "..", without '\\' or control characters.
    static bool IsSafeName(std::string_view name);
    // The file `folder`/`name``extension` under the assets directory, into `path`; false with
    // `error` naming the resource when `name` is not a safe name (see IsSafeName).
    static bool NamedAssetPath(const std::string& folder, const std::string& name,
                               const std::string& extension, std::string* path, std::string* error);
    // Drops every cached resource (engine shutdown, tests).
    static void Clear();

  private:
    static std::shared_ptr<void> FindCached(const std::type_info& type, const std::string& name);
    static void Store(const std::type_info& type, const std::string& name, std::shared_ptr<void> value);
    static bool ReadAssetFile(const std::string& name, const std::function<bool(JsonRef, LoadContext&)>& read,
                              std::string* error);
    static void Report(const std::string& message, std::string* error);
};

}  // namespace kezo::platform
