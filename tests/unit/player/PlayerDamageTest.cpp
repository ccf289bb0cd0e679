// The fighter's receive side: the hit threshold, hittable states, defence with facing, hit
// counting toward a knock-down, plain hits, the knock-down sequence, dead ground, death and victory.
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "unit/player/PlayerFixture.h"

namespace kezo::player_test {
namespace {

using PlayerDamageArena = PlayerFixture;

// A 2-point hit lands at 1.0 s and the same attack is repeated after the gap. The fighter starts
// with 20 health, so 18 means the second hit was ignored (0.1 s later) and 16 means both landed
// (0.25 s later).
TEST_F(PlayerDamageArena, HitsWithinTheThresholdOfALandedHitAreIgnored) {
    struct Case {
        double gap;
        int health;
    } cases[] = {{0.1, 18}, {0.25, 16}};
    for (const Case& c : cases) {
        // RunUntil takes absolute game time, so each case needs the new engine that Restart
        // builds. The fixture's fighter pointers are stale from here until SpawnFighter sets them
        // again.
        Restart();
        Floor();
        SpawnFighter();
        DamageObject punch = Attack({-1, 0, 0}, 2);
        RunUntil(1.0);
        combat->Hit(punch);
        RunUntil(1.0 + c.gap);
        combat->Hit(punch);
        EXPECT_EQ(health->CurrentHp, c.health) << "second hit " << c.gap << " s later";
    }
}

// Each landed hit less than 2 s after the one before counts on; the third in a row knocks down.
TEST_F(PlayerDamageArena, ThreeHitsInARowKnockDownAndAPauseStartsTheCountAgain) {
    struct Case {
        // Seconds after the first hit, which lands at 1.0 s. In the first case the hits are 1.5 s
        // apart and count 1, 2, then knock down; in the second they are 2.5 s apart, so each
        // starts the count again at 1.
        double times[3];
        UNITSTATE states[3];
        // The count read right after each hit. The hit that knocks down leaves 0, so the next fall
        // has to be earned from the start.
        int counts[3];
    } cases[] = {
        {{0, 1.5, 3.0}, {UNITSTATE::HIT, UNITSTATE::HIT, UNITSTATE::KNOCKDOWN}, {1, 2, 0}},
        {{0, 2.5, 5.0}, {UNITSTATE::HIT, UNITSTATE::HIT, UNITSTATE::HIT}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        Restart();
        Floor();
        SpawnFighter();
        DamageObject punch = Attack({-1, 0, 0});
        for (int i = 0; i < 3; ++i) {
            RunUntil(1.0 + c.times[i]);
            combat->Hit(punch);
            // State and count are read with no frame in between: Hit changes both before it
            // returns.
            EXPECT_EQ(State(), c.states[i]) << "hit at " << c.times[i];
            EXPECT_EQ(combat->hitKnockDownCount, c.counts[i]) << "hit at " << c.times[i];
        }
        // Three 1-point hits cost 3 of the 20 health in both cases; the hit that knocks down does
        // its damage too.
        EXPECT_EQ(health->CurrentHp, 17);
    }
}

TEST_F(PlayerDamageArena, APlainHitStunsPushesAwayAndRecovers) {
    Floor();
    SpawnFighter();
    DamageObject punch = Attack({-1, 0, 0});  // in front of a fighter facing Right
    RunUntil(1.0);
    combat->Hit(punch);
    EXPECT_EQ(State(), UNITSTATE::HIT);
    float vx = 0;
    // Steps at most four frames and stops at the first one where the body moves, so the test does
    // not depend on the exact frame in which the push is applied.
    for (int i = 0; i < 4 && vx == 0; ++i) {
        run().Step();
        vx = combat->rb->velocity().x;
    }
    EXPECT_GT(vx, 0) << "pushed toward +x, away from the attacker";
    // The two checks bracket the recovery time by 0.05 s on either side: still stunned just before
    // it, idle just after.
    RunUntil(1.0 + combat->hitRecoveryTime - 0.05);
    EXPECT_EQ(State(), UNITSTATE::HIT);
    const std::string played = combat->animator->animator->currentStateName();
    // Either hit animation is accepted; the test does not rely on which of them a hit plays.
    EXPECT_TRUE(played == "Hit1" || played == "Hit2") << played;
    RunUntil(1.0 + combat->hitRecoveryTime + 0.05);
    EXPECT_EQ(State(), UNITSTATE::IDLE);
}

TEST_F(PlayerDamageArena, DefendingBlocksFromTheFrontAndOnlyThere) {
    struct Case {
        const char* what;
        float attackerX;  // the fighter faces Right, toward -x
        bool blockFromBehind;
        bool defenceOverride;
        bool blocked;
    } cases[] = {
        {"from the front", -1, false, false, true},
        {"from behind", 1, false, false, false},
        {"from behind, blocking all round", 1, true, false, true},
        {"an unblockable attack", -1, false, true, false},
    };
    for (const Case& c : cases) {
        Restart();
        kp::LogCapture log;
        // With no effects in the library, each sound asked for leaves a log line naming it. That
        // line is how the test sees the block sound below.
        SilentAudioPlayer();
        Floor();
        SpawnFighter();
        combat->blockAttacksFromBehind = c.blockFromBehind;
        // The flag is static and read by the running fighter, so it is set before the frames that
        // bring on the defence. Restart clears it between cases.
        KEZO::InputManager::defendKeyDown = true;
        RunUntil(1.0);
        // Stops here if the fighter is not defending, since an unblocked hit would then say
        // nothing about facing or override.
        ASSERT_EQ(State(), UNITSTATE::DEFEND) << c.what;
        DamageObject punch = Attack({c.attackerX, 0, 0}, 3);
        punch.DefenceOverride = c.defenceOverride;
        combat->Hit(punch);
        // A blocked hit costs nothing; an unblocked one takes 3 of 20 and leaves 17.
        EXPECT_EQ(health->CurrentHp, c.blocked ? 20 : 17) << c.what;
        EXPECT_EQ(log.Count(NoSound("DefendHit")), c.blocked ? 1 : 0) << c.what;
        // A blocked hit must not count toward a knock-down, or a defending fighter could be
        // floored by hits that never landed.
        EXPECT_EQ(combat->hitKnockDownCount, c.blocked ? 0 : 1) << c.what;
    }
}

TEST_F(PlayerDamageArena, AHitInTheAirKnocksDownUnlessJumpsAreUntouchable) {
    for (bool untouchable : {false, true}) {
        Restart();
        Floor();
        SpawnFighter();
        // Start has already run, so the two jump states are taken out of the live list instead of
        // setting invulnerableDuringJump, which is tested below.
        if (untouchable)
            std::erase_if(combat->HitableStates,
                          [](UNITSTATE s) { return s == UNITSTATE::JUMPING || s == UNITSTATE::JUMPKICK; });
        RunUntil(1.0);
        Press(INPUTACTION::JUMP);
        // 0.15 s after the press the fighter is still in the air; the assertion below keeps the
        // test from hitting one that has not left the ground or has already landed.
        RunUntil(1.15);
        ASSERT_EQ(State(), UNITSTATE::JUMPING);
        DamageObject punch = Attack({-1, 1, 0});
        combat->Hit(punch);
        // The same single hit would only stun on the ground. In the air it knocks down at once, or
        // changes neither state nor health when jumps are not hittable.
        EXPECT_EQ(State(), untouchable ? UNITSTATE::JUMPING : UNITSTATE::KNOCKDOWN);
        EXPECT_EQ(health->CurrentHp, untouchable ? 20 : 19);
    }
}

TEST_F(PlayerDamageArena, JumpsAreHittableUnlessInvulnerableDuringJumpIsSetBeforeStart) {
    for (bool invulnerable : {false, true}) {
        Restart();
        kp::GameObject* g = Make("Bare");
        // Kept inactive while the components are added, so that PlayerCombat cannot start before
        // the flag is set; the frame after activation lets it start.
        g->SetActive(false);
        g->AddComponent<KEZO::UnitState>();
        auto* bare = g->AddComponent<KEZO::PlayerCombat>();
        bare->invulnerableDuringJump = invulnerable;
        g->SetActive(true);
        Frames(1);
        const auto& s = bare->HitableStates;
        // Counts entries instead of looking for one, so a jump state listed twice would fail as
        // well.
        EXPECT_EQ(std::count(s.begin(), s.end(), UNITSTATE::JUMPING), invulnerable ? 0 : 1);
        EXPECT_EQ(std::count(s.begin(), s.end(), UNITSTATE::JUMPKICK), invulnerable ? 0 : 1);
    }
}

TEST_F(PlayerDamageArena, TheKnockDownLaunchesAwayFromTheAttackerLandsLiesAndStandsUp) {
    Floor();
    SpawnFighter();
    combat->KnockdownTimeout = 0.5f;
    RunUntil(1.0);
    DamageObject kick = Attack({2, 0, 0});  // behind a fighter facing Right
    // The flag makes this first hit knock down without a row of three.
    kick.knockDown = true;
    combat->Hit(kick);
    EXPECT_EQ(State(), UNITSTATE::KNOCKDOWN);

    RunUntil(1.2);
    // The attacker is at x = 2 and Right is toward -x, so facing it means Left, and the launch
    // away from it has a negative x velocity.
    EXPECT_EQ(combat->currentDirection, DIRECTION::Left) << "turned to face the attacker";
    EXPECT_EQ(movement->currentDirection, DIRECTION::Left);
    EXPECT_GT(player->transform()->position().y, 0.3f) << "launched";
    EXPECT_LT(combat->rb->velocity().x, 0) << "away from the attacker";

    double landed = -1, standing = -1, idle = -1;
    // Each moment is noted once, at the first frame that shows it. The 6 s limit ends a run that
    // never recovers, and the times left at -1 then fail the assertions below.
    while (Now() < 6 && idle < 0) {
        run().Step();
        // Landing is read from the animator, because the unit state stays KNOCKDOWN from the
        // launch until the fighter stands up.
        if (landed < 0 && combat->animator->animator->currentStateName() == "KnockDown_End") landed = Now();
        if (standing < 0 && State() == UNITSTATE::STANDUP) standing = Now();
        if (State() == UNITSTATE::IDLE) idle = Now();
    }
    ASSERT_GT(landed, 0);
    ASSERT_GT(standing, 0);
    ASSERT_GT(idle, 0);
    // The slide takes half a second, then it lies KnockdownTimeout, then stands up.
    EXPECT_NEAR(standing - landed, 0.5 + 0.5, 0.1);
    EXPECT_NEAR(idle - standing, combat->KnockdownStandUpTime, 0.05);
    // No slide may be left over once the fighter is idle again.
    EXPECT_NEAR(combat->rb->velocity().x, 0, 1e-3f);
}

TEST_F(PlayerDamageArena, AKnockDownOnSupportTheGroundRayMissesStillLandsAndStandsUp) {
    // A floor off the "Environment" layer holds the fighter up while its ground ray finds
    // nothing, like a pit's edge under part of the capsule.
    kp::GameObject* prop = Make("Prop", {0, -0.5f, 0}, kp::Layers::Default);
    // One unit high and centred at y = -0.5, so its top is at y = 0, the same height as the usual
    // floor.
    prop->AddComponent<kp::BoxCollider>()->size = {40, 1, 10};
    SpawnFighter();
    RunUntil(1.0);
    ASSERT_NEAR(player->transform()->position().y, 0, 0.1f) << "the fighter stands on the prop";
    // The premise of the test: the fighter stands at y = 0 and yet the ground check says no. If
    // this ever became true, the rest would only repeat the ordinary landing.
    ASSERT_FALSE(combat->IsGrounded());
    combat->KnockdownTimeout = 0.5f;
    DamageObject kick = Attack({2, 0, 0});
    kick.knockDown = true;
    combat->Hit(kick);
    ASSERT_EQ(State(), UNITSTATE::KNOCKDOWN);
    // A landing that waited for the ground check alone would never come, so the loop gives up at 6
    // s and leaves the state for the check below.
    while (Now() < 6 && State() != UNITSTATE::IDLE)
        run().Step();
    EXPECT_EQ(State(), UNITSTATE::IDLE) << "still floored at " << Now() << " s";
}

TEST_F(PlayerDamageArena, AKillingHitTakesTheHealthAndPlaysNoReaction) {
    Floor();
    SpawnFighter();
    // Two points against a 5-point hit: health must stop at 0 and not go to -3.
    health->CurrentHp = 2;
    RunUntil(1.0);
    DamageObject kick = Attack({-1, 0, 0}, 5);
    // Set so that the missing knock-down below comes from the death and not from a weak attack.
    kick.knockDown = true;
    combat->Hit(kick);
    EXPECT_EQ(health->CurrentHp, 0);
    EXPECT_TRUE(combat->isDead);
    EXPECT_TRUE(movement->isDead);
    EXPECT_EQ(State(), UNITSTATE::IDLE) << "no hit-stun, no knock-down";
    EXPECT_EQ(combat->RunningSequenceCount(), 0);
    EXPECT_TRUE(combat->animator->animator->GetBool("Death"));
    EXPECT_NE(kp::FindObject("HitEffect(Clone)"), nullptr) << "the hit still shows";
    // Dead, the fighter takes no more input.
    Press(INPUTACTION::PUNCH);
    EXPECT_EQ(State(), UNITSTATE::IDLE);
}

TEST_F(PlayerDamageArena, DeadGroundKillsTheFighterAtOnce) {
    kp::LogCapture log;
    Floor();
    kp::GameObject* level = Make("Level");
    // The level object stays inactive for the whole test, so the controller serves only as a
    // holder of settings, and its instance is set by hand.
    level->SetActive(false);
    auto* controller = level->AddComponent<KEZO::GameManager>();
    controller->DeadGround_Layer = kp::Layers::GetMask({"DeadGround"});
    KEZO::GameManager::instance = controller;
    // Covers x from 3 to 5 and y from 0 to 0.5, clear of the fighter's start at x = 0.
    kp::GameObject* water = Make("Water", {4, 0.25f, 0}, kp::Layers::DeadGround);
    water->AddComponent<kp::BoxCollider>()->size = {2, 0.5f, 4};
    SpawnFighter();
    // Ten frames on the plain floor first, to show that ordinary ground does not kill.
    Frames(10);
    EXPECT_EQ(log.Count("Player touch ground and dead"), 0);
    EXPECT_FALSE(combat->isDead);

    player->transform()->SetPosition({4, 0, 0});
    // Body and transform are moved together so that they agree on where the fighter is.
    if (combat->rb) combat->rb->SetPosition({4, 0, 0});
    Frames(3);
    // Exactly one line after three frames in the water: the death is not repeated while contact
    // lasts.
    EXPECT_EQ(log.Count("Player touch ground and dead"), 1);
    EXPECT_EQ(health->CurrentHp, 0);
    EXPECT_TRUE(combat->isDead);
    EXPECT_TRUE(controller->isGameover);
}

TEST_F(PlayerDamageArena, VictoryStopsEverythingAndPoses) {
    Floor();
    SpawnFighter();
    RunUntil(1.0);
    DamageObject kick = Attack({-1, 0, 0});
    kick.knockDown = true;
    combat->Hit(kick);
    // Called in the same frame as the knock-down, whose steps would otherwise run on for several
    // frames and change the state and animation under the pose.
    combat->Victory();
    EXPECT_EQ(combat->RunningSequenceCount(), 0);
    Frames(20);
    EXPECT_EQ(combat->animator->animator->currentStateName(), "Victory");
}

TEST_F(PlayerDamageArena, AHitWhileCarryingDropsTheEnemyFirstAndThenLands) {
    kp::LogCapture log;
    Floor();
    SpawnFighter();
    kp::GameObject* carried = Make("Carried", kp::Vec3(0), kp::Layers::Enemy);
    // Collider off, body kinematic, health invulnerable, shadow hidden: the condition of an enemy
    // being carried. The checks after the hit expect each of these undone.
    carried->AddComponent<kp::CapsuleCollider>()->SetEnabled(false);
    carried->AddComponent<kp::Rigidbody>()->isKinematic = true;
    carried->AddComponent<KEZO::HealthSystem>()->invulnerable = true;
    kp::GameObject* shadow = Make("BlobShadow");
    shadow->transform()->SetParent(carried->transform(), false);
    shadow->SetActive(false);
    carried->transform()->SetParent(combat->weaponBone.get(), false);
    RunUntil(1.0);
    // The carrying state is set directly, just before the hit, instead of playing a whole pick-up.
    state->SetState(UNITSTATE::PK_PICKED_WAKING);

    DamageObject punch = Attack({-1, 0, 0}, 2);
    combat->Hit(punch);
    EXPECT_EQ(log.Count("Player_Hit (DamageObject) _ pickupState"), 1);
    EXPECT_EQ(log.Count("Release Enemy Throw , forpush = 1"), 1);
    EXPECT_EQ(carried->transform()->parent(), nullptr);
    EXPECT_FALSE(carried->GetComponent<kp::Rigidbody>()->isKinematic);
    EXPECT_FALSE(carried->GetComponent<KEZO::HealthSystem>()->invulnerable);
    EXPECT_TRUE(carried->GetComponent<kp::CapsuleCollider>()->enabled());
    EXPECT_TRUE(shadow->activeSelf());
    EXPECT_EQ(health->CurrentHp, 18) << "then the hit lands as usual";
    EXPECT_EQ(State(), UNITSTATE::HIT);
}

TEST_F(PlayerDamageArena, ThePickupGameSetsTheFightersKnockDownTuningAtStart) {
    kp::GameObject* level = Make("Level");
    level->SetActive(false);
    auto* controller = level->AddComponent<KEZO::GameManager>();
    controller->isPickupGame = true;
    controller->KnockDown_Hit_Player = 1;
    // Different values for the two forces, so that mixing them up would fail; both are exact in a
    // float, so they can be compared with EXPECT_EQ. They must be set before SpawnFighter, since
    // the fighter takes them over as it starts.
    controller->KnockDown_UP_Player = 6.5f;
    controller->KnockDown_Force_Player = 7.5f;
    KEZO::GameManager::instance = controller;
    Floor();
    SpawnFighter();
    EXPECT_EQ(combat->knockdownHitCount, 1);
    EXPECT_EQ(combat->KnockdownUpForce, 6.5f);
    EXPECT_EQ(combat->KnockbackForce, 7.5f);
    RunUntil(1.0);
    DamageObject punch = Attack({-1, 0, 0});
    combat->Hit(punch);
    EXPECT_EQ(State(), UNITSTATE::KNOCKDOWN) << "every landed hit knocks down";
}

}  // namespace
}  // namespace kezo::player_test
