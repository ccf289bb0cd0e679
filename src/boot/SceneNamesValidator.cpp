/*
 * Collects the build list's scene names in index order, then checks two sources against it: the
 * scene names in the ad settings file, and the scene loads found by walking each JSON file under
 * the scenes and templates folders. Findings are appended to the caller's list, which is never
 * cleared here. The build list has to be filled before either check, since both look names or
 * indices up in it.
 */
#include "boot/SceneNamesValidator.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "boot/AdSettings.h"
#include "platform/core/Json.h"
#include "platform/core/Scene.h"

namespace PelkMobileAds {

using namespace kezo::platform;
namespace fs = std::filesystem;

namespace {

struct BuildList {
    std::vector<std::string> names;  // scene names by build index

    bool Has(const std::string& name) const {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The size is cast to long so that the comparison stays signed: with 3 scenes, 0 to 2 pass
    // while -1 and 3 fail.
    bool HasIndex(long index) const { return index >= 0 && index < static_cast<long>(names.size()); }
    std::string Missing(const std::string& name) const {
        return "scene '" + name + "' is not in the build list (build.json)";
    }
    std::string MissingIndex(long index) const {
        return "build index " + std::to_string(index) + " is not in the build list (build.json has " +
               std::to_string(names.size()) + " scenes)";
    }
};

// A whole decimal number, as authored actions give build indices ("3"), or false.
bool AsIndex(const std::string& text, long& index) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, index);
    // The parse must use up the whole text: "3" is an index, while "3a" stops early and "Menu"
    // does not start, so both are left to be looked up as names. "-1" does parse, and is then
    // turned down by HasIndex.
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Walks one scene or template file for the scene loads it authors.
class Walker {
  public:
    Walker(const std::string& file, const BuildList& build, std::vector<std::string>& problems)
        : file_(file), build_(build), problems_(problems) {}

    // Recurses through arrays and objects, growing a path such as "objects[2].components[0]" for
    // the report. Both checks run on every object, however deeply nested, because each one
    // recognises its target by its members and not by its place.
    void Walk(JsonRef v, const std::string& at) {
        if (v.isArray()) {
            for (size_t i = 0; i < v.size(); ++i)
                Walk(v[i], at + "[" + std::to_string(i) + "]");
            return;
        }
        if (!v.isObject()) return;
        CheckAction(v, at);
        CheckComponent(v, at);
        for (const std::string& key : v.keys())
            Walk(v.find(key), at.empty() ? key : at + "." + key);
    }

  private:
    // {"target": ..., "method": "loadTheScene", "arg": "Menu" | 3}
    void CheckAction(JsonRef v, const std::string& at) {
        JsonRef method = v.find("method");
        if (!method.isString() || method.asString() != "loadTheScene") return;
        JsonRef arg = v.find("arg");
        long index = 0;
        if (arg.isInteger()) {
            if (!build_.HasIndex(static_cast<long>(arg.asInt())))
                Report(at, "loadTheScene: " + build_.MissingIndex(static_cast<long>(arg.asInt())));
        } else if (!arg.isString() || arg.asString().empty()) {
            Report(at, "loadTheScene names no scene");
        } else if (AsIndex(arg.asString(), index)) {
            // The number test comes before the name lookup, so a string of digits is judged only
            // as a build index, even if a scene bears that name.
            if (!build_.HasIndex(index)) Report(at, "loadTheScene: " + build_.MissingIndex(index));
        } else if (!build_.Has(arg.asString())) {
            Report(at, "loadTheScene: " + build_.Missing(arg.asString()));
        }
    }

    // Components that load a scene by build index.
    void CheckComponent(JsonRef v, const std::string& at) {
        JsonRef type = v.find("type");
        if (!type.isString()) return;
        long index = -1;
        if (type.asString() == "LevelLoader") {
            JsonRef field = v.find("SceneID_Load");
            // A missing or non-integer SceneID_Load counts as index 0, which passes as long as the
            // build list has a scene.
            index = field.isInteger() ? static_cast<long>(field.asInt()) : 0;
        } else if (type.asString() == "ReMote_Constants") {
            index = 1;  // it moves on to the scene after the boot
        } else {
            return;
        }
        if (!build_.HasIndex(index)) Report(at, type.asString() + ": " + build_.MissingIndex(index));
    }

    void Report(const std::string& at, const std::string& problem) {
        problems_.push_back(file_ + ": " + at + ": " + problem);
    }

    // The walker only borrows these three, so the file name, build list and problem list must
    // outlive it.
    const std::string& file_;
    const BuildList& build_;
    std::vector<std::string>& problems_;
};

}  // namespace

void ValidateSceneNames(const std::string& assetsDir, std::vector<std::string>& problems) {
    BuildList build;
    // Position in the vector is the build index, so the order must be kept. Folder and extension
    // are dropped: "scenes/Menu.json" is stored as "Menu", the form in which settings and actions
    // give it.
    for (int i = 0; i < SceneManager::sceneCountInBuildSettings(); ++i)
        build.names.push_back(fs::path(SceneManager::GetScenePathByBuildIndex(i)).stem().string());

    const std::string settingsFile = assetsDir + "/data/AdSettingsData.json";
    JsonDocument doc;
    std::string error;
    AdSettings settings;
    if (fs::exists(settingsFile) && doc.ParseFile(settingsFile, &error)) {
        LoadContext ctx;
        ctx.file = settingsFile;
        // A settings file that does not read is reported by the ad assets' check.
        if (ReadRecord(settings, doc.root(), ctx)) {
            auto check = [&](const char* field, const std::string& name) {
                // An empty name passes here; only sceneLoad_review is also required to be filled,
                // by the test after these calls.
                if (!name.empty() && !build.Has(name))
                    problems.push_back(settingsFile + ": " + field + ": " + build.Missing(name));
            };
            check("sceneLoad", settings.sceneLoad);
            check("sceneLoad_review", settings.sceneLoad_review);
            check("homeScene", settings.homeScene);
            check("homeScene_review", settings.homeScene_review);
            if (settings.sceneLoad_review.empty())
                problems.push_back(
                    settingsFile +
                    ": sceneLoad_review: the review build's first scene is not named (a review "
                    "boot would stay in the boot scene)");
        }
    }

    std::vector<fs::path> files;
    // With an error code passed in, a folder that cannot be opened yields no entries instead of
    // throwing.
    std::error_code ec;
    for (const char* folder : {"scenes", "templates"})
        for (const auto& entry : fs::recursive_directory_iterator(assetsDir + "/" + folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    // Directory iteration has no set order; sorting keeps the reports in the same order from run
    // to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        JsonDocument file;
        if (!file.ParseFile(path.string(), &error)) continue;  // reported by the JSON check
        // The walker keeps a reference to the temporary path string, which lives only until this
        // statement ends, so it must not be stored in a variable and used later.
        Walker(path.string(), build, problems).Walk(file.root(), "");
    }
}

}  // namespace PelkMobileAds
