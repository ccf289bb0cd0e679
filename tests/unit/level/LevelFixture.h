/*
 * Gives tests a running engine over a temporary asset folder and a small level whose parts they
 * reach through plain members. StartEngine comes first: it writes the data, templates and scene,
 * then creates the engine. BuildLevel follows and makes the objects, with the controller last
 * because it looks up the others. Stored progress is set between the two calls, and run() then
 * advances the frames. A test that needs several levels drops the engine and repeats both calls.
 */
#pragma once
// A small level for the level-controller tests: a catalogue of one job of `levels` levels whose
// maps are all the scene "Next", the three run-wide templates, and a level built in code (camera
// rig, screens with a fader, revive overlay, fighter) whose controller wakes last.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "data/GLOBAL_VALUE.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "player/PlayerCombat.h"
#include "ui/Revive_Manager.h"
#include "ui/UIFader.h"
#include "ui/UIManager.h"
#include "world/CameraFollow.h"

namespace kezo::testing {

struct LevelFixture : ::testing::Test {
    // Declared before the engine so that the folder is destroyed after it.
    TempDir assets;
    std::unique_ptr<TestEngine> engine;
    // This and the pointers below are filled by BuildLevel and do not own anything. Nothing clears
    // them when the engine goes, so they must not be used again until the next BuildLevel.
    platform::GameObject* rig = nullptr;
    platform::GameObject* gameOverScreen = nullptr;
    platform::GameObject* levelCompleteScreen = nullptr;
    platform::GameObject* panelComplete = nullptr;
    platform::GameObject* reviveCanvas = nullptr;
    platform::GameObject* player = nullptr;
    KEZO::UIManager* ui = nullptr;
    platform::Image* faderImage = nullptr;
    platform::GameObject* controllerObject = nullptr;
    KEZO::GameManager* controller = nullptr;

    void SetUp() override { platform::Log::SetEcho(false); }
    void TearDown() override {
        // The engine goes while the echo is still off, so that what it logs on closing stays out
        // of the test output.
        engine.reset();
        platform::Log::SetEcho(true);
    }

    // Writes the assets and starts the engine; the job has `levels` levels and camera variant `cameraPos`.
    void StartEngine(int levels, int cameraPos = 0) {
        std::string scenes;
        // Makes one entry per level with a comma before each but the first, so 3 levels give three
        // entries and two commas. The 0 is the place of "Next" in mapData.
        for (int i = 0; i < levels; ++i)
            scenes += std::string(i ? "," : "") + R"({"sceneName": 0})";
        assets.Write("data/LevelData.json", R"({"mapData": ["Next"], "gameSelect": 0, "myReskinJob": [{
            "GameName": "Test", "myReskin_Job_Setting": {"CameraPos": )" +
                                                std::to_string(cameraPos) + R"(, "NumberLevel": )" +
                                                std::to_string(levels) + R"(,
              "KnockDown_Hit_P": 5, "KnockDown_UP_P": 6.5, "KnockDown_Force_P": 7.5,
              "KnockDown_Hit_E": 8, "KnockDown_UP_E": 9.5, "KnockDown_Force_E": 10.5},
            "enemy_Level_Scene": [)" + scenes + "]}]}");
        assets.Write("templates/Master.json", R"({"name": "Master", "components": [{"type": "Master"}]})");
        assets.Write("templates/SoundManager.json",
                     R"({"name": "SoundManager", "components": [{"type": "SoundManager"}]})");
        assets.Write("templates/txtLevel_Canvas.json", R"({"name": "txtLevel_Canvas", "children": [
            {"name": "txtLevel", "components": [{"type": "Text"}, {"type": "txtLevel_Control"}]}]})");
        assets.Write("scenes/Next.json", R"({"name": "Next", "objects": [{"name": "NextMarker"}]})");
        // Created after the files are written. If an engine is still held, it is released only
        // after the new one is constructed, so callers reset it first.
        engine = std::make_unique<TestEngine>(assets.str());
    }

    // Creates a named object, at the top of the scene when no parent is given.
    static platform::GameObject* Make(const std::string& name, platform::GameObject* parent = nullptr) {
        platform::GameObject* g = platform::GameObject::Create(name);
        if (parent) g->transform()->SetParent(parent->transform(), false);
        return g;
    }

    // Builds the level; the controller is configured before it wakes, as a scene file would.
    void BuildLevel() {
        rig = Make("CameraRig");
        // Unlike either camera pose below, so a test can tell a rig that was left alone from one
        // that was placed.
        rig->transform()->SetPosition({9, 9, 9});
        rig->AddComponent<KEZO::CameraFollow>();
        platform::GameObject* camera = Make("Main Camera", rig);
        camera->SetTag("MainCamera");
        platform::GameObject* normal = Make("CamNormal");
        normal->transform()->SetPosition({1, 2, 3});
        normal->transform()->SetEulerAngles({0, 180, 0});
        platform::GameObject* pickup = Make("CamPickup");
        pickup->transform()->SetPosition({4, 5, 6});
        pickup->transform()->SetEulerAngles({20, 0, 0});

        platform::GameObject* canvas = Make("UI");
        platform::GameObject* fader = Make("Fader", canvas);
        faderImage = fader->AddComponent<platform::Image>();
        auto* uiFader = fader->AddComponent<KEZO::UIFader>();
        uiFader->img = faderImage;
        gameOverScreen = Make("GameOverScreen", canvas);
        levelCompleteScreen = Make("LevelCompleteScreen", canvas);
        panelComplete = Make("PanelComplete", canvas);
        panelComplete->SetActive(false);
        auto* caption = Make("Caption", panelComplete)->AddComponent<platform::Text>();
        // The canvas is off while the UI manager is added, so that its fader, menus and panel are
        // filled in before it wakes at the SetActive(true) below.
        canvas->SetActive(false);
        ui = canvas->AddComponent<KEZO::UIManager>();
        ui->UI_fader = uiFader;
        ui->UIMenus = {{"GameOver", gameOverScreen}, {"LevelComplete", levelCompleteScreen}};
        ui->Panel_Complete = panelComplete;
        ui->txtLevel_PanelComplete = caption;
        canvas->SetActive(true);

        platform::GameObject* revive = Make("Revive");
        reviveCanvas = Make("ReviveCanvas");
        revive->AddComponent<KEZO::Revive_Manager>()->myCanvas = reviveCanvas;

        player = Make("Hero");
        player->SetTag("Player");
        player->AddComponent<KEZO::PlayerCombat>();

        controllerObject = Make("GameManager");
        // Added to an inactive object for the same reason: the camera poses must be set before the
        // controller wakes and places the rig. By then the screens, revive manager and fighter
        // exist too.
        controllerObject->SetActive(false);
        controller = controllerObject->AddComponent<KEZO::GameManager>();
        controller->trsCamera_Nor = normal->transform();
        controller->trsCamera_PG = pickup->transform();
        controllerObject->SetActive(true);
    }

    // Needs a started engine; the pointer is not checked.
    platform::Engine& run() { return *engine->engine; }
};

}  // namespace kezo::testing
