#pragma once
// Loads animation assets by name from a folder (normally assets/anim) and keeps them:
//   skeletons/NAME.json    bones with parents and rest transforms
//   poses/NAME.json        named poses shared by clips of one skeleton
//   clips/NAME.json        keyed poses, root offsets, events
//   controllers/NAME.json  parameters, states, transitions, behaviours
// Names are relative paths without ".json" made of letters, digits, '_', '-' and '/' (no "..").
// Every check happens at load: a broken asset (unknown bone, state, parameter or pose, wrong
// types, unknown members) fails with one message naming the file and the entry, e.g.
//   ".../clips/fighter/jab.json: keys[2].pose: unknown pose 'windupp'".
// Not thread-safe: load from the main thread.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::platform {

class AnimatorController;
class Clip;
class LoadContext;
class Skeleton;

class AnimLibrary {
  public:
    // A library reading from `root` (a folder path).
    explicit AnimLibrary(std::string root);
    ~AnimLibrary();

    // The asset of that name, loaded on first use; null with `error` set (when not null) on failure.
    // Failures are not cached, so a fixed file loads on the next call.
    std::shared_ptr<const Skeleton> LoadSkeleton(std::string_view name, std::string* error = nullptr);
    std::shared_ptr<const Clip> LoadClip(std::string_view name, std::string* error = nullptr);
    std::shared_ptr<const AnimatorController> LoadController(std::string_view name,
                                                             std::string* error = nullptr);

    // Loads every skeleton, pose library, clip and controller under the root and returns one
    // message per broken file (empty when all load).
    std::vector<std::string> ValidateAll();

    const std::string& root() const { return root_; }

    struct PoseLibrary;

  private:
    std::shared_ptr<const PoseLibrary> LoadPoses(std::string_view name, std::string* error);
    // The skeleton a file names in its member "skeleton"; null with the error in `ctx`.
    std::shared_ptr<const Skeleton> SkeletonOf(const std::string& name, LoadContext& ctx);

    std::string root_;
    std::map<std::string, std::shared_ptr<const Skeleton>, std::less<>> skeletons_;
    std::map<std::string, std::shared_ptr<const PoseLibrary>, std::less<>> poses_;
    std::map<std::string, std::shared_ptr<const Clip>, std::less<>> clips_;
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> controllers_;
};

// True when `name` is a safe asset name as described above.
bool IsValidAnimAssetName(std::string_view name);

}  // namespace kezo::platform
