/*
 * Finds and reads templates, data assets and text by name. The loaders first turn the name into a
 * path through NamedAssetPath, which refuses names that would leave the folder. Templates and data
 * assets go into one process-wide cache; a failed load stores nothing, so the next call tries
 * again. Building a template can lead back into LoadTemplate for a nested one, which the cache's
 * loading stack keeps track of. FindCached, ReadAssetFile and Store are the steps behind LoadAsset
 * in the header.
 */
#include "platform/core/Resources.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <typeindex>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace kezo::platform {
namespace {

// Templates are held by weak Ref, so the cache does not keep them alive, while assets are owned
// jointly with their users. The type in an asset's key ensures that LoadAsset casts the void
// pointer back to the type that was stored.
struct Cache {
    std::map<std::string, Ref<GameObject>> templates;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> assets;
    std::vector<std::string> loading;  // templates being built, to catch cycles
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// With no current engine, the path is relative to the working folder.
std::string AssetsDir() {
    Engine* e = Engine::Current();
    return e ? e->assetsDir() : std::string("assets");
}

}  // namespace

std::string Resources::AssetPath(const std::string& relative) {
    return AssetsDir() + "/" + relative;
}

bool Resources::IsSafeName(std::string_view name) {
    if (name.empty()) return false;
    size_t start = 0;
    // Running up to and including size() gives a trailing slash its own empty segment: for "a/"
    // the second pass starts at 2, finds "" and refuses the name.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and so as
    // control characters.
    for (char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// Folder "templates", name "ui/Button" and extension ".json" give "templates/ui/Button.json" under
// the assets directory. `path` must not be null and is left untouched on failure; `error` may be
// null.
bool Resources::NamedAssetPath(const std::string& folder, const std::string& name,
                               const std::string& extension, std::string* path, std::string* error) {
    // Names come from scene files, the catalogue and the command line; none may reach outside
    // the assets directory.
    if (!IsSafeName(name)) {
        if (error)
            *error =
                "'" + name + "' is not a resource name (a relative path inside " + AssetPath(folder) + ")";
        return false;
    }
    *path = AssetPath(folder + "/" + name + extension);
    return true;
}

// The message goes to one place only: a caller that passes `error` has to log it itself if it
// should be seen.
void Resources::Report(const std::string& message, std::string* error) {
    if (error)
        *error = message;
    else
        Log::Error(message);
}

GameObject* Resources::LoadTemplate(const std::string& name, std::string* error) {
    Cache& cache = TheCache();
    auto it = cache.templates.find(name);
    if (it != cache.templates.end()) {
        // The object may have been destroyed since it was cached; its entry is then dropped and
        // the template built again from the file.
        if (GameObject* g = it->second.get()) return g;
        cache.templates.erase(it);
    }
    std::string file;
    std::string nameError;
    if (!NamedAssetPath("templates", name, ".json", &file, &nameError)) {
        Report("Template " + nameError, error);
        return nullptr;
    }
    // A template enters the cache only once it is complete, so one that contains itself gets past
    // the lookup above and is caught here. If A holds B and B holds A, the stack is A, B when A is
    // asked for again.
    for (const std::string& l : cache.loading)
        if (l == name) {
            Report(file + ": template '" + name + "' contains itself", error);
            return nullptr;
        }
    // Each template inside another is one more loader on the stack, even when it adds no level of
    // objects (a template whose root is an instance of another).
    if (cache.loading.size() >= static_cast<size_t>(Transform::kMaxDepth)) {
        Report(file + ": templates nested inside each other more than " +
                   std::to_string(Transform::kMaxDepth) + " deep (" + cache.loading.front() + " > ... > " +
                   name + ")",
               error);
        return nullptr;
    }
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as not found.
    if (!std::filesystem::exists(file, ec)) {
        Report("Template '" + name + "' not found (" + file + ")", error);
        return nullptr;
    }
    JsonDocument doc;
    std::string parseError;
    if (!doc.ParseFile(file, &parseError)) {
        Report(parseError, error);
        return nullptr;
    }
    // The name must be on the stack before building starts, so that nested loads can see it, and
    // comes off before the result is checked, so that a failed build leaves no entry behind.
    cache.loading.push_back(name);
    std::string buildError;
    GameObject* g = scene_loading::BuildTemplate(doc.root(), file, &buildError);
    cache.loading.pop_back();
    if (!g) {
        Report(buildError, error);
        return nullptr;
    }
    cache.templates[name] = Ref<GameObject>(g);
    return g;
}

// The name carries its own extension, as in "EnemyNames.txt". Text is not cached: each call reads
// the file again.
std::optional<std::string> Resources::LoadText(const std::string& name) {
    std::string file;
    std::string error;
    if (!NamedAssetPath("text", name, "", &file, &error)) {
        Log::Error("Text resource " + error);
        return std::nullopt;
    }
    std::string text;
    if (!ReadTextFile(file, text)) {
        Log::Error("Text resource '" + name + "' not found (" + file + ")");
        return std::nullopt;
    }
    return text;
}

// The same name read as two record types gives two separate entries.
std::shared_ptr<void> Resources::FindCached(const std::type_info& type, const std::string& name) {
    auto& assets = TheCache().assets;
    auto it = assets.find({std::type_index(type), name});
    return it == assets.end() ? nullptr : it->second;
}

void Resources::Store(const std::type_info& type, const std::string& name, std::shared_ptr<void> value) {
    TheCache().assets[{std::type_index(type), name}] = std::move(value);
}

// Users who still hold the shared pointer keep the old record; a later load creates a new one
// beside it. An unknown name is ignored.
void Resources::Unload(const std::type_info& type, const std::string& name) {
    TheCache().assets.erase({std::type_index(type), name});
}

// Unlike in LoadTemplate, `error` must not be null here; LoadAsset passes a local string and
// reports it afterwards.
bool Resources::ReadAssetFile(const std::string& name, const std::function<bool(JsonRef, LoadContext&)>& read,
                              std::string* error) {
    std::string file;
    std::string nameError;
    if (!NamedAssetPath("data", name, ".json", &file, &nameError)) {
        *error = "Data asset " + nameError;
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        *error = "Data asset '" + name + "' not found (" + file + ")";
        return false;
    }
    JsonDocument doc;
    if (!doc.ParseFile(file, error)) return false;
    LoadContext ctx;
    // Set before reading, so the reader can name the file in its errors.
    ctx.file = file;
    if (!read(doc.root(), ctx)) {
        *error = ctx.error();
        return false;
    }
    return true;
}

// Forgets the template handles without destroying the objects behind them; data assets are freed
// unless someone still holds them.
void Resources::Clear() {
    TheCache().templates.clear();
    TheCache().assets.clear();
}

std::string Resources::DefaultAssetsDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The program's own path, not the working folder, so a copied or installed tree finds its
    // assets from wherever it is started.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const fs::path dir = exe.parent_path();
    // For a program at /opt/game/bin/run this tries /opt/game/bin/assets, /opt/game/assets and
    // then /opt/game/share/kezo/assets. A folder counts only if it contains build.json, so an
    // unrelated "assets" folder is passed over.
    for (const fs::path& candidate :
         {dir / "assets", dir.parent_path() / "assets", dir.parent_path() / "share/kezo/assets"})
        if (fs::is_regular_file(candidate / "build.json", ec))
            return fs::weakly_canonical(candidate, ec).string();
    return "";
}

}  // namespace kezo::platform
