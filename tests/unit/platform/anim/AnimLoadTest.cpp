/*
 * Checks how animation assets load from a folder of JSON files. The tests that need files write a
 * standard set into a fixture folder, then build an AnimLibrary on its root, so the files must be
 * in place before anything is loaded. The intact set has to validate and load with known content.
 * After that, one file at a time is replaced by a faulty one, and the load must fail with a
 * message that leads to the file and entry. The rule for asset names is checked on plain strings,
 * without a folder.
 */
#include <gtest/gtest.h>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "unit/platform/anim/AnimFixture.h"

namespace kezo::platform::test {
namespace {

TEST(AnimLoad, StandardSetLoadsWithItsContent) {
    AnimFixtureDir dir;
    dir.WriteStandardSet();
    AnimLibrary lib(dir.root());
    EXPECT_TRUE(lib.ValidateAll().empty());
    std::string error;
    auto c = lib.LoadController("fighter", &error);
    // Stops the test here on failure, because the lines below dereference the pointer; the
    // loader's message is printed as the reason.
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->stateCount(), 5);
    EXPECT_EQ(c->state(c->defaultState()).name, "Idle");
    auto punch = lib.LoadClip("punch");
    ASSERT_TRUE(punch);
    EXPECT_FLOAT_EQ(punch->length(), 0.5f);
    // Must be an ASSERT: the next lines index into the list.
    ASSERT_EQ(punch->events().size(), 2u);
    EXPECT_EQ(punch->events()[0].method, "PlaySFX");  // sorted by time
    // std::get throws if the argument holds another type, so this checks the kind of the argument
    // as well as its value.
    EXPECT_EQ(std::get<std::string>(punch->events()[0].arg), "Whoosh");
    // "jab" = "raised" (arm -90 about x) plus the hips turned 30 degrees.
    std::vector<Quat> rot(2);
    // Sample writes through a bare pointer, so the vector is sized beforehand, one slot per bone:
    // 0 is the hips, 1 the arm.
    punch->Sample(0.2, rot.data(), nullptr);
    // glm::angle gives the size of the turn without its axis, so -90 degrees about x reads as 90.
    EXPECT_NEAR(glm::degrees(glm::angle(rot[1])), 90.0f, 0.01f);
    EXPECT_NEAR(glm::degrees(glm::angle(rot[0])), 30.0f, 0.01f);
    // Comparing addresses is sound because c still holds the first controller, so its memory
    // cannot have been reused.
    EXPECT_EQ(lib.LoadController("fighter").get(), c.get());  // loaded once, shared
}

TEST(AnimLoad, BrokenAssetsNameTheFileAndTheEntry) {
    struct Case {
        // Relative to the fixture's root; the file there is replaced by text.
        const char* file;
        const char* text;
        const char* load;  // controller or clip to load
        // Matched as a substring, so a row may leave out the path or stop early. The "{ not json"
        // row wants only the file name and colon, which leaves the parser's wording free.
        const char* expected;
    };
    // The first three rows have a single key at t 0, which alone would make the clip too short,
    // yet the pose error must be the one reported. The poses/tiny.json row loads the clip, and the
    // message must name the pose library that the clip draws on, not the clip.
    const Case cases[] = {
        {"clips/punch.json", R"({"skeleton": "tiny", "keys": [{"t": 0, "pose": {"elbow": [1, 2, 3]}}]})",
         "clip", "clips/punch.json: keys[0].pose.elbow: unknown bone 'elbow'"},
        {"clips/punch.json",
         R"({"skeleton": "tiny", "poseLibrary": "tiny", "keys": [{"t": 0, "pose": "rased"}]})", "clip",
         "clips/punch.json: keys[0].pose: unknown pose 'rased'"},
        {"clips/punch.json", R"({"skeleton": "tiny", "keys": [{"t": 0, "pose": {"arm": [1, 2]}}]})", "clip",
         "clips/punch.json: keys[0].pose.arm: expected [x, y, z], found a list of 2"},
        {"clips/punch.json",
         R"({"skeleton": "tiny", "keys": [{"t": 0.5, "pose": {}}, {"t": 0.2, "pose": {}}]})", "clip",
         "clips/punch.json: keys[1].t: keys must be in time order"},
        {"clips/punch.json",
         R"({"skeleton": "tiny", "keys": [{"t": 1, "pose": {}}], "events": [{"t": 0.1, "method": "A", "int": 1.5}]})",
         "clip", "clips/punch.json: events[0].int: expected a whole number, found number"},
        {"clips/punch.json", R"({"skeleton": "tiny", "keys": [{"t": 1, "pose": {}}], "lenght": 1})", "clip",
         "clips/punch.json: lenght: unknown member"},
        {"clips/punch.json", R"({"skeleton": "tiny", "keys": [{"t": 0, "pose": {}}]})", "clip",
         "clips/punch.json: length: a clip must last longer than 0 seconds"},
        {"clips/punch.json", R"({"skeleton": "tiny", "poses": {"a": {"base": "b"}, "b": {"base": "a"}},
            "keys": [{"t": 1, "pose": "a"}]})",
         "clip", "pose is its own base"},
        {"clips/punch.json", "{ not json", "clip", "clips/punch.json: "},
        {"poses/tiny.json", R"({"skeleton": "tiny", "poses": {"raised": {"arm": "up"}}})", "clip",
         "poses/tiny.json: poses.raised.arm: expected [x, y, z] degrees"},
        {"controllers/fighter.json", R"({"skeleton": "tiny", "states": {"Idle": {"clip": "idle",
            "transitions": [{"to": "Run", "exitTime": 1}]}}})",
         "controller", "controllers/fighter.json: states.Idle.transitions[0].to: unknown state 'Run'"},
        {"controllers/fighter.json", R"({"skeleton": "tiny", "states": {"Idle": {"clip": "idle",
            "transitions": [{"to": "Idle", "when": [{"trigger": "Jump"}]}]}}})",
         "controller",
         "controllers/fighter.json: states.Idle.transitions[0].when[0].trigger: unknown parameter 'Jump'"},
        {"controllers/fighter.json", R"({"skeleton": "tiny", "parameters": {"Speed": "float"},
            "states": {"Idle": {"clip": "idle", "transitions": [{"to": "Idle", "when": [{"bool": "Speed", "is": true}]}]}}})",
         "controller", "when[0].bool: parameter 'Speed' is a float, not a bool"},
        {"controllers/fighter.json",
         R"({"skeleton": "tiny", "states": {"Idle": {"clip": "idle", "speed": "fast"}}})", "controller",
         "controllers/fighter.json: states.Idle.speed: expected a number, found string"},
        {"controllers/fighter.json", R"({"skeleton": "tiny", "states": {"Idle": {"clip": "nowhere"}}})",
         "controller", "controllers/fighter.json: states.Idle.clip: "},
        {"controllers/fighter.json", R"({"skeleton": "tiny", "states": {"Idle": {"clip": "idle",
            "behaviours": [{"type": "StateMachineFunctions", "NotifyAnimatorOnFinish": 1}]}}})",
         "controller", "states.Idle.behaviours[0].NotifyAnimatorOnFinish: expected true or false"},
        {"controllers/fighter.json", R"({"skeleton": "tiny", "states": {"Idle": {"clip": "idle",
            "behaviours": [{"type": "Blink"}]}}})",
         "controller", "states.Idle.behaviours[0].type: unknown behaviour type 'Blink'"},
        {"controllers/fighter.json", R"({"skeleton": "tiny", "parameters": {"Go": "trigger"},
            "states": {"Idle": {"clip": "idle", "transitions": [{"to": "Idle"}]}}})",
         "controller", "states.Idle.transitions[0]: a transition needs a condition or an exit time"},
        {"controllers/fighter.json",
         R"({"skeleton": "tiny", "defaultState": "Run", "states": {"Idle": {"clip": "idle"}}})", "controller",
         "controllers/fighter.json: defaultState: unknown state 'Run'"},
        {"controllers/fighter.json", R"({"skeleton": "../tiny", "states": {"Idle": {"clip": "idle"}}})",
         "controller", "controllers/fighter.json: skeleton: invalid asset name '../tiny'"},
    };
    for (const Case& c : cases) {
        // A new folder and library for each row keep one row's broken file, and anything already
        // loaded and shared, out of the next.
        AnimFixtureDir dir;
        dir.WriteStandardSet();
        // Has to follow WriteStandardSet, which would otherwise put the good file back.
        dir.Write(c.file, c.text);
        AnimLibrary lib(dir.root());
        std::string error;
        // The conversion to std::string makes == compare text; on two const char* it would compare
        // addresses.
        bool loaded = std::string(c.load) == "clip" ? lib.LoadClip("punch", &error) != nullptr
                                                    : lib.LoadController("fighter", &error) != nullptr;
        EXPECT_FALSE(loaded) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "got: " << error << "\nwanted: " << c.expected;
        // The message carries the full path, root included, not just the part relative to the
        // folder.
        EXPECT_NE(error.find(dir.root()), std::string::npos) << error;
        // Validation of the whole folder reports the same problem.
        auto problems = lib.ValidateAll();
        // The untouched set validates with no problems, so whatever is listed here stems from the
        // replaced file.
        EXPECT_FALSE(problems.empty()) << c.text;
    }
}

TEST(AnimLoad, AssetNamesMustStayInsideTheFolder) {
    // "a/../b" is refused although it would resolve inside the folder: a ".." segment is not
    // accepted anywhere, and neither are empty segments, backslashes or spaces.
    for (const char* bad : {"", "../x", "a/../b", "/abs", "a//b", "a\\b", "a/", ".", "x y"}) {
        EXPECT_FALSE(IsValidAnimAssetName(bad)) << bad;
    }
    // Subfolders are allowed, and so is a dot within a segment, as in "hit.v2", while "." by
    // itself is not.
    for (const char* good : {"idle", "fighter/jab_1", "enemy-2/hit.v2"})
        EXPECT_TRUE(IsValidAnimAssetName(good)) << good;
}

}  // namespace
}  // namespace kezo::platform::test
