// Level bootstrap and fighter spawn: the services a scene lacks, the settings, the first screen,
// the chosen or default fighter, reuse of a fighter of the same name and the position check.
#include <gtest/gtest.h>

#include "LevelBootFixture.h"
#include "audio/AudioPlayer.h"
#include "data/GlobalPlayerData.h"
#include "level/LevelInit.h"
#include "level/PlayerSpawnPoint.h"
#include "platform/core/Resources.h"
#include "player/InputManager.h"
#include "ui/UIManager.h"
#include "world/CameraFollow.h"

namespace kezo::level_test {
namespace {

using KEZO::GlobalPlayerData;

// Adds templates for the four services the bootstrap can create. They are written in SetUp because
// the engine starts later, at the first LoadScene.
struct LevelInitBoot : LevelBootFixture {
    void SetUp() override {
        LevelBootFixture::SetUp();
        assets.Write("templates/AudioPlayer.json",
                     R"({"name": "AudioPlayer", "components": [{"type": "AudioPlayer"}]})");
        assets.Write("templates/InputManager.json",
                     R"({"name": "InputManager", "components": [{"type": "InputManager"}]})");
        // The manager's fields name objects of the same template: the fader and the two screens
        // are its children.
        assets.Write("templates/UI.json", R"({"name": "UI", "tag": "UI",
            "components": [{"type": "UIManager", "UI_fader": "Fader",
                            "UIMenus": [{"UI_Name": "Intro", "UI_Gameobject": "Intro"},
                                        {"UI_Name": "Other", "UI_Gameobject": "Other"}]}],
            "children": [{"name": "Fader", "components": [{"type": "Image"}, {"type": "UIFader", "img": "Fader"}]},
                         {"name": "Intro"}, {"name": "Other"}]})");
        assets.Write("templates/GameCamera.json",
                     R"({"name": "GameCamera", "components": [{"type": "CameraFollow"}],
            "children": [{"name": "Main Camera", "tag": "MainCamera"}]})");
    }
    void TearDown() override {
        // The canvas keeps itself across scenes; the next test starts without one.
        if (KEZO::UIManager::instance) kp::Destroy(KEZO::UIManager::instance->gameObject());
        // Comes last because it drops the engine, and the canvas has to be destroyed while the
        // engine is still there.
        LevelBootFixture::TearDown();
    }
};

TEST_F(LevelInitBoot, CreatesOnlyTheServicesTheSceneLacksAndIsAllowedTo) {
    // The four numbers are how many of each service exist after loading. A scene with its own
    // input hub or camera still expects 1: a second one made beside it would give 2. With the
    // switches off nothing is made, so 0.
    struct Case {
        const char* name;
        const char* sceneObjects;
        const char* switches;
        int audio, input, ui, camera;
    } cases[] = {
        {"empty scene", "", "", 1, 1, 1, 1},
        {"own input hub", R"({"name": "MyInput", "components": [{"type": "InputManager"}]},)", "", 1, 1, 1,
         1},
        {"own camera", R"({"name": "MyRig", "components": [{"type": "CameraFollow"}]},)", "", 1, 1, 1, 1},
        {"switched off", "",
         R"(, "createAudioPlayer": false, "createInputManager": false, "createUI": false, "createGameCamera": false)",
         0, 0, 0, 0},
    };
    // Numbers the scene files, Boot0, Boot1 and so on. The rounds share one engine, since
    // LoadScene starts one only when there is none.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene objects end in a comma because the Level object follows them, and the switches
        // begin with one because they continue the LevelInit entry.
        LoadScene("Boot" + std::to_string(round++),
                  std::string(c.sceneObjects) + R"({"name": "Level", "components": [{"type": "LevelInit")" +
                      c.switches + "}]}");
        EXPECT_EQ(static_cast<int>(kp::FindObjectsOfType<KEZO::AudioPlayer>().size()), c.audio);
        EXPECT_EQ(static_cast<int>(kp::FindObjectsOfType<KEZO::InputManager>().size()), c.input);
        EXPECT_EQ(static_cast<int>(kp::FindObjectsOfType<KEZO::UIManager>().size()), c.ui);
        EXPECT_EQ(static_cast<int>(kp::FindObjectsOfType<KEZO::CameraFollow>().size()), c.camera);
        auto* init = kp::FindObjectOfType<KEZO::LevelInit>();
        ASSERT_NE(init, nullptr);
        // The bootstrap keeps a reference to the audio player it made, and the reference stays
        // empty when creation is switched off.
        EXPECT_EQ(static_cast<bool>(init->audioplayer), c.audio == 1);
        if (init->audioplayer) {
            EXPECT_EQ(init->audioplayer->transform()->position(), kp::Vec3(0));
        }
        // The canvas outlives a scene change, so one left here would be found by the next round
        // and hide whether that round made its own. The frame after it completes the removal.
        if (KEZO::UIManager::instance) kp::Destroy(KEZO::UIManager::instance->gameObject());
        Frames(1);
    }
}

TEST_F(LevelInitBoot, AppliesTheSettingsAndOpensTheFirstScreen) {
    // Written before LoadScene, since the bootstrap applies the settings while the scene loads.
    // Both values are checked without running a frame.
    assets.Write("data/GameSettings.json", R"({"timeScale": 0.5, "framerate": 30})");
    LoadScene("Boot",
              R"({"name": "Level", "components": [{"type": "LevelInit", "showMenuAtStart": "Intro"}]})");
    EXPECT_FLOAT_EQ(kp::Time::timeScale(), 0.5f);
    EXPECT_EQ(kp::Time::targetFrameRate(), 30);
    EXPECT_TRUE(kp::FindObject("Intro"));
    // Both screens come from the same template, so finding one and not the other means that only
    // the named screen is showing.
    EXPECT_FALSE(kp::FindObject("Other"));
}

TEST_F(LevelInitBoot, WithoutSettingsTheTimeScaleStays) {
    kp::LogCapture log;
    // A missing settings file is logged but does not stop the bootstrap: the input hub is still
    // made, and the time scale keeps its default of 1.
    LoadScene("Boot", R"({"name": "Level", "components": [{"type": "LevelInit", "createUI": false}]})");
    EXPECT_FLOAT_EQ(kp::Time::timeScale(), 1.0f);
    EXPECT_TRUE(log.Contains("GameSettings"));
    EXPECT_EQ(Count("InputManager(Clone)"), 1);
}

// The chosen fighter is a static and outlives a test, so it is cleared on both sides: a choice
// left over would win over the default in the next test.
struct SpawnPoint : LevelBootFixture {
    void SetUp() override {
        LevelBootFixture::SetUp();
        assets.Write("templates/Hero.json", R"({"name": "Hero", "tag": "Player"})");
        assets.Write("templates/Other.json", R"({"name": "Other", "tag": "Player"})");
        GlobalPlayerData::Player1Prefab = nullptr;
    }
    void TearDown() override {
        // Cleared before the base class drops the engine, so that the static does not hold a
        // template beyond it.
        GlobalPlayerData::Player1Prefab = nullptr;
        LevelBootFixture::TearDown();
    }
    // Returns one object entry for a scene file: a spawn point named "Spawn", turned 90 degrees
    // about y. With a null defaultPrefab the field is left out, as in a scene where nobody
    // assigned it.
    static std::string Spawn(const char* defaultPrefab, const char* position = "[1, 2, 0]") {
        std::string prefab =
            defaultPrefab ? std::string(R"(, "defaultPlayerPrefab": {"template": ")") + defaultPrefab + "\"}"
                          : "";
        return std::string(R"({"name": "Spawn", "position": )") + position + R"(, "rotation": [0, 90, 0],
            "components": [{"type": "PlayerSpawnPoint")" +
               prefab + "}]}";
    }
};

TEST_F(SpawnPoint, SpawnsTheChosenFighterElseTheDefault) {
    struct Case {
        const char* name;
        const char* chosen;
        const char* defaultPrefab;
        const char* expected;  // nullptr: nobody is placed
    } cases[] = {
        {"chosen wins", "Other", "Hero", "Other(Clone)"},
        {"default when none chosen", nullptr, "Hero", "Hero(Clone)"},
        {"neither", nullptr, nullptr, nullptr},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading a template needs a running engine, and here that happens before LoadScene would
        // have started one.
        if (!engine) Start();
        GlobalPlayerData::Player1Prefab = c.chosen ? kp::Resources::LoadTemplate(c.chosen) : nullptr;
        kp::LogCapture log;
        LoadScene("Level" + std::to_string(round++), Spawn(c.defaultPrefab));
        // The last case expects nobody, so it also depends on the fighters of the earlier rounds
        // having gone with their scenes.
        kp::GameObject* player = kp::FindWithTag("Player");
        if (!c.expected) {
            EXPECT_EQ(player, nullptr);
            EXPECT_TRUE(log.Contains("assign a default player prefab to the spawn point Spawn"));
            continue;
        }
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->name(), c.expected);
        EXPECT_EQ(player->transform()->position(), kp::Vec3(1, 2, 0));
        EXPECT_NEAR(player->transform()->eulerAngles().y, 90.0f, 1e-3f);
    }
}

TEST_F(SpawnPoint, ReusesAFighterOfTheTemplatesNameAndReplacesAnother) {
    // The template is "Hero". A scene fighter of that name is kept, while "Stranger" gives way to
    // a new one, which can be told by the "(Clone)" in its name.
    struct Case {
        const char* sceneFighter;
        bool reused;
    } cases[] = {{"Hero", true}, {"Stranger", false}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sceneFighter);
        // The scene's fighter stands at (9, 9, 9), so finding it at (1, 2, 0) shows that a reused
        // fighter is moved to the spawn point too.
        LoadScene("Level" + std::to_string(round++), std::string(R"({"name": ")") + c.sceneFighter +
                                                         R"(", "tag": "Player", "position": [9, 9, 9],
                      "components": [{"type": "Rigidbody"}, {"type": "CapsuleCollider"}]},)" +
                                                         Spawn("Hero"));
        const auto players = kp::FindGameObjectsWithTag("Player");
        ASSERT_EQ(players.size(), 1u);
        EXPECT_EQ(players[0]->name(), c.reused ? "Hero" : "Hero(Clone)");
        EXPECT_EQ(players[0]->transform()->position(), kp::Vec3(1, 2, 0));
        // Count also sees inactive objects, so it is asked after a frame, when the replaced
        // fighter has really been removed. The tag search above must already give one fighter
        // straight after loading.
        Frames(1);
        EXPECT_EQ(Count(c.sceneFighter), c.reused ? 1 : 0);
    }
}

TEST_F(SpawnPoint, WarnsWhenANewFighterDriftsMoreThanHalfAUnit) {
    struct Case {
        float drop;
        int framesBeforeDrop;
        int warnings;
    } cases[] = {{0.6f, 0, 2}, {0.6f, 5, 1}, {0.5f, 0, 0}, {0.45f, 0, 0}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "drop " << c.drop << " after " << c.framesBeforeDrop << " frames");
        kp::LogCapture log;
        LoadScene("Level" + std::to_string(round++), Spawn("Hero"));
        kp::GameObject* hero = kp::FindWithTag("Player");
        ASSERT_NE(hero, nullptr);
        Frames(c.framesBeforeDrop);
        // Moves the fighter straight down from the spawn height of 2, so a drop of 0.6 leaves it
        // at 1.4, the height the message below must give.
        hero->transform()->SetPosition(kp::Vec3(1, 2 - c.drop, 0));
        // Enough frames for the later check to have run, so that a count of 0 means no warning and
        // not one still to come.
        Frames(40);
        EXPECT_EQ(log.CountContaining("[PlayerSpawnPoint] Player lệch"), c.warnings);
        if (c.warnings == 2) {
            EXPECT_EQ(
                log.Count("[PlayerSpawnPoint] Player lệch 0.60 so với spawn sau 1 frame: (1.00, 1.40, 0.00) "
                          "(spawn (1.00, 2.00, 0.00), spawn point: Spawn)"),
                1);
        }
        if (c.warnings > 0) {
            EXPECT_EQ(log.CountContaining("so với spawn sau 0.5s"), 1);
        }
    }
}

}  // namespace
}  // namespace kezo::level_test
