// Scene navigation, event steps, the loading screen, the start panel and the menu's clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "ScreensFixture.h"
#include "boot/LoadData_ATT.h"
#include "data/Master.h"
#include "level/GoToScene.h"
#include "level/LevelLoader.h"
#include "level/MenuManager.h"
#include "level/Switch_Video2Game.h"
#include "level/UI_Start.h"
#include "platform/ads/DeviceServices.h"
#include "platform/net/SystemBrowser.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace kezo::platform;

namespace {

// Records which slots ran: slot i of an event list calls Mark(i).
class StepProbe : public Component {
    KEZO_COMPONENT(StepProbe)
  public:
    std::vector<int> marks;
    void Mark(int i) { marks.push_back(i); }
};
// Event lists find their target by text, so the name given here must match the "Mark" that
// MakeSteps writes into each slot.
KEZO_REGISTER(StepProbe) {
    t.Method("Mark", &StepProbe::Mark);
}

// Fixture for the scene and event-step components. `probe` belongs to the object made by the last
// MakeSteps call and lives only as long as its engine.
struct Navigation : kezo::testing::ScreensFixture {
    StepProbe* probe = nullptr;

    // An event-step component whose slot i marks i on the probe.
    template <class T>
    T* MakeSteps(int slots) {
        GameObject* g = Make("Steps");
        probe = g->AddComponent<StepProbe>();
        // The slots are filled while the component is being configured, because slot 0 already
        // runs when it first becomes active. Each slot passes its own index, so `marks` reads as
        // the order of slots run.
        return AddConfigured<T>(g, [&](T& steps) {
            steps.eventGame.resize(static_cast<size_t>(slots));
            for (int i = 0; i < slots; ++i)
                steps.eventGame[static_cast<size_t>(i)].Add(g, "Mark", "StepProbe", i);
        });
    }
};

TEST_F(Navigation, NextStepIsTakenWhenTheDelayStarts) {
    Start();
    auto* steps = MakeSteps<GoToScene>(6);
    run().Step();
    EXPECT_EQ(probe->marks, std::vector<int>{0}) << "slot 0 when first active";
    steps->StartEvent(3);
    // The target is fixed now as 3 + 1 = 4. The StartEvent(1) halfway through the wait moves the
    // current slot but not the target: slot 4 runs after 2 s, not slot 2.
    steps->Start_NextEvent_Delay(2);
    RunFor(1.0f);
    steps->StartEvent(1);
    RunFor(0.9f);
    EXPECT_EQ(probe->marks, (std::vector<int>{0, 3, 1}));
    RunFor(0.2f);
    EXPECT_EQ(probe->marks, (std::vector<int>{0, 3, 1, 4}));
    EXPECT_EQ(steps->eventCurrent, 4);

    LogCapture log;
    // Only six slots exist. An index past the end runs nothing and is logged once, yet
    // eventCurrent still takes the value.
    steps->StartEvent(9);
    EXPECT_EQ(steps->eventCurrent, 9);
    EXPECT_EQ(log.CountContaining("StartEvent(9) names no slot of eventGame"), 1);
    steps->GhiChu("intro done");
    EXPECT_EQ(log.Count("GotoScene Event: intro done"), 1);
}

TEST_F(Navigation, VideoSwitchWaitsThreeSecondsForItsTwoSecondStart) {
    Start();
    auto* steps = MakeSteps<Switch_Video2Game>(2);
    run().Step();
    steps->StartEvent_Delay2s(1);
    // Still nothing at 2.9 s, so the wait is not the two seconds of the method's name; slot 1 has
    // run by 3.05 s.
    RunFor(2.9f);
    EXPECT_EQ(probe->marks, std::vector<int>{0});
    RunFor(0.15f);
    EXPECT_EQ(probe->marks, (std::vector<int>{0, 1}));
    LogCapture log;
    steps->GhiChu("x");
    EXPECT_EQ(log.Count("Game2Manger Event: x"), 1);
}

// Go_Home takes the home scene, then the load scene, from the pair that isReview selects, and
// falls back to build index 0 when both are empty. A named scene loads after a delay, index 0
// without one.
TEST_F(Navigation, GoHomePicksTheSceneOfTheMode) {
    struct Case {
        const char* name;
        bool review;
        std::string home, load, homeReview, loadReview;
        std::string expected;  // "" : build index 0 at once
    };
    // The pair that must not be read is mostly filled with other scenes, so reading it gives a
    // wrong result. "review neither" shows that an empty review pair does not fall back to the
    // normal one.
    const Case cases[] = {
        {"home scene", false, "Menu", "Level1", "", "", "Menu"},
        {"no home: first scene", false, "", "Menu", "Level1", "Level1", "Menu"},
        {"neither: build index 0", false, "", "", "Menu", "Menu", ""},
        {"review home", true, "Level1", "Level1", "Menu", "Level1", "Menu"},
        {"review without home", true, "", "", "", "Menu", "Menu"},
        {"review neither", true, "Menu", "Menu", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // Starts away from both possible destinations, Menu and build index 0, so arriving there
        // is a real change.
        run().scenes().LoadNow("Level1");
        GameObject* bootObject = Make("Boot", nullptr, false);
        auto* boot = bootObject->AddComponent<PelkMobileAds::LoadData_ATT>();
        // Disabled while its object is still inactive, so the component is already off when the
        // object becomes active and serves here only as a holder of settings.
        boot->SetEnabled(false);
        bootObject->SetActive(true);
        boot->isReview = c.review;
        auto* nav = Make("Nav")->AddComponent<GoToScene>();
        run().Step();
        // Nothing in the test assigns adSetting: the component has found the boot object by
        // itself. The names are written after that, so Go_Home has to read them when it is called.
        ASSERT_TRUE(nav->adSetting);
        nav->adSetting->homeScene = c.home;
        nav->adSetting->sceneLoad = c.load;
        nav->adSetting->homeScene_review = c.homeReview;
        nav->adSetting->sceneLoad_review = c.loadReview;
        // Stopped time, as in a paused game; Go_Home must set it running again.
        Time::SetTimeScale(0);
        // Drops whatever the jump to Level1 counted, so the check below sees only loads that
        // Go_Home causes.
        sceneLoads = 0;
        nav->Go_Home();
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
        if (c.expected.empty()) {
            run().Step();
            EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
        } else {
            RunFor(0.25f);
            EXPECT_EQ(sceneLoads, 0) << "after 0.3 s";
            RunFor(0.1f);
            EXPECT_EQ(SceneManager::GetActiveScene().name, c.expected);
        }
        engine.reset();
    }
}

TEST_F(Navigation, SceneNamesAndIndicesComeFromTheBuildList) {
    Start();
    EXPECT_EQ(GoToScene::sceneNameFromIndex(1), "Menu");
    EXPECT_EQ(GoToScene::sceneIndexFromName("Level1"), 2);
    EXPECT_EQ(GoToScene::sceneIndexFromName("Nowhere"), -1);
    // An index outside the list gives an empty name, as an unknown name gives -1.
    EXPECT_EQ(GoToScene::sceneNameFromIndex(7), "");
    {
        // An authored index past int's range threw out of the frame (std::stoi) and ended the
        // program; it is looked for as a scene name instead, and reported missing.
        LogCapture log;
        Make("Nav")->AddComponent<GoToScene>()->loadTheSceneArg("99999999999");
        RunFor(0.4f);
        EXPECT_TRUE(log.Contains("99999999999"));
    }
    // The name is what lies between the last slash and the last dot. The dot in the folder
    // "old.v2" must not cut it short.
    assets.Write("build.json", R"({"scenes": ["scenes/old.v2/Level3.scene"]})");
    engine.reset();
    engine = std::make_unique<kezo::testing::TestEngine>(assets.str());
    EXPECT_EQ(GoToScene::sceneNameFromIndex(0), "Level3");
}

TEST_F(Navigation, RateOpensTheStorePageWithTheIdentifierAsOneArgument) {
    Start();
    kezo::testing::TempDir dir;
    const std::string record = dir.str() + "/record";
    // The script writes the number of its arguments and then each one on its own line. It writes
    // to a .tmp file and renames it, so the polling loop can't read a half-written record.
    const std::string opener = dir.Write("opener", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record +
                                                       ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n");
    ::chmod(opener.c_str(), 0755);
    SetBrowserProgram(opener);
    const std::string before = ApplicationIdentifier();
    // The identifier holds characters a shell would act on. Parsed by one, the address would end
    // at the semicolon and a file "pwned" would appear in the working directory.
    SetApplicationIdentifier("com.kezo.fight;touch pwned");
    Make("Nav")->AddComponent<GoToScene>()->btnRate();
    std::string text;
    // The opener runs as a separate process, so its record is waited for, up to 500 times 10 ms,
    // about five seconds.
    for (int i = 0; i < 500 && text.empty(); ++i) {
        std::ifstream in(record);
        if (in) text.assign(std::istreambuf_iterator<char>(in), {});
        if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    SetBrowserProgram("");
    // Put back before the checks, as the identifier is held outside the fixture and later tests
    // would see the changed one.
    SetApplicationIdentifier(before);
    EXPECT_EQ(text, "1\nhttps://play.google.com/store/apps/details?id=com.kezo.fight;touch pwned\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(Navigation, LoadingProgressShowsItsShareOfNinetyPercent) {
    Start();
    GameObject* g = Make("Loader");
    auto* loader = g->AddComponent<LevelLoader>();
    loader->slider_progress = Make("Bar", g)->AddComponent<Slider>();
    loader->txtProgress = Make("Percent", g)->AddComponent<Text>();
    // The share is progress / 0.9, held at 1: 0.5 / 0.9 = 0.5556, shown rounded as 56%, and 1.0
    // would give 111% without the limit.
    const struct {
        float progress;
        const char* text;
        float bar;
    } cases[] = {{0.0f, "0%", 0.0f},
                 {0.45f, "50%", 0.5f},
                 {0.5f, "56%", 0.5556f},
                 {0.9f, "100%", 1.0f},
                 {1.0f, "100%", 1.0f}};
    for (const auto& c : cases) {
        loader->ShowProgress(c.progress);
        EXPECT_EQ(loader->txtProgress->text, c.text) << c.progress;
        EXPECT_NEAR(loader->slider_progress->value(), c.bar, 1e-3f) << c.progress;
    }
}

TEST_F(Navigation, LoadingScreenShowsAfterASecondAndLoadsTheScene) {
    Start();
    GameObject* screen = Make("LoadingScreen", nullptr, false);
    auto* loader = AddConfigured<LevelLoader>(Make("Loader"), [&](LevelLoader& l) {
        // Index 2 is Level1 in the fixture's build list.
        l.SceneID_Load = 2;
        l.loadingScreen = screen;
        l.txtProgress = Make("Percent", screen)->AddComponent<Text>();
    });
    (void)loader;
    RunFor(0.9f);
    EXPECT_FALSE(screen->activeSelf());
    RunFor(0.12f);
    EXPECT_TRUE(screen->activeSelf());
    // A deadline on unscaled time: a load that never finishes ends in a failed check, not in an
    // endless loop.
    const double end = Time::unscaledTime() + 3;
    while (SceneManager::GetActiveScene().name != "Level1" && Time::unscaledTime() < end)
        run().Step();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Level1");
}

TEST_F(Navigation, StartPanelShowsOnlyInTheMenuScene) {
    for (const char* scene : {"Arena", "Menu", "Level1"}) {
        SCOPED_TRACE(scene);
        Start();
        run().scenes().LoadNow(scene);
        // The panel starts in the opposite of the expected state, hidden in Menu and shown
        // elsewhere, so UI_Start has to switch it in both directions.
        GameObject* panel = Make("Menu_Panel", nullptr, std::string(scene) != "Menu");
        AddConfigured<UI_Start>(Make("Start"), [&](UI_Start& s) { s.Menu_Panel = panel; });
        run().Step();
        EXPECT_EQ(panel->activeSelf(), std::string(scene) == "Menu");
        engine.reset();
    }
}

TEST_F(Navigation, MainMenuRemovesTheLeftoverCanvas) {
    Start();
    GameObject* leftover = Make("UI");
    leftover->SetTag("UI");
    Ref<GameObject> ref(leftover);
    Make("Master")->AddComponent<KEZO::Master>();
    auto* menu = Make("MenuManager")->AddComponent<MenuManager>();
    run().Step();
    EXPECT_FALSE(ref);
    // Checked for itself first, since two null pointers would also pass the comparison below,
    // which asks for the Master's own data and not a second copy.
    EXPECT_TRUE(menu->myLevelData);
    EXPECT_EQ(menu->myLevelData, KEZO::Master::instance->myLevelData);
}

}  // namespace
