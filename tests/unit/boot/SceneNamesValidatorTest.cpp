// `kezo validate` checks every scene the boot and the navigation load against the build list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "boot/SceneNamesValidator.h"
#include "platform/core/Log.h"

namespace kezo::testing {
namespace {

// A temporary assets folder whose build list holds Boot, Menu and Street at indices 0, 1 and 2.
// The order matters to the tests that load by index. Echo is a global switch, so TearDown turns it
// back on.
struct SceneNames : ::testing::Test {
    TempDir assets;

    void SetUp() override {
        platform::Log::SetEcho(false);
        assets.Write("build.json",
                     R"({"scenes": ["scenes/Boot.json", "scenes/Menu.json", "scenes/Street.json"]})");
        // The listed scenes exist but hold no objects, so a problem can only come from what a test
        // writes itself.
        for (const char* name : {"Boot", "Menu", "Street"})
            assets.Write(std::string("scenes/") + name + ".json", R"({"objects": []})");
    }
    void TearDown() override { platform::Log::SetEcho(true); }

    // Each call replaces the settings file. The home scenes may stay empty without a complaint,
    // but an empty first scene of the review build is a problem.
    void Settings(const std::string& first, const std::string& firstReview, const std::string& home = "",
                  const std::string& homeReview = "") {
        assets.Write("data/AdSettingsData.json", R"({"sceneLoad": ")" + first +
                                                     R"(", "sceneLoad_review": ")" + firstReview +
                                                     R"(", "homeScene": ")" + home +
                                                     R"(", "homeScene_review": ")" + homeReview + R"("})");
    }
    // Runs the check with an engine that lives only for this call, so each call judges the folder
    // as it stands. The returned lines are plain strings and outlive the engine.
    std::vector<std::string> Problems() {
        TestEngine engine(assets.str(), false);
        std::vector<std::string> problems;
        PelkMobileAds::ValidateSceneNames(assets.str(), problems);
        return problems;
    }
};

TEST_F(SceneNames, TheBootsAndHomeScenesMustBeInTheBuildList) {
    struct Case {
        const char *first, *firstReview, *home, *homeReview;
        const char* problem;  // a part of the one line expected, or "" for none
    };
    // Each bad row breaks a single name, so exactly one line is expected; a second line would mean
    // that one mistake is reported twice.
    const Case cases[] = {
        {"Menu", "Menu", "", "", ""},
        {"Menu", "Street", "Menu", "Street", ""},
        {"Mneu", "Menu", "", "", "AdSettingsData.json: sceneLoad: scene 'Mneu' is not in the build list"},
        {"Menu", "Review", "", "", "sceneLoad_review: scene 'Review' is not in the build list"},
        {"Menu", "Menu", "Home", "", "homeScene: scene 'Home' is not in the build list"},
        {"Menu", "Menu", "", "Lobby", "homeScene_review: scene 'Lobby' is not in the build list"},
        {"Menu", "", "", "", "sceneLoad_review: the review build's first scene is not named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.firstReview + " / " + c.home + " / " + c.homeReview);
        Settings(c.first, c.firstReview, c.home, c.homeReview);
        const std::vector<std::string> problems = Problems();
        if (std::string(c.problem).empty()) {
            // The streamed text is evaluated only when the expectation fails, which is when the
            // list has a first entry.
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        }
    }
}

// Six authored loads, of which two are good: "Street" by name and 2 by index. The other four must
// each be reported with the path to the action.
TEST_F(SceneNames, AuthoredSceneLoadsMustReachTheBuildList) {
    Settings("Menu", "Menu");
    // The template opens with a comment line, which the reader must accept. An argument may be a
    // number or text, and the text "7" is read as a build index, not as a scene name.
    assets.Write("templates/Buttons.json", R"(// authored controls
{"name": "Buttons", "components": [
  {"type": "GoToScene", "eventGame": [[{"target": ".", "method": "loadTheScene", "component": "GoToScene", "arg": "Street"},
                                      {"target": ".", "method": "loadTheScene", "arg": "Streets"}]]},
  {"type": "Button", "onClick": [{"target": ".", "method": "loadTheScene", "arg": 2},
                                 {"target": ".", "method": "loadTheScene", "arg": "7"},
                                 {"target": ".", "method": "loadTheScene"}]}]})");
    // Index 3 is the first one past the list of three scenes. The second object adds a component
    // that must draw no complaint.
    assets.Write("scenes/Menu.json", R"({"objects": [{"name": "Loading", "components": [
        {"type": "LevelLoader", "SceneID_Load": 3}]}, {"name": "Remote", "components": [{"type": "ReMote_Constants"}]}]})");
    const std::vector<std::string> problems = Problems();
    // Compared index by index, so the order counts: scenes come before templates, and within a
    // file the problems follow the order of the components.
    const std::vector<std::string> expected = {
        "scenes/Menu.json: objects[0].components[0]: LevelLoader: build index 3 is not in the build list",
        "templates/Buttons.json: components[0].eventGame[0][1]: loadTheScene: scene 'Streets' is not in the "
        "build list",
        "templates/Buttons.json: components[1].onClick[1]: loadTheScene: build index 7 is not in the build "
        "list",
        "templates/Buttons.json: components[1].onClick[2]: loadTheScene names no scene",
    };
    ASSERT_EQ(problems.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
}

}  // namespace
}  // namespace kezo::testing
