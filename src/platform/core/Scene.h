#pragma once
// Scenes: JSON files under assets/scenes/ listing root objects. The build list
// (assets/build.json) gives each scene its build index. Loading replaces the active scene at the
// end of the frame; objects kept with DontDestroyOnLoad survive.
//
// Object entries (scenes and templates share the format):
//   { "name": "Crate", "tag": "Untagged", "layer": "DestroyableObject", "active": true,
//     "position": [x, y, z], "rotation": [ex, ey, ez], "scale": [x, y, z],
//     "components": [ { "type": "BoxCollider", "size": [1, 1, 1] }, ... ],
//     "children": [ ... ] }
// or an instance of a template with changes:
//   { "template": "Props/Crate", "name": "Crate2", "position": [...],
//     "override": { "BreakableObject": { "hitPoints": 3 }, "Lid:MeshRenderer": { ... } } }
// Field references are object paths inside the same file ("Canvas/Panel/Button"; in templates
// relative to the root, "." for the root) or {"template": "Name"}.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Json.h"

namespace kezo::platform {

class GameObject;
class LoadContext;

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    std::string path;  // "scenes/Level1.json"
    bool IsValid() const { return !name.empty(); }
};

// A background load: progress runs to 0.9 while loading and the scene takes over once
// `allowSceneActivation` is true (at the end of that frame, progress 1 and `isDone`).
class AsyncSceneLoad {
  public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    bool allowSceneActivation = true;

  private:
    friend class SceneManagerImpl;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

class SceneManager {
  public:
    // Loads a scene by name at the end of this frame, replacing the active one.
    static void LoadScene(const std::string& name);
    // Loads a scene by build index at the end of this frame.
    static void LoadScene(int buildIndex);
    // Starts a background load; the scene replaces the active one when allowed.
    static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name);
    static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(int buildIndex);
    static SceneInfo GetActiveScene();
    static int sceneCountInBuildSettings();
    // Build path of an index ("scenes/Level3.json"), or "" when out of range.
    static std::string GetScenePathByBuildIndex(int buildIndex);
    // Raised after a scene's objects have woken, before their Start.
    static Event<const SceneInfo&>& sceneLoaded();
};

// A handler for a top-level member of scene files other than "name" and "objects" (for
// example "render" settings); registered by engine systems.
using SceneSettingsHandler = std::function<bool(JsonRef value, LoadContext& ctx)>;
void RegisterSceneSettings(const std::string& member, SceneSettingsHandler handler);

class SceneManagerImpl {
  public:
    explicit SceneManagerImpl(std::string assetsDir);
    ~SceneManagerImpl();

    bool LoadBuildList(std::string* error);
    int IndexOf(const std::string& name) const;
    // Replaces the active scene now (between frames); false with an error line on failure.
    // `parsed`: the scene's file as a background load already read it, taken instead of reading
    // the file again.
    bool LoadNow(const std::string& name, JsonDocument* parsed = nullptr);
    void RequestLoad(const std::string& name);
    std::shared_ptr<AsyncSceneLoad> RequestAsync(const std::string& name);
    // End of frame: carries out a requested load and advances background loads.
    void ProcessPending();
    const SceneInfo& active() const { return active_; }
    const std::vector<std::string>& buildPaths() const { return buildPaths_; }
    Event<const SceneInfo&> sceneLoaded;

  private:
    struct Pending;
    SceneInfo Describe(const std::string& name) const;
    // The file of scene `name`; false with `error` (a full log line) when the name leaves the
    // scenes folder or the file is missing or a directory.
    bool SceneFile(const std::string& name, std::string* file, std::string* error) const;
    std::string assetsDir_;
    std::vector<std::string> buildPaths_;
    SceneInfo active_;
    std::string requested_;
    std::vector<std::unique_ptr<Pending>> async_;
};

// Builds objects from JSON entries (used by scenes and templates).
namespace scene_loading {
// Builds one template from a file's root entry; the objects live as templates.
GameObject* BuildTemplate(JsonRef root, const std::string& file, std::string* error);
}  // namespace scene_loading

}  // namespace kezo::platform
