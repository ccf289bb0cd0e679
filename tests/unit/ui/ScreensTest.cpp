// The screen manager, the game-over screen and the frame-rate counter.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "ui/FPSCounter.h"
#include "ui/GameOverScrn.h"
#include "ui/Panel_Fly_Controler.h"
#include "ui/UIFader.h"
#include "ui/UIManager.h"

using namespace kezo::platform;
using KEZO::GLOBAL_VALUE;
using KEZO::UIManager;

namespace {

// The ui, canvas and fader pointers refer to the latest BuildCanvas call; a second call overwrites
// them, so a test that still needs the earlier manager has to save its pointer first.
struct Screens : kezo::testing::ScreensFixture {
    UIManager* ui = nullptr;
    GameObject* canvas = nullptr;
    Image* fader = nullptr;

    // A canvas with the named screens (all shown before the manager wakes) and a fader.
    void BuildCanvas(const std::vector<std::string>& names) {
        canvas = Make("UI");
        canvas->SetTag("UI");
        GameObject* faderObject = Make("Fader", canvas);
        fader = faderObject->AddComponent<Image>();
        auto* uiFader = faderObject->AddComponent<KEZO::UIFader>();
        uiFader->img = fader;
        // The manager is added while the canvas is inactive, so it wakes with the fader and the
        // screen list already filled in and can hide every listed screen.
        ui = AddConfigured<UIManager>(canvas, [&](UIManager& m) {
            m.UI_fader = uiFader;
            // The position goes into the object's name only, so {"GameOver", "HUD", "GameOver"}
            // gives objects GameOver0, HUD1 and GameOver2 while the first and last entries still
            // share one menu name.
            for (const std::string& n : names)
                m.UIMenus.push_back({n, Make(n + std::to_string(m.UIMenus.size()), canvas)});
        });
    }
    // The index follows the order of the names given to BuildCanvas and is not checked against the
    // list's size.
    GameObject* screen(size_t i) { return ui->UIMenus[i].UI_Gameobject.get(); }
};

TEST_F(Screens, ScreensOfOneNameShowTheLastAndCloseTogether) {
    Start();
    BuildCanvas({"GameOver", "HUD", "GameOver"});
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(screen(i)->activeSelf()) << "hidden when the manager wakes";
    ui->ShowMenu("GameOver");
    EXPECT_FALSE(screen(0)->activeSelf());
    EXPECT_TRUE(screen(2)->activeSelf());
    ui->ShowMenu("HUD", false);
    // ShowMenu leaves the first GameOver screen off, so it is switched on by hand; otherwise the
    // check that CloseMenu reaches every screen of the name would pass without proving anything.
    screen(0)->SetActive(true);
    ui->CloseMenu("GameOver");
    EXPECT_FALSE(screen(0)->activeSelf());
    EXPECT_FALSE(screen(2)->activeSelf());
    EXPECT_TRUE(screen(1)->activeSelf()) << "other names stay";
    // A lookup by name gives the first match, although ShowMenu ends with the last one showing; an
    // unknown name gives null.
    EXPECT_EQ(ui->GetPanel_by_Name("GameOver"), screen(0));
    EXPECT_EQ(ui->GetPanel_by_Name("Shop"), nullptr);
}

TEST_F(Screens, ASecondCanvasGoesUnlessTheFirstIsOnItsWayOut) {
    Start();
    BuildCanvas({"HUD"});
    UIManager* first = ui;
    BuildCanvas({"HUD"});
    // The duplicate is destroyed during the next step, which leaves ui dangling; the Ref turns
    // false instead and can still be tested.
    Ref<UIManager> second(ui);
    run().Step();
    EXPECT_EQ(UIManager::instance.get(), first);
    EXPECT_FALSE(second) << "the duplicate removed itself";
    Destroy(first->gameObject());
    // No step runs after Destroy, so this manager wakes while the first is still waiting to be
    // removed, and must take over as the instance rather than give way to it.
    BuildCanvas({"HUD"});
    run().Step();
    EXPECT_EQ(UIManager::instance.get(), ui) << "the main menu's leftover no longer counts";
}

TEST_F(Screens, GameCompleteCaptionsTheLevelAndPlaysTheJingleLater) {
    Start();
    AudioSystem::Install(run(), AudioDeviceOptions{"null", "", 44100});
    GLOBAL_VALUE::currentLevel(12);
    BuildCanvas({"HUD"});
    GameObject* panel = Make("PanelComplete", canvas, false);
    auto* jingle = panel->AddComponent<AudioSource>();
    // Otherwise showing the panel could start the sound at once and the check at 2.4 s would fail.
    jingle->playOnAwake = false;
    // 88200 mono samples at 44100 per second last 2 s, so a jingle that starts between 2.4 s and
    // 2.6 s is still playing at the last check.
    jingle->clip = std::make_shared<AudioClip>("jingle", 44100, 1, std::vector<float>(88200, 0.1f));
    ui->Panel_Complete = panel;
    ui->txtLevel_PanelComplete = Make("Caption", panel)->AddComponent<Text>();
    // The HUD is opened first so that finding it inactive later shows that GameComplete closed it.
    ui->ShowMenu("HUD");
    ui->GameComplete();
    EXPECT_EQ(ui->txtLevel_PanelComplete->text, "Level 12");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(screen(0)->activeSelf());
    RunFor(2.4f);
    EXPECT_FALSE(jingle->isPlaying());
    RunFor(0.2f);
    EXPECT_TRUE(jingle->isPlaying());
}

TEST_F(Screens, PickUpButtonsFollowTheirTable) {
    Start();
    BuildCanvas({});
    GameObject* pickUp = Make("btnPickUp", canvas);
    GameObject* thrower = Make("btnThrow", canvas);
    Image* pickUpImage = pickUp->AddComponent<Image>();
    Image* throwImage = thrower->AddComponent<Image>();
    ui->btnPickUp = pickUp;
    ui->btnThrow = thrower;
    // Entry 0 is the idle colour and entry 1 the active one; bytes of 255 become 1.0 in the image
    // colours compared below.
    ui->btnColor = {{255, 255, 255, 255}, {255, 0, 0, 255}};
    const Color idle{1, 1, 1, 1}, active{1, 0, 0, 1};
    struct Case {
        int status;
        bool pickupShowed, throwShowed, pickUpShown, throwShown;
        Color pickUpColor, throwColor;
    };
    // The rows share the same two buttons and run in order, so each starts from what the row
    // before left. Status 2 keeps the pick-up button's active colour from status 1, and status 0
    // resets only that colour, leaving the throw button red though hidden. With status 0 the
    // pick-up button is visible while its flag is false.
    const Case cases[] = {
        {1, true, false, true, false, active, idle},
        {2, false, true, false, true, active, active},
        {3, false, true, false, true, active, active},  // unknown: nothing changes
        {0, false, false, true, false, idle, active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ui->btnPickUp_Show(c.status);
        EXPECT_EQ(ui->isBtnPickup_Showed, c.pickupShowed);
        EXPECT_EQ(ui->isBtnThrow_Showed, c.throwShowed);
        EXPECT_EQ(pickUp->activeSelf(), c.pickUpShown);
        EXPECT_EQ(thrower->activeSelf(), c.throwShown);
        EXPECT_EQ(pickUpImage->color, c.pickUpColor);
        EXPECT_EQ(throwImage->color, c.throwColor);
    }
}

TEST_F(Screens, GameOverScreenRestartsOnceAfterASecond) {
    Start();
    BuildCanvas({"GameOver"});
    // The manager has already hidden this screen, so the component stays inactive with its fader
    // set until ShowMenu activates it.
    auto* gameOver = AddConfigured<KEZO::GameOverScrn>(
        screen(0), [&](KEZO::GameOverScrn& g) { g.fader = canvas->GetComponentInChildren<KEZO::UIFader>(); });
    ui->ShowMenu("GameOver");
    RunFor(1.5f);  // the screen has faded in
    gameOver->RestartLevel();
    RunFor(0.5f);
    // This press comes 0.5 s into the wait. A second sequence would raise the count to 2, and a
    // restarted wait would end 1.5 s after the first press, later than the load check at 1.1 s.
    gameOver->OnCombatInput(KEZO::INPUTACTION::PUNCH);  // a second press within the second
    EXPECT_EQ(gameOver->RunningSequenceCount(), 1);
    RunFor(0.6f);
    // Start sets the counter back to 0 after its own load, so only the restart is counted.
    EXPECT_EQ(sceneLoads, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Arena");
    // The fader is read after the scene has loaded again, so the canvas must survive the load for
    // this pointer to remain valid.
    EXPECT_TRUE(fader->enabled()) << "faded to black";
    EXPECT_FLOAT_EQ(fader->color.a, 1.0f);
}

TEST_F(Screens, GameOverScreenIgnoresJumpsAndRestartsOnKicks) {
    Start();
    BuildCanvas({"GameOver"});
    auto* gameOver = screen(0)->AddComponent<KEZO::GameOverScrn>();
    ui->ShowMenu("GameOver");
    gameOver->OnCombatInput(KEZO::INPUTACTION::JUMP);
    EXPECT_FALSE(gameOver->restartInProgress);
    gameOver->OnCombatInput(KEZO::INPUTACTION::KICK);
    EXPECT_TRUE(gameOver->restartInProgress);
    ui->CloseMenu("GameOver");
    ui->ShowMenu("GameOver");
    EXPECT_FALSE(gameOver->restartInProgress) << "the canvas outlives the reload: each showing restarts once";
}

TEST_F(Screens, FrameCounterStaysOnlyWhenTheSettingsAskForIt) {
    for (bool show : {false, true}) {
        SCOPED_TRACE(show);
        // The settings have to be in the folder before Start builds the engine that reads them.
        assets.Write("data/GameSettings.json",
                     std::string(R"({"showFPSCounter": )") + (show ? "true" : "false") + "}");
        Start();
        GameObject* label = Make("FPS");
        label->AddComponent<Text>();
        label->AddComponent<KEZO::FPSCounter>();
        Ref<GameObject> ref(label);
        RunFor(1.0f);
        EXPECT_EQ(static_cast<bool>(ref), show);
        // The label pointer may be used only in this case; in the other one the counter has
        // removed the object.
        if (show) {
            EXPECT_EQ(label->GetComponent<Text>()->text, "FPS: 60");
        }
        // Start creates the new engine before its assignment would release the old one, so without
        // this reset two engines would exist at once in the second pass.
        engine.reset();
    }
}

// The shipped caption and screen canvas: a pause in the first 2.5 s of a level draws the pause
// panel over the "LEVEL : " caption, not under it.
TEST(ScreensShipped, ThePausePanelCoversTheLevelCaption) {
    kezo::testing::TestEngine engine;
    auto* ui = engine->AddSystem(std::make_unique<UISystem>());
    GameObject* canvas = Instantiate(Resources::LoadTemplate("UI"));
    GameObject* caption = Instantiate(Resources::LoadTemplate("txtLevel_Canvas"));
    ASSERT_TRUE(canvas && caption);
    engine->Step();
    auto* panels = canvas->GetComponentInChildren<KEZO::Panel_Fly_Controler>();
    ASSERT_NE(panels, nullptr);
    panels->btnPause_Game();
    engine->RunFor(0.5f);
    ASSERT_TRUE(caption) << "still within its 2.5 s";
    const Graphic* label = caption->GetComponentInChildren<Text>();
    const GameObject* card = panels->Panel_Pause->transform()->Find("Card")->gameObject();
    // Later quads are drawn over earlier ones. Comparing the caption's last quad with the card's
    // first proves that no part of the caption lies above the card; -1 means not found and fails
    // the asserts below.
    int lastCaption = -1, firstPause = -1;
    const std::vector<UIQuad>& quads = ui->BuildDrawList();
    for (int i = 0; i < static_cast<int>(quads.size()); ++i) {
        const Graphic* source = quads[static_cast<size_t>(i)].source;
        if (source == label) lastCaption = i;
        if (source && source->gameObject() == card && firstPause < 0) firstPause = i;
    }
    ASSERT_GE(lastCaption, 0);
    ASSERT_GE(firstPause, 0);
    EXPECT_LT(lastCaption, firstPause) << "the caption is drawn over the pause panel";
}

}  // namespace
