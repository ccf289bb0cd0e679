/*
 * Runs the level controller through the stages of a level: waking with its settings, finding the
 * next level, winning, moving on and dying. A typical test starts the engine, builds the level,
 * takes a frame so that the components have started, then calls the controller and advances time
 * to either side of the moment that matters. The current level and the highest level reached are
 * shared through GLOBAL_VALUE, so tests that need certain values set them between StartEngine and
 * BuildLevel, before the controller wakes. Tests with a table of cases drop the engine at the end
 * of each round.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelFixture.h"
#include "ads/Advertisements.h"
#include "audio/SoundManager.h"
#include "data/Master.h"
#include "platform/core/Time.h"

using namespace kezo::platform;
using KEZO::GameManager;
using KEZO::GLOBAL_VALUE;

namespace {

struct GameManagerLevel : kezo::testing::LevelFixture {};

// Compares by distance with a small tolerance, since positions that went through transforms need
// not match bit for bit.
bool Near(const Vec3& a, const Vec3& b) {
    return glm::length(a - b) < 1e-4f;
}

TEST_F(GameManagerLevel, CameraVariantPlacesTheRig) {
    struct Case {
        int cameraPos;
        Vec3 position;
        Vec3 euler;
    };
    // Variant 0 takes the pose of the fixture's CamNormal and variant 1 that of CamPickup. Variant
    // 2 matches neither, so the rig keeps the (9, 9, 9) it was built with.
    const std::vector<Case> cases = {
        {0, {1, 2, 3}, {0, 180, 0}}, {1, {4, 5, 6}, {20, 0, 0}}, {2, {9, 9, 9}, {0, 0, 0}}};
    for (const Case& c : cases) {
        StartEngine(30, c.cameraPos);
        BuildLevel();
        EXPECT_EQ(controller->CameraPos, c.cameraPos);
        EXPECT_TRUE(Near(rig->transform()->position(), c.position)) << "CameraPos " << c.cameraPos;
        const Quat expected = QuatFromEuler(c.euler);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped; 1 means equal.
        EXPECT_NEAR(std::abs(glm::dot(rig->transform()->rotation(), expected)), 1.0f, 1e-4f) << c.cameraPos;
        // Released here because StartEngine constructs the new engine before its assignment lets
        // go of the old one. Without this, two engines would exist for a moment.
        engine.reset();
    }
}

TEST_F(GameManagerLevel, CreationCopiesTheKnockDownTuningAndMakesTheRunWideObjects) {
    StartEngine(30);
    BuildLevel();
    EXPECT_EQ(GameManager::instance.get(), controller);
    // The six numbers come from the fixture's LevelData.json and are all different, so a value
    // copied into the wrong field fails here.
    EXPECT_EQ(controller->KnockDown_Hit_Player, 5);
    EXPECT_FLOAT_EQ(controller->KnockDown_UP_Player, 6.5f);
    EXPECT_FLOAT_EQ(controller->KnockDown_Force_Player, 7.5f);
    EXPECT_EQ(controller->KnockDown_Hit_Enemy, 8);
    EXPECT_FLOAT_EQ(controller->KnockDown_UP_Enemy, 9.5f);
    EXPECT_FLOAT_EQ(controller->KnockDown_Force_Enemy, 10.5f);
    ASSERT_TRUE(KEZO::Master::instance);
    ASSERT_TRUE(KEZO::SoundManager::instance);
    EXPECT_EQ(KEZO::Master::instance->gameObject()->home(), ObjectHome::Kept);
    EXPECT_EQ(KEZO::SoundManager::instance->gameObject()->home(), ObjectHome::Kept);
}

TEST_F(GameManagerLevel, StartFindsTheNextLevelAndShowsTheCaptionForTwoAndAHalfSeconds) {
    struct Case {
        int level;
        bool loadNewLevel;
        std::string next;
    };
    // With 30 levels, level 5 has a successor and its map is "Next". Level 30 is the last, so
    // there is nothing to load and the name stays empty.
    for (const Case& c : std::vector<Case>{{5, true, "Next"}, {30, false, ""}}) {
        StartEngine(30);
        GLOBAL_VALUE::currentLevel(c.level);
        BuildLevel();
        run().Step();
        EXPECT_EQ(controller->loadNewLevel, c.loadNewLevel) << c.level;
        EXPECT_EQ(controller->Name_NextLevel, c.next) << c.level;
        EXPECT_EQ(controller->myUIManager.get(), ui);
        GameObject* caption = FindObject("txtLevel");
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->GetComponent<Text>()->text, "LEVEL : " + std::to_string(c.level));
        // Held as a Ref, which reads false once the object is destroyed; a plain pointer could not
        // be asked. The caption is there at 2.4 s and gone by 2.6 s.
        Ref<GameObject> captionRoot = caption->transform()->root()->gameObject();
        run().RunFor(2.4f);
        EXPECT_TRUE(captionRoot);
        run().RunFor(0.2f);
        EXPECT_FALSE(captionRoot);
        engine.reset();
    }
}

TEST_F(GameManagerLevel, LoadNextLevelRecordsProgressAndMovesOn) {
    struct Case {
        int level, reach;
        int levelAfter, reachAfter;
        bool movesOn;
    };
    // Level 30 of 30 has nowhere to go, so both numbers stay. Replaying level 3 with 7 reached
    // moves on to 4 and leaves the reach at 7. Finishing level 7, the furthest reached, raises
    // both to 8.
    const std::vector<Case> cases = {{30, 30, 30, 30, false}, {3, 7, 4, 7, true}, {7, 7, 8, 8, true}};
    for (const Case& c : cases) {
        StartEngine(30);
        GLOBAL_VALUE::currentLevel(c.level);
        GLOBAL_VALUE::levelReach(c.reach);
        BuildLevel();
        run().Step();
        // Make leaves the screen on, so it is hidden first; the check on the last level then
        // proves that the controller showed it.
        levelCompleteScreen->SetActive(false);
        Ref<GameObject> hero = player;
        controller->StartLoadNextLevel();
        run().RunFor(1.05f);
        EXPECT_FALSE(hero) << "the fighter goes after 1 s";
        // The stored level changes only after the fighter has gone: still the old one at 1.05 s,
        // the new one by 2.05 s.
        EXPECT_EQ(GLOBAL_VALUE::currentLevel(), c.level);
        run().RunFor(1.0f);
        EXPECT_EQ(GLOBAL_VALUE::currentLevel(), c.levelAfter) << "level " << c.level;
        EXPECT_EQ(GLOBAL_VALUE::levelReach(), c.reachAfter) << "level " << c.level;
        EXPECT_EQ(FindObject("NextMarker") != nullptr, c.movesOn) << "level " << c.level;
        if (!c.movesOn) {
            EXPECT_TRUE(levelCompleteScreen->activeSelf());
            EXPECT_FALSE(gameOverScreen->activeSelf());
        }
        engine.reset();
    }
}

TEST_F(GameManagerLevel, ASecondGameOverDoesNothing) {
    StartEngine(30);
    BuildLevel();
    run().Step();
    // The test depends on this: with a rewarded video available, the controller could offer a
    // revive instead of ending the level.
    ASSERT_FALSE(Advertisements::Instance().IsRewardVideoAvailable());
    controller->GameOver();
    EXPECT_TRUE(controller->isGameover);
    EXPECT_FALSE(reviveCanvas->activeSelf());
    EXPECT_EQ(controller->RunningSequenceCount(), 1);

    // The overlay is switched on by hand as a marker. A second call that did the work again would
    // show as a hidden overlay or a second running sequence.
    reviveCanvas->SetActive(true);
    controller->GameOver();
    EXPECT_TRUE(reviveCanvas->activeSelf());
    EXPECT_EQ(controller->RunningSequenceCount(), 1);
}

TEST_F(GameManagerLevel, WithoutARewardedAdTheGameOverScreenShowsAboutThreeSecondsAfterDeath) {
    StartEngine(30);
    BuildLevel();
    run().Step();
    gameOverScreen->SetActive(false);
    levelCompleteScreen->SetActive(false);
    ASSERT_FALSE(Advertisements::Instance().IsRewardVideoAvailable());
    const float death = Time::time();
    controller->GameOver();
    // The two loops hold the moment between 3.25 s and 3.35 s after death. The fader is nearly
    // opaque just before it, so the change of screen is hidden.
    while (Time::time() < death + 3.25f)
        run().Step();
    EXPECT_FALSE(gameOverScreen->activeSelf());
    EXPECT_GT(faderImage->color.a, 0.9f) << "faded to opaque";
    while (Time::time() < death + 3.35f)
        run().Step();
    EXPECT_TRUE(gameOverScreen->activeSelf());
    EXPECT_FALSE(levelCompleteScreen->activeSelf());
    run().RunFor(1.5f);
    EXPECT_FALSE(faderImage->enabled()) << "the screen fades back in";
}

TEST_F(GameManagerLevel, LevelCompleteAfterItsTimerShowsThePanelAndPosesTheWinners) {
    StartEngine(30);
    GLOBAL_VALUE::currentLevel(12);
    BuildLevel();
    run().Step();
    LogCapture log;
    controller->StartLevelComplete(2.0f);
    // The timer is 2 s: nothing has happened at 1.9 s, and by 2.1 s the level has completed
    // exactly once.
    run().RunFor(1.9f);
    EXPECT_EQ(log.Count("Level Complete"), 0);
    EXPECT_FALSE(controller->isVictory);
    run().RunFor(0.2f);
    EXPECT_EQ(log.Count("Level Complete"), 1);
    EXPECT_TRUE(controller->isVictory);
    EXPECT_TRUE(panelComplete->activeSelf());
    EXPECT_EQ(panelComplete->GetComponentInChildren<Text>()->text, "Level 12");
    EXPECT_TRUE(KEZO::CameraFollow::instance->isVictory);
    EXPECT_TRUE(KEZO::PlayerCombat::instance->updateVelocity);
    EXPECT_EQ(KEZO::PlayerCombat::instance->fixedVelocity, Vec3(0, 0, 0));
}

TEST_F(GameManagerLevel, WinningUnlocksTheNextLevelInTheFrameTheLevelIsComplete) {
    struct Case {
        int level, reach, reachWon;
    };
    // Winning level 7 with 7 reached unlocks 8. Winning level 3 with 7 reached must not lower the
    // reach, and winning the last level must not raise it past 30.
    const std::vector<Case> cases = {{7, 7, 8}, {3, 7, 7}, {30, 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", reached " + std::to_string(c.reach));
        StartEngine(30);
        GLOBAL_VALUE::currentLevel(c.level);
        GLOBAL_VALUE::levelReach(c.reach);
        BuildLevel();
        run().Step();
        controller->StartLevelComplete(2.0f);
        // The reach is checked before each step, so the loop ends on the very frame of victory.
        // The limit of 5 s lets the test fail instead of running for ever if victory does not
        // come.
        while (!controller->isVictory && Time::time() < 5) {
            EXPECT_EQ(GLOBAL_VALUE::levelReach(), c.reach) << "not before the level is complete";
            run().Step();
        }
        ASSERT_TRUE(panelComplete->activeSelf());
        EXPECT_EQ(GLOBAL_VALUE::levelReach(), c.reachWon) << "stored in that frame, before any tap";
        EXPECT_EQ(GLOBAL_VALUE::currentLevel(), c.level) << "NEXT moves on, not the win";
        run().scenes().LoadNow("Next");  // HOME instead of NEXT, or the app closed
        EXPECT_EQ(GLOBAL_VALUE::levelReach(), c.reachWon);
        EXPECT_EQ(GLOBAL_VALUE::currentLevel(), c.level);
        engine.reset();
    }
}

TEST_F(GameManagerLevel, ALevelWithoutAReviveManagerEndsOnTheGameOverScreen) {
    StartEngine(30);
    BuildLevel();
    Destroy(FindObject("Revive"));
    // The step completes the removal, so the manager's instance reads as empty before the
    // controller is told of the death.
    run().Step();
    ASSERT_FALSE(KEZO::Revive_Manager::instance);
    gameOverScreen->SetActive(false);
    controller->GameOver();
    EXPECT_TRUE(controller->isGameover);
    run().RunFor(3.4f);
    EXPECT_TRUE(gameOverScreen->activeSelf()) << "not the dead fighter on the floor for ever";
}

}  // namespace
