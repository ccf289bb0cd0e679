#pragma once
// A headless engine over a small assets folder for the screen and menu tests: a catalogue with
// one job of `levels` levels and the fighters given, fighter templates under Player/, the
// run-wide templates, a scene "Arena" (build index 0) and "Menu" (build index 1), and helpers
// that build objects in code. Rewarded advertisements come from a real ad service on the desktop
// stand-in networks (StartAds), which close an ad as watched after it has played.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ads/Advertisements.h"
#include "ads/IxAds.h"
#include "boot/AdSettings.h"
#include "data/GLOBAL_VALUE.h"
#include "data/GlobalPlayerData.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/AdsSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"

namespace kezo::testing {

struct FighterSpec {
    std::string templateName;  // under Player/
    std::string nameOnGame;
    int shopCost = 0;
    int power = 2;
    float speed = 2.5f;
    int maxHP = 20;
    float jump = 12.0f;
};

struct ScreensFixture : ::testing::Test {
    TempDir assets;
    std::unique_ptr<TestEngine> engine;
    int sceneLoads = 0;

    void SetUp() override {
        platform::Log::SetEcho(false);
        std::string settings;
        platform::ReadTextFile(std::string(KEZO_SOURCE_DIR) + "/assets/data/AdSettingsData.json", settings);
        assets.Write("data/AdSettingsData.json", settings);
        assets.Write("templates/Master.json", R"({"name": "Master", "components": [{"type": "Master"}]})");
        assets.Write("scenes/Arena.json", R"({"name": "Arena", "objects": [{"name": "ArenaMarker"}]})");
        assets.Write("scenes/Menu.json", R"({"name": "Menu", "objects": [{"name": "MenuMarker"}]})");
        assets.Write("scenes/Level1.json", R"({"name": "Level1", "objects": [{"name": "Level1Marker"}]})");
        assets.Write("build.json",
                     R"({"scenes": ["scenes/Arena.json", "scenes/Menu.json", "scenes/Level1.json"]})");
        platform::SetAdsOptions({"", "http://127.0.0.1:9/uc"});
        PelkMobileAds::Constants::Reset();
        KEZO::GlobalPlayerData::Player1Prefab = nullptr;
        KEZO::GlobalPlayerData::PlayerName.clear();
    }
    void TearDown() override {
        engine.reset();
        platform::SetAdsOptions({});
        PelkMobileAds::Constants::Reset();
        platform::Log::SetEcho(true);
    }

    // Writes the catalogue (one job of `levels` levels, every level on map Level1) and the
    // fighter templates, then starts the engine in the scene "Arena".
    void Start(int levels = 30, const std::vector<FighterSpec>& fighters = {}) {
        std::string chars, slots, scenes;
        for (size_t i = 0; i < fighters.size(); ++i) {
            const FighterSpec& f = fighters[i];
            const char* sep = i ? "," : "";
            chars += std::string(sep) + R"({"name": "F)" + std::to_string(i) + R"(", "NameOnGame": ")" +
                     f.nameOnGame + R"(", "Prefab": {"template": "Player/)" + f.templateName +
                     R"("}, "MaxHP": )" + std::to_string(f.maxHP) + R"(, "Power": )" +
                     std::to_string(f.power) + R"(, "Speed": )" + std::to_string(f.speed) + R"(, "Jump": )" +
                     std::to_string(f.jump) + "}";
            slots += std::string(sep) + R"({"charName": )" + std::to_string(i) + R"(, "shopCost": )" +
                     std::to_string(f.shopCost) + "}";
            WriteFighter(f.templateName);
        }
        for (int i = 0; i < levels; ++i)
            scenes += std::string(i ? "," : "") + R"({"sceneName": 0})";
        assets.Write("data/LevelData.json", R"({"mapData": ["Level1"], "charData": [)" + chars +
                                                R"(], "gameSelect": 0, "myReskinJob": [{"GameName": "Test",
            "myReskin_Job_Setting": {"NumberLevel": )" +
                                                std::to_string(levels) + R"(}, "playerList": [)" + slots +
                                                R"(], "playerListLeng": )" + std::to_string(fighters.size()) +
                                                R"(, "enemy_Level_Scene": [)" + scenes + "]}]}");
        engine = std::make_unique<TestEngine>(assets.str());
        static const int key = 0;
        platform::SceneManager::sceneLoaded().Add(&key, [this](const platform::SceneInfo&) { ++sceneLoads; });
        run().scenes().LoadNow("Arena");
        sceneLoads = 0;
    }

    // A fighter template with the parts the roster writes stats into (three punch steps, two
    // kick steps, a jump kick) and the collider the ground test reads.
    void WriteFighter(const std::string& name) {
        assets.Write("templates/Player/" + name + ".json", R"({"name": ")" + name + R"(", "tag": "Player",
            "components": [
              {"type": "CapsuleCollider", "height": 2, "radius": 0.3, "center": [0, 1, 0]},
              {"type": "HealthSystem", "MaxHp": 1, "CurrentHp": 1},
              {"type": "PlayerMovement", "walkSpeed": 9, "ZSpeed": 9, "JumpForce": 9},
              {"type": "PlayerCombat", "PunchCombo": [{"damage": 0}, {"damage": 0}, {"damage": 0}],
               "KickCombo": [{"damage": 0}, {"damage": 0}], "JumpKickData": {"damage": 0}}],
            "children": [{"name": "Model", "components": [{"type": "Animator"}, {"type": "UnitAnimator"}]}]})");
    }

    platform::Engine& run() { return *engine->engine; }

    static platform::GameObject* Make(const std::string& name, platform::GameObject* parent = nullptr,
                                      bool active = true) {
        platform::GameObject* g = platform::GameObject::Create(name);
        if (parent) g->transform()->SetParent(parent->transform(), false);
        if (!active) g->SetActive(false);
        return g;
    }
    // Adds a component to an inactive object, lets `configure` fill it, then activates the
    // object, as a scene file would have it awake with its fields set.
    template <class T, class F>
    static T* AddConfigured(platform::GameObject* g, F configure) {
        const bool active = g->activeSelf();
        g->SetActive(false);
        T* c = g->AddComponent<T>();
        configure(*c);
        g->SetActive(active);
        return c;
    }

    // An ad service on the stand-in networks, ready to show a rewarded advertisement.
    IxAds* StartAds(const platform::AdProfile& profile = platform::AdProfile{}) {
        platform::AdsSystem::Get()->SetProfile(profile);
        IxAds* ads = Make("IxAds")->AddComponent<IxAds>();
        const double end = platform::Time::unscaledTime() + 30;
        while (!(ads->adMobReady() && ads->IsRewardedReady() && ads->IsInterstitialReady()) &&
               platform::Time::unscaledTime() < end)
            run().Step();
        EXPECT_TRUE(ads->IsRewardedReady());
        return ads;
    }

    void RunFor(float seconds) { run().RunFor(seconds); }
};

}  // namespace kezo::testing
