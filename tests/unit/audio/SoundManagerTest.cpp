/*
 * Follows the SoundManager through scene loads: its menu music plays on into another scene,
 * changes when a level starts, and obeys the stored volumes and the mute. The fixture writes a
 * small game into a scratch folder, with three scenes, level data and copies of real scores, and
 * then starts an engine on it. The tests reach the manager through SoundManager::instance, which
 * stays the same object across loads, so the order of the loads within a test matters.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

using namespace kezo::platform;
using KEZO::SoundManager;

namespace {

// A menu with the sound manager, a second menu, and a level whose music is entry 1.
struct SoundManagerScenes : ::testing::Test {
    // Declared before the engine, so it is destroyed after it and the files outlast everything
    // that reads them.
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;
    void SetUp() override {
        Log::SetEcho(false);
        assets.Write("build.json",
                     R"({"scenes": ["scenes/Menu.json", "scenes/Select.json", "scenes/Level.json"]})");
        // The sources are given as object paths: AuSource is the manager's own object, MusicSource
        // its child. No voice source is named.
        assets.Write("scenes/Menu.json", R"({"objects": [
            {"name": "SoundManager", "components": [
                {"type": "AudioSource", "playOnAwake": false},
                {"type": "SoundManager", "AuSource": "SoundManager", "MusicSource": "SoundManager/Music Source",
                 "menuClip": "music/menu"}],
             "children": [{"name": "Music Source", "components": [{"type": "AudioSource", "loop": true}]}]}]})");
        assets.Write("scenes/Select.json", R"({"objects": [{"name": "Panel"}]})");
        // This scene brings no sound manager, so the music change in the level has to come from
        // the one kept from the menu.
        assets.Write("scenes/Level.json",
                     R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})");
        assets.Write("templates/Master.json", R"({"name": "Master", "components": [{"type": "Master"}]})");
        // Level 1 uses the only entry of enemy_Level_Scene. Its music 1 counts from 0 in musicClip
        // and means "music/dock"; an index off by one would give "music/street".
        assets.Write("data/LevelData.json", R"({
            "mapData": ["Level"], "musicClip": ["music/street", "music/dock"],
            "myReskinJob": [{"myReskin_Job_Setting": {"NumberLevel": 1, "CameraPos": 2},
                             "enemy_Level_Scene": [{"sceneName": 0, "enemyGroup": 1, "music": 1}]}]})");
        // Real scores, so that the music sources have something to play.
        for (const char* score : {"menu", "street", "dock"}) {
            std::string text;
            ReadTextFile(std::string(KEZO_SOURCE_DIR) + "/assets/sounds/music/" + score + ".music.json",
                         text);
            assets.Write(std::string("sounds/music/") + score + ".music.json", text);
        }
        // Comes last, so that the build list, scenes and data are in place when the engine starts.
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str());
    }
    void TearDown() override { Log::SetEcho(true); }
    void Load(const std::string& scene) {
        SceneManager::LoadScene(scene);
        // Gives the requested scene time to load and its components time to start before the test
        // looks at them.
        engine->engine->RunFrames(3);
    }
};

}  // namespace

TEST_F(SoundManagerScenes, MenuMusicSurvivesASceneChangeAndALevelSwitchesIt) {
    Load("Menu");
    ASSERT_TRUE(SoundManager::instance);
    AudioSource* music = SoundManager::instance->MusicSource.get();
    ASSERT_NE(music, nullptr);
    ASSERT_TRUE(music->clip);
    EXPECT_EQ(music->clip->name(), "menu");
    EXPECT_TRUE(music->isPlaying());

    Load("Select");
    ASSERT_EQ(SoundManager::instance->MusicSource.get(), music);  // kept across the load
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->clip->name(), "menu");

    // Set before the load, because the level picks its data, and with it the music, by this
    // number.
    KEZO::GLOBAL_VALUE::currentLevel(1);
    Load("Level");
    ASSERT_TRUE(SoundManager::instance);
    EXPECT_EQ(SoundManager::instance->MusicSource->clip->name(), "dock");
    EXPECT_TRUE(SoundManager::instance->MusicSource->isPlaying());
}

TEST_F(SoundManagerScenes, ASecondManagerDestroysItselfAndTheFirstKeepsPlaying) {
    Load("Menu");
    Ref<SoundManager> first = SoundManager::instance;
    Load("Menu");  // the scene brings its own copy again
    EXPECT_EQ(SoundManager::instance.get(), first.get());
    // The instance alone would not reveal a second manager left in the scene, so all objects are
    // searched.
    int managers = 0;
    for (GameObject* g : AllGameObjects())
        if (g->GetComponent<SoundManager>()) ++managers;
    EXPECT_EQ(managers, 1);
}

TEST_F(SoundManagerScenes, VolumesAndMuteFollowThePreferences) {
    // Stored before the menu loads, so the manager has to pick the values up as it starts. They
    // differ, so that swapped sources would show.
    KEZO::GLOBAL_VALUE::Volume_Music(0.25f);
    KEZO::GLOBAL_VALUE::Volume_Voice(0.75f);
    Load("Menu");
    SoundManager* sm = SoundManager::instance.get();
    EXPECT_FLOAT_EQ(sm->MusicSource->volume, 0.25f);
    EXPECT_FLOAT_EQ(sm->VoiceSource->volume, 0.75f);
    sm->Onclick_Mute(true);
    // Muting switches the music source off, and unmuting has to switch the same source on again.
    EXPECT_FALSE(sm->MusicSource->enabled());
    sm->Onclick_Mute(false);
    EXPECT_TRUE(sm->MusicSource->enabled());
}
