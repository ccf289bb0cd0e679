// The back button (Escape) on the shipped screen canvas: in a level it opens and closes the pause
// panel, on a dialog it closes the dialog, in the menu it goes back from a sub-screen, and on the
// screens that end a level it does nothing.
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "ui/Panel_Fly_Controler.h"
#include "ui/Panel_Settings.h"
#include "ui/Revive_Manager.h"
#include "ui/UIManager.h"
#include "ui/ViewAds_To_Unlock.h"

namespace {

using namespace kezo::platform;

// Runs the UI template with a real input system, so a press travels the same way as a player's:
// queued as a key event, then handled during an engine step.
struct BackButton : ::testing::Test {
    std::unique_ptr<kezo::testing::TestEngine> engine;
    InputSystem* input = nullptr;
    KEZO::UIManager* ui = nullptr;
    KEZO::Panel_Fly_Controler* panels = nullptr;

    void SetUp() override {
        Log::SetEcho(false);
        engine = std::make_unique<kezo::testing::TestEngine>();
        input = InputSystem::Install(run());
        GameObject* canvas = Instantiate(Resources::LoadTemplate("UI"));
        ASSERT_NE(canvas, nullptr);
        // One step lets the canvas's components start before the tests use them.
        run().Step();
        ui = canvas->GetComponent<KEZO::UIManager>();
        panels = canvas->GetComponentInChildren<KEZO::Panel_Fly_Controler>();
        ASSERT_TRUE(ui && panels);
    }
    void TearDown() override {
        engine.reset();
        // The time scale is global and outlives the engine. A test that stopped while paused would
        // otherwise leave the next one standing still.
        Time::SetTimeScale(1);
        Log::SetEcho(true);
    }
    Engine& run() { return *engine->engine; }

    // A level being played: its controller and the HUD up.
    KEZO::GameManager* PlayLevel() {
        auto* level = GameObject::Create("GameManager")->AddComponent<KEZO::GameManager>();
        ui->ShowMenu("HUD");
        ui->ShowMenu("TouchScreenControls", false);
        run().Step();
        return level;
    }
    // One press of the back button, released in the next frame.
    void Back() {
        InputEvent key;
        key.kind = InputEventKind::Key;
        key.key = KeyCode::Escape;
        key.down = true;
        // Press and release each get a frame of their own, so every call counts as a fresh press.
        // Whatever the press sets off has had two frames by the time this returns.
        input->Queue(key);
        run().Step();
        key.down = false;
        input->Queue(key);
        run().Step();
    }
    // Reads the screen's own flag, whereas PauseShown also needs every parent to be active.
    bool Shown(const char* screen) { return ui->GetPanel_by_Name(screen)->activeSelf(); }
    bool PauseShown() { return panels->Panel_Pause->activeInHierarchy(); }
};

TEST_F(BackButton, InALevelItOpensAndClosesThePausePanel) {
    PlayLevel();
    Back();
    EXPECT_TRUE(PauseShown());
    // The game is not expected to stop at once: the panel gets 0.7 s to open before the time scale
    // is read.
    run().RunFor(0.7f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f) << "the game stands still";
    Back();
    // Time has to run again right after the press, while the panel itself gets another half second
    // to disappear.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    run().RunFor(0.5f);
    EXPECT_FALSE(PauseShown());
    EXPECT_TRUE(Shown("HUD"));
}

// Takes four dialogs in turn within one level: the revive offer, the settings, the character panel
// and the unlock offer. Each must be closed before the next opens, or a press could go to the
// wrong one.
TEST_F(BackButton, OnADialogItClosesTheDialog) {
    PlayLevel();
    KEZO::Revive_Manager* revive = KEZO::Revive_Manager::instance.get();
    ASSERT_NE(revive, nullptr);
    revive->GameOver();  // the offer is up
    ASSERT_TRUE(revive->panel_revive->activeInHierarchy());
    Back();
    EXPECT_FALSE(revive->myCanvas->activeSelf()) << "declined";
    EXPECT_FALSE(PauseShown()) << "one press, one thing";

    KEZO::Panel_Settings* settings = KEZO::Panel_Settings::instance.get();
    ASSERT_NE(settings, nullptr);
    settings->btnOpen();
    run().Step();
    ASSERT_TRUE(settings->Panel->activeInHierarchy());
    Back();
    EXPECT_FALSE(settings->Panel->activeInHierarchy());

    panels->Show_Panel_CharAds();
    run().Step();
    Back();
    // This panel is given time to close, unlike the settings above, which must be gone within the
    // press itself.
    run().RunFor(0.5f);
    EXPECT_FALSE(panels->Panel_CharAds->activeInHierarchy());
    EXPECT_FALSE(panels->Panel_Background->activeSelf());

    GameObject* lockRoot = GameObject::Create("Locks");
    // Inactive until its dialog object is assigned, so the component does not start up without it.
    lockRoot->SetActive(false);
    auto* locks = lockRoot->AddComponent<KEZO::ViewAds_To_Unlock>();
    locks->BangYesNo = GameObject::Create("BangYesNo");
    locks->BangYesNo->transform()->SetParent(lockRoot->transform(), false);
    lockRoot->SetActive(true);
    run().Step();
    locks->ShowOffer(0);
    // Lets the offer's countdown get under way, so that the check for zero running sequences shows
    // the press stopping it.
    run().RunFor(1.05f);
    Back();
    EXPECT_FALSE(locks->BangYesNo->activeSelf());
    EXPECT_EQ(locks->RunningSequenceCount(), 0) << "its countdown stops";
}

// No level controller is created here, so the press is handled as in the menu. From the first
// screen there is nothing to go back to; from the level selection it returns to the character
// selection.
TEST_F(BackButton, InTheMenuItGoesBackFromASubScreen) {
    ui->ShowMenu("CharacterSelection");
    run().Step();
    Back();
    EXPECT_TRUE(Shown("CharacterSelection")) << "the first screen stays";
    ui->ShowMenu("LevelSelection");
    run().Step();
    Back();
    EXPECT_TRUE(Shown("CharacterSelection"));
    EXPECT_FALSE(Shown("LevelSelection"));
}

TEST_F(BackButton, OnTheScreensThatEndALevelItDoesNothing) {
    // Both outcomes run in one engine, each with the level's end flag set and the matching screen
    // shown before the press.
    for (bool won : {false, true}) {
        SCOPED_TRACE(won ? "won" : "lost");
        KEZO::GameManager* level = PlayLevel();
        (won ? level->isVictory : level->isGameover) = true;
        ui->ShowMenu(won ? "LevelComplete" : "GameOver");
        run().Step();
        Back();
        EXPECT_FALSE(PauseShown());
        EXPECT_TRUE(Shown(won ? "LevelComplete" : "GameOver"));
        // Removes this pass's controller, and the step after it lets the removal take effect, so
        // the next pass does not start with an already finished level beside its own.
        Destroy(level->gameObject());
        run().Step();
    }
}

}  // namespace
