/*
 * Loads text files by name, with a cache in front of the disk, and registers that loader during
 * static initialization. A request passes the name check, then the cache, then the file system.
 * Only a successful load is cached, so a missing file is looked for again on the next request.
 */
#include "platform/core/TextAsset.h"

#include <filesystem>
#include <map>
#include <optional>

#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

namespace {

// A text resource stays inside assets/text: relative and without parent steps.
bool SafeTextName(const std::string& name) {
    // The ".." test matches anywhere in the name, so "a..b.txt" is refused too.
    return !name.empty() && name.front() != '/' && name.find("..") == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The result is always false; Load drops it with the comma operator and returns nullptr in the
// same statement.
bool Fail(const std::string& message, std::string* error) {
    if (error)
        *error = message;
    else
        Log::Error(message);
    return false;
}

[[maybe_unused]] const bool kRegistered = [] {
    AssetLoaders::Register(typeid(TextAsset), [](const std::string& name, std::string* error) {
        return std::static_pointer_cast<void>(TextAsset::Load(name, error));
    });
    return true;
}();

}  // namespace

std::shared_ptr<TextAsset> TextAsset::Load(const std::string& name, std::string* error) {
    if (!SafeTextName(name)) return Fail("\"" + name + "\" is not a text resource name", error), nullptr;
    // Keyed by the full path, so another assets folder (tests) reads its own file.
    const std::string path = Resources::AssetPath("text/" + name);
    static std::map<std::string, std::shared_ptr<TextAsset>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    // With an error code, a failed status query gives false here instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Fail("Text resource '" + name + "' not found (" + path + ")", error), nullptr;
    std::optional<std::string> text = Resources::LoadText(name);
    if (!text) return Fail("Text resource '" + name + "' could not be read (" + path + ")", error), nullptr;
    auto asset = std::make_shared<TextAsset>();
    asset->name = name;
    asset->text = std::move(*text);
    cache[path] = asset;
    return asset;
}

}  // namespace kezo::platform
