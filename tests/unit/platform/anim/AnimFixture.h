/*
 * Gives animation tests real files to load and a receiver to listen with. A test creates the
 * folder object, fills it with its own files or the standard set, and points a library or an
 * engine at the resulting path. The folder is deleted together with the object, so it has to
 * outlive whatever still reads from it. The receiver is independent of the folder and turns each
 * delivered message into text that a test can compare.
 */
#pragma once
// A throw-away asset folder with a tiny skeleton, clips and a controller, for animation tests.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimLibrary.h"
#include "platform/anim/AnimValue.h"
#include "platform/anim/StateBehaviour.h"

namespace kezo::platform::test {

class AnimFixtureDir {
  public:
    // Files go below `subfolder` of a fresh folder (an engine test uses "anim" and the folder as
    // its assets directory).
    explicit AnimFixtureDir(const std::string& subfolder = "") {
        // The process id keeps test programs running side by side apart, and the counter separates
        // folders within one process: process 4711 gets kezo-anim-4711-0, then kezo-anim-4711-1.
        static std::atomic<int> counter{0};
        top_ = std::filesystem::temp_directory_path() /
               ("kezo-anim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a folder left by an earlier run that ended abruptly could
        // have this very name. Its files would otherwise mix with the new ones.
        std::filesystem::remove_all(top_);
        // With "anim" the files go to top/anim and the top folder can serve as an assets
        // directory; with no subfolder both paths are the same.
        root_ = subfolder.empty() ? top_ : top_ / subfolder;
        std::filesystem::create_directories(root_);
    }
    ~AnimFixtureDir() {
        // The error_code overload reports failure without throwing. An exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(top_, ec);
    }
    // A copy would share the folder, and the first of the two to be destroyed would delete it
    // under the other.
    AnimFixtureDir(const AnimFixtureDir&) = delete;
    AnimFixtureDir& operator=(const AnimFixtureDir&) = delete;

    // Creates parent folders as needed and replaces a file that is already there. The stream is a
    // temporary, so it is flushed and closed before the call returns and the file can be loaded at
    // once.
    void Write(const std::string& relative, const std::string& text) {
        auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::string root() const { return root_.string(); }
    std::string top() const { return top_.string(); }
    // Writes a file relative to the top folder (templates, scenes).
    void WriteTop(const std::string& relative, const std::string& text) {
        auto path = top_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Two bones; clips "idle" (loop 1 s, event "Tick" at 0.5), "walk" (loop 1 s, root moves
    // 1 unit forward per loop), "punch" (0.5 s, "Check4Hit" at 0.2, root 0.5 forward) and "hit"
    // (0.3 s); controller "fighter" wiring them up.
    void WriteStandardSet() {
        Write("skeletons/tiny.json", R"({"bones": [
            {"name": "hips", "position": [0, 1, 0]},
            {"name": "arm", "parent": "hips", "position": [0.3, 0.5, 0]}]})");
        Write("poses/tiny.json", R"({"skeleton": "tiny", "poses": {
            "rest": {},
            "raised": {"arm": [-90, 0, 0]}}})");
        Write("clips/idle.json", R"({"skeleton": "tiny", "poseLibrary": "tiny", "loop": true, "length": 1,
            "keys": [{"t": 0, "pose": "rest"}],
            "events": [{"t": 0.5, "method": "Tick", "int": 7}]})");
        Write("clips/walk.json", R"({"skeleton": "tiny", "poseLibrary": "tiny", "loop": true, "length": 1,
            "keys": [{"t": 0, "pose": "rest"}, {"t": 0.5, "pose": "raised"}],
            "root": [{"t": 0, "offset": [0, 0, 0]}, {"t": 1, "offset": [0, 0, 1], "ease": "linear"}]})");
        // The events are listed out of time order, 0.2 before 0.1, so code that plays this clip
        // cannot rely on their order in the file. The "jab" pose is defined inside the clip on top
        // of the library's "raised".
        Write("clips/punch.json", R"({"skeleton": "tiny", "poseLibrary": "tiny", "length": 0.5,
            "poses": {"jab": {"base": "raised", "hips": [0, 30, 0]}},
            "keys": [{"t": 0, "pose": "rest"}, {"t": 0.2, "pose": "jab", "ease": "linear"}],
            "root": [{"t": 0, "offset": [0, 0, 0]}, {"t": 0.5, "offset": [0, 0, 0.5], "ease": "linear"}],
            "events": [{"t": 0.2, "method": "Check4Hit"}, {"t": 0.1, "method": "PlaySFX", "string": "Whoosh"}]})");
        Write("clips/hit.json", R"({"skeleton": "tiny", "length": 0.3,
            "keys": [{"t": 0, "pose": {"hips": [-20, 0, 0]}}]})");
        // isGrounded defaults to true because the any-state rule to Fall fires while it is false;
        // a false default would pull a fresh machine out of Idle before a test had set anything.
        Write("controllers/fighter.json", R"({
            "skeleton": "tiny",
            "parameters": {"Punch": "trigger", "Hit": "trigger", "Speed": "float",
                           "isGrounded": {"type": "bool", "default": true}, "Combo": "int"},
            "defaultState": "Idle",
            "states": {
                "Idle": {"clip": "idle", "transitions": [
                    {"to": "Walk", "when": [{"float": "Speed", "greater": 0.1}], "blend": 0.2},
                    {"to": "Punch", "when": [{"trigger": "Punch"}], "blend": 0}]},
                "Walk": {"clip": "walk", "transitions": [
                    {"to": "Idle", "when": [{"float": "Speed", "less": 0.1}], "blend": 0.2}]},
                "Punch": {"clip": "punch", "transitions": [{"to": "Idle", "exitTime": 1, "blend": 0}],
                          "behaviours": [{"type": "StateMachineFunctions", "NotifyAnimatorOnFinish": true}]},
                "Hit": {"clip": "hit", "transitions": [{"to": "Idle", "exitTime": 1, "blend": 0}]},
                "Fall": {"clip": "hit", "transitions": [
                    {"to": "Idle", "when": [{"bool": "isGrounded", "is": true}], "blend": 0}]}
            },
            "anyState": [
                {"to": "Hit", "when": [{"trigger": "Hit"}], "blend": 0},
                {"to": "Fall", "when": [{"bool": "isGrounded", "is": false}], "blend": 0}
            ]})");
    }

  private:
    // The destructor deletes this folder, which also takes root_ with it, since root_ is either
    // the same path or lies below it.
    std::filesystem::path top_;
    std::filesystem::path root_;
};

// Records the messages an animator sends, as "Method" or "Method(arg)".
struct RecordingReceiver : AnimationReceiver {
    std::vector<std::string> calls;
    void OnAnimationMessage(std::string_view method, const AnimValue& arg) override {
        // At most one of the tests below matches, as a variant holds one value at a time. The
        // integer 7 sent with Tick gives "Tick(7)", a float 0.5 gives "(0.500000)" because
        // to_string prints six decimals, and other kinds of argument leave the bare method name.
        std::string text(method);
        if (auto* s = std::get_if<std::string>(&arg)) text += "(" + *s + ")";
        if (auto* f = std::get_if<float>(&arg)) text += "(" + std::to_string(*f) + ")";
        if (auto* i = std::get_if<int>(&arg)) text += "(" + std::to_string(*i) + ")";
        calls.push_back(text);
    }
};

}  // namespace kezo::platform::test
