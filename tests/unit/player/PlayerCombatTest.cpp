// The fighter's attack side in a small arena: combos with buffering and the window rule, the jump
// kick, ground attacks, weapons and items, root motion, and the shipped template's reach.
#include "unit/player/PlayerFixture.h"

namespace kezo::player_test {
namespace {

using PlayerCombatArena = PlayerFixture;

TEST_F(PlayerCombatArena, ShippedJabHitsABodyInReachAtTheClipsContactMoment) {
    struct Case {
        float distance;
        int hits;
    } cases[] = {{1.0f, 1}, {1.5f, 1}, {2.1f, 0}};
    for (const Case& c : cases) {
        Restart();
        Floor();
        SpawnFighter({0, 0, 0});
        // Facing Right looks toward -x.
        PlayerTestEnemy* dummy = Enemy({-c.distance, 0, 0});
        const float start = Now();
        Press(INPUTACTION::PUNCH);
        EXPECT_EQ(State(), UNITSTATE::PUNCH);
        RunUntil(start + 0.05);
        EXPECT_TRUE(dummy->damages.empty()) << "the contact comes later in the clip";
        RunUntil(start + 0.25);
        EXPECT_EQ(static_cast<int>(dummy->damages.size()), c.hits) << c.distance;
        RunUntil(start + 0.5);
        EXPECT_EQ(State(), UNITSTATE::IDLE);
    }
}

// Three quick presses of a 3-step combo of 0.4 s steps (comboResetTime 0.5), every step hitting:
// the presses during steps 0 and 1 are buffered, a press during the last step is ignored, and a
// press 0.3 s after the last step ends starts again at step 0.
TEST_F(PlayerCombatArena, QuickPunchesPlayTheComboStepByStep) {
    Floor();
    SpawnFighter();
    for (DamageObject& d : combat->PunchCombo) {
        d.duration = 0.4f;
        d.comboResetTime = 0.5f;
    }
    PlayerTestEnemy* dummy = Enemy({-1.0f, 0, 0});
    RunUntil(1.0);
    const double t0 = Now();
    struct Beat {
        double at;
        bool press;
        int attackNum;
        UNITSTATE state;
        bool buffered;
    } beats[] = {
        {0.00, true, 0, UNITSTATE::PUNCH, false},  {0.10, true, 0, UNITSTATE::PUNCH, true},
        {0.45, false, 1, UNITSTATE::PUNCH, false}, {0.50, true, 1, UNITSTATE::PUNCH, true},
        {0.85, false, 2, UNITSTATE::PUNCH, false}, {0.90, true, 2, UNITSTATE::PUNCH, false},
        {1.25, false, 2, UNITSTATE::IDLE, false},  {1.50, true, 0, UNITSTATE::PUNCH, false},
    };
    for (const Beat& b : beats) {
        RunUntil(t0 + b.at);
        if (b.press) Press(INPUTACTION::PUNCH);
        EXPECT_EQ(combat->attackNum, b.attackNum) << "at +" << b.at;
        EXPECT_EQ(State(), b.state) << "at +" << b.at;
        EXPECT_EQ(combat->continuePunchCombo, b.buffered) << "at +" << b.at;
    }
    RunUntil(t0 + 1.75);
    EXPECT_EQ(dummy->triggers, (std::vector<std::string>{"Punch1", "Punch2", "Punch3", "Punch1"}));
}

TEST_F(PlayerCombatArena, ABufferedPressGoesOnOnlyAfterAHitWhenComboContinueOnHit) {
    struct Case {
        bool continueOnHit;
        bool target;
        int attackNum;
        UNITSTATE state;
    } cases[] = {
        {true, false, 0, UNITSTATE::IDLE},
        {true, true, 1, UNITSTATE::PUNCH},
        {false, false, 1, UNITSTATE::PUNCH},
    };
    for (const Case& c : cases) {
        Restart();
        Floor();
        SpawnFighter();
        combat->comboContinueOnHit = c.continueOnHit;
        if (c.target) Enemy({-1.0f, 0, 0});
        RunUntil(1.0);
        Press(INPUTACTION::PUNCH);
        RunUntil(1.1);
        Press(INPUTACTION::PUNCH);
        RunUntil(1.0 + combat->PunchCombo[0].duration + 0.05);
        EXPECT_EQ(combat->attackNum, c.attackNum) << c.continueOnHit << c.target;
        EXPECT_EQ(State(), c.state) << c.continueOnHit << c.target;
    }
}

TEST_F(PlayerCombatArena, APunchOrKickInTheAirIsTheJumpKickOncePerJump) {
    Floor();
    SpawnFighter();
    PlayerTestEnemy* dummy = Enemy({-0.8f, 0, 0});
    for (INPUTACTION attack : {INPUTACTION::PUNCH, INPUTACTION::KICK}) {
        RunUntil(Now() + 0.5);
        ASSERT_EQ(State(), UNITSTATE::IDLE);
        Press(INPUTACTION::JUMP);
        RunUntil(Now() + 0.15);
        ASSERT_EQ(State(), UNITSTATE::JUMPING);
        const size_t hitsBefore = dummy->triggers.size();
        Press(attack);
        EXPECT_EQ(State(), UNITSTATE::JUMPKICK);
        EXPECT_EQ(combat->lastAttack.get(), &combat->JumpKickData);
        const float kickedAt = combat->lastAttackTime;
        Frames(3);
        Press(INPUTACTION::PUNCH);
        Press(INPUTACTION::KICK);
        EXPECT_EQ(combat->lastAttackTime, kickedAt) << "a second press in the same jump does nothing";
        for (int i = 0; i < 120 && State() == UNITSTATE::JUMPKICK; ++i)
            run().Step();
        EXPECT_EQ(State(), UNITSTATE::LAND);
        // The body stays in the box for many frames and is kicked once.
        EXPECT_EQ(dummy->triggers.size(), hitsBefore + 1);
    }
}

TEST_F(PlayerCombatArena, APunchNextToALyingEnemyInReachIsTheGroundPunch) {
    struct Case {
        const char* what;
        float lying;     // x of the lying enemy (in front is -x)
        float standing;  // x of a standing one, 0 for none
        UNITSTATE state;
    } cases[] = {
        {"lying at 1.4", -1.4f, 0, UNITSTATE::GROUNDPUNCH},
        {"lying at 1.5", -1.5f, 0, UNITSTATE::PUNCH},
        {"a standing one nearer", -1.4f, -1.0f, UNITSTATE::PUNCH},
        {"lying behind", 1.4f, 0, UNITSTATE::PUNCH},
    };
    for (const Case& c : cases) {
        Restart();
        Floor();
        SpawnFighter();
        Enemy({c.lying, 0, 0}, UNITSTATE::KNOCKDOWNGROUNDED);
        if (c.standing != 0) Enemy({c.standing, 0, 0});
        RunUntil(1.0);
        Press(INPUTACTION::PUNCH);
        EXPECT_EQ(State(), c.state) << c.what;
    }
}

// A step started while another plays owns the fighter until its own end: a ground kick turned to
// in the middle of a punch reaches its contact moment (and a shipped enemy lying behind, its mind
// running, takes the kick) although the punch's end falls before it; an item picked up during a
// punch is picked up for the whole of the pick-up.
TEST_F(PlayerCombatArena, AStepStartedDuringAnotherRunsToItsOwnEnd) {
    SilentAudioPlayer();
    Floor();
    SpawnFighter();
    // The punch's end (0.3 s) comes before the ground kick's contact (about 0.3 s into it).
    ASSERT_LT(combat->PunchCombo[0].duration, 0.35f);
    PlayerTestEnemy* ahead = Enemy({-1.0f, 0, 0});
    kp::GameObject* thug =
        kp::Instantiate(kp::Resources::LoadTemplate("Enemies/Thug"), {1.3f, 0, 0}, kp::IdentityQuat());
    auto* lying = thug->GetComponent<KEZO::EnemyActions>();
    auto* lyingHealth = thug->GetComponent<KEZO::HealthSystem>();
    RunUntil(1.0);
    lying->enemyState = UNITSTATE::KNOCKDOWNGROUNDED;
    const int before = lyingHealth->CurrentHp;

    const float start = Now();
    Press(INPUTACTION::PUNCH);
    ASSERT_EQ(State(), UNITSTATE::PUNCH);
    while (ahead->damages.empty() && Now() < start + 0.3f)
        run().Step();
    ASSERT_EQ(ahead->damages.size(), 1u) << "the punch lands first";
    stick->dir = {-1, 0};  // turn round toward +x: the lying enemy is now in front
    run().Step();
    stick->dir = {0, 0};
    Press(INPUTACTION::KICK);
    ASSERT_EQ(State(), UNITSTATE::GROUNDKICK);
    const float kick = Now();
    bool wasIdle = false;
    while (lyingHealth->CurrentHp == before && Now() < kick + 0.6f) {
        run().Step();
        wasIdle |= State() == UNITSTATE::IDLE;
    }
    EXPECT_EQ(lyingHealth->CurrentHp, before - combat->GroundKickData.damage);
    EXPECT_FALSE(wasIdle) << "the punch's end did not end the kick";
    RunUntil(kick + combat->GroundKickData.duration + 0.05);
    EXPECT_EQ(State(), UNITSTATE::IDLE);

    // An item in reach picked up in the middle of a punch: PICKUPITEM for its 0.3 s.
    kp::GameObject* item = Make("Item", {0, 0, 0});
    combat->ItemInRange(item);
    const float punch = Now();
    Press(INPUTACTION::PUNCH);
    RunUntil(punch + 0.1);
    Press(INPUTACTION::PK_PICKUP);
    ASSERT_EQ(State(), UNITSTATE::PICKUPITEM);
    const float pickup = Now();
    RunUntil(pickup + 0.28);
    EXPECT_EQ(State(), UNITSTATE::PICKUPITEM) << "past the punch's end";
    RunUntil(pickup + 0.35);
    EXPECT_EQ(State(), UNITSTATE::IDLE);
}

// A contact moment that comes after its step has ended (the clip plays on past the step's
// duration) belongs to no attack any more: it hits nothing, however near the target.
TEST_F(PlayerCombatArena, AContactMomentAfterItsStepHasEndedHitsNothing) {
    struct Case {
        float duration;  // of the jab, whose contact comes about 0.09 s into the clip
        size_t hits;
    } cases[] = {{0.3f, 1}, {0.04f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        Restart();
        Floor();
        SpawnFighter();
        PlayerTestEnemy* dummy = Enemy({-1.0f, 0, 0});
        combat->PunchCombo[0].duration = c.duration;
        const float start = Now();
        Press(INPUTACTION::PUNCH);
        RunUntil(start + 0.3);
        EXPECT_EQ(dummy->damages.size(), c.hits);
    }
}

// Held weapons wear out: by use (each attack) or by hit (each attack that lands); the last one is
// played out before the weapon breaks, with its break sound and the hand copy removed.
TEST_F(PlayerCombatArena, AWeaponWearsOutAndBreaksAfterItsLastAttack) {
    struct Case {
        KEZO::DEGENERATETYPE wear;
        bool target;
        int usesAfterFirst;
    } cases[] = {
        {KEZO::DEGENERATETYPE::DEGENERATEONUSE, false, 1},
        {KEZO::DEGENERATETYPE::DEGENERATEONHIT, true, 1},
    };
    for (const Case& c : cases) {
        Restart();
        kp::LogCapture log;
        SilentAudioPlayer();
        Floor();
        SpawnFighter();
        if (c.target) Enemy({-1.0f, 0, 0});
        kp::GameObject* hand = Make("BatHand");
        KEZO::Weapon bat;
        bat.weaponName = "Bat";
        bat.playerHandPrefab = hand;
        bat.timesToUse = 2;
        bat.degenerateType = c.wear;
        bat.damageObject.animTrigger = "WeaponAttack";
        bat.damageObject.duration = 0.5f;
        bat.damageObject.CollSize = 1.2f;
        bat.damageObject.collDistance = 0.9f;
        bat.damageObject.collHeight = 1.2f;
        bat.breakSound = "BatBreak";
        combat->equipWeapon(bat);
        ASSERT_TRUE(combat->currentWeapon);
        kp::Ref<kp::GameObject> held = combat->currentWeapon->playerHandPrefab;
        ASSERT_TRUE(held);
        EXPECT_EQ(held->transform()->parent(), combat->weaponBone.get());

        RunUntil(1.0);
        Press(INPUTACTION::PUNCH);
        EXPECT_EQ(State(), UNITSTATE::USEWEAPON);
        RunUntil(1.55);
        EXPECT_EQ(State(), UNITSTATE::IDLE);
        ASSERT_TRUE(combat->currentWeapon);
        EXPECT_EQ(combat->currentWeapon->timesToUse, c.usesAfterFirst);
        const DamageObject retired = combat->currentWeapon->damageObject;

        RunUntil(2.0);
        Press(INPUTACTION::PUNCH);
        RunUntil(2.0 + 0.4);
        EXPECT_TRUE(combat->currentWeapon) << "the last attack plays out first";
        RunUntil(2.0 + 0.6);
        EXPECT_FALSE(combat->currentWeapon);
        EXPECT_FALSE(held);
        // A weapon worn by use plays the break sound as it goes; a hit-worn one gave its last hit
        // the break sound instead.
        const bool byUse = c.wear == KEZO::DEGENERATETYPE::DEGENERATEONUSE;
        EXPECT_EQ(log.Count(NoSound("BatBreak")), byUse ? 1 : 0);
        if (!byUse) {
            EXPECT_EQ(retired.hitSFX, "BatBreak");
        }
        // With no weapon left the punch is a punch again.
        RunUntil(3.0);
        Press(INPUTACTION::PUNCH);
        EXPECT_EQ(State(), UNITSTATE::PUNCH);
    }
}

TEST_F(PlayerCombatArena, RootMotionOfTheModelMovesTheWholeFighterForward) {
    struct Case {
        DIRECTION facing;
        float dx;
    } cases[] = {{DIRECTION::Right, -0.06f}, {DIRECTION::Left, 0.06f}};
    for (const Case& c : cases) {
        Restart();
        Floor();
        SpawnFighter();
        combat->currentDirection = c.facing;
        kp::Transform* model = combat->animator->transform();
        // The clips move the model along its own forward, which the model's turn in the fighter
        // makes the fighter's -x when the fighter is unturned.
        model->SetLocalPosition(model->localRotation() * kp::Vec3(0, 0, 0.06f));
        const float x0 = player->transform()->position().x;
        run().Step();
        EXPECT_NEAR(player->transform()->position().x - x0, c.dx, 1e-4f);
        EXPECT_EQ(model->localPosition(), kp::Vec3(0));
    }
}

}  // namespace
}  // namespace kezo::player_test
