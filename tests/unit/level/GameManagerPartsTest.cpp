// The pieces of other managers that the level controller drives: screens and fader, the revive
// countdown, slow motion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelFixture.h"
#include "platform/core/Time.h"
#include "world/CamSlowMotionDelay.h"

using namespace kezo::platform;
using KEZO::GLOBAL_VALUE;

namespace {

struct GameManagerScreens : kezo::testing::LevelFixture {};

// The fixture has already listed gameOverScreen under "GameOver", so the menu list holds that name
// twice. ShowMenu turns on the last entry and leaves the earlier one off, together with the
// screens of other names.
TEST_F(GameManagerScreens, ShowMenuShowsTheLastScreenOfTheNameAndFadesIn) {
    StartEngine(30);
    BuildLevel();
    GameObject* second = Make("SecondGameOver");
    ui->UIMenus.push_back({"GameOver", second});
    run().Step();
    ui->ShowMenu("GameOver");
    EXPECT_TRUE(second->activeSelf());
    EXPECT_FALSE(gameOverScreen->activeSelf());
    EXPECT_FALSE(levelCompleteScreen->activeSelf());
    // At 0.35 s the fade is under way: the image is still drawn but no longer opaque. A second
    // later it is switched off altogether, so a clear image does not stay over the screen.
    run().RunFor(0.35f);
    EXPECT_TRUE(faderImage->enabled());
    EXPECT_LT(faderImage->color.a, 1.0f);
    run().RunFor(1.0f);
    EXPECT_FALSE(faderImage->enabled());

    // Both screens of the name are on now, so the check shows that CloseMenu closes every entry of
    // the name and not just the last.
    gameOverScreen->SetActive(true);
    ui->CloseMenu("GameOver");
    EXPECT_FALSE(gameOverScreen->activeSelf());
    EXPECT_FALSE(second->activeSelf());

    LogCapture log;
    // An entry without an object is reported and passed over. One call with an unknown name gives
    // both messages, once each.
    ui->UIMenus.push_back({"Lost", nullptr});
    ui->ShowMenu("Nowhere");
    EXPECT_EQ(log.Count("no menu found with name: Nowhere"), 1);
    EXPECT_EQ(log.Count("Null ref found in UI with name: Lost"), 1);
}

TEST_F(GameManagerScreens, AReviveOfferCountsDownFromTenThenDeclines) {
    StartEngine(30);
    BuildLevel();
    GameObject* panel = Make("PanelRevive", reviveCanvas);
    auto* revive = KEZO::Revive_Manager::instance.get();
    revive->panel_revive = panel;
    revive->txtCount = Make("Count", panel)->AddComponent<Text>();
    run().Step();
    reviveCanvas->SetActive(false);
    revive->GameOver();
    EXPECT_TRUE(reviveCanvas->activeSelf());
    EXPECT_EQ(revive->Revive_Times, 0);
    // The count loses one a second, and the first loss comes almost at once: "9" by 0.12 s, "1" by
    // 8.12 s and "0" by 9.12 s.
    run().RunFor(0.12f);
    EXPECT_EQ(revive->txtCount->text, "9");
    run().RunFor(8.0f);
    EXPECT_EQ(revive->txtCount->text, "1");
    EXPECT_TRUE(reviveCanvas->activeSelf());
    run().RunFor(1.0f);
    EXPECT_EQ(revive->txtCount->text, "0");
    EXPECT_FALSE(reviveCanvas->activeSelf()) << "declined at 0";
    EXPECT_EQ(revive->Revive_Times, 1);
    EXPECT_EQ(controller->RunningSequenceCount(), 1) << "the game-over screen is on its way";
}

TEST_F(GameManagerScreens, SlowMotionRequestedTwiceLastsFromTheSecond) {
    StartEngine(30);
    // 0.8 differs from the default of 1, so the last check proves that the speed returns to the
    // configured value.
    assets.Write("data/GameSettings.json", R"({"timeScale": 0.8})");
    BuildLevel();
    auto* slow = FindWithTag("MainCamera")->AddComponent<KEZO::CamSlowMotionDelay>();
    run().Step();
    const float start = Time::realtimeSinceStartup();
    slow->StartSlowMotionDelay(0.2f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
    while (Time::realtimeSinceStartup() < start + 0.1f)
        run().Step();
    slow->StartSlowMotionDelay(0.2f);
    // The first request alone would end at 0.2 s. The second, made just after 0.1 s, ends just
    // after 0.3 s, so the game is still slow at 0.28 s and back to speed by 0.34 s.
    while (Time::realtimeSinceStartup() < start + 0.28f)
        run().Step();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
    while (Time::realtimeSinceStartup() < start + 0.34f)
        run().Step();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.8f);
}

TEST_F(GameManagerScreens, LeavingAWonLevelStartsWithSlowMotionWhenAsked) {
    StartEngine(30);
    GLOBAL_VALUE::currentLevel(3);
    BuildLevel();
    FindWithTag("MainCamera")->AddComponent<KEZO::CamSlowMotionDelay>();
    controller->activateSlowMotionOnLastHit = true;
    controller->effectDuration = 1.5f;
    run().Step();
    controller->StartLoadNextLevel();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.2f);
    // Just past the 1.5 s effect. The fighter and the stored level are untouched, although without
    // slow motion the fighter is gone 1 s after the call: the leaving steps wait for the effect to
    // end.
    run().RunFor(1.6f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f) << "no GameSettings asset: back to 1";
    EXPECT_TRUE(player->activeSelf());
    EXPECT_EQ(GLOBAL_VALUE::currentLevel(), 3);
}

}  // namespace
