// Shipped enemies with their minds running against the shipped fighter: a reaction plays its
// clip to its end, an enemy never walks on the spot, and enemies sent at the fighter keep apart
// and attack from both of its sides.
#include <map>

#include "enemies/EnemyAI.h"
#include "platform/anim/Animator.h"
#include "unit/player/PlayerFixture.h"

namespace kezo::player_test {
namespace {

struct EnemyReactions : PlayerFixture {
    // A shipped enemy at `position`, its mind on.
    KEZO::EnemyAI* ShippedEnemy(const std::string& name, kp::Vec3 position) {
        kp::GameObject* source = kp::Resources::LoadTemplate("Enemies/" + name);
        EXPECT_NE(source, nullptr);
        auto* e = kp::Instantiate(source, position, kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
        EXPECT_TRUE(e->enableAI);
        return e;
    }
    // A shipped Thug a step in front of an untouchable fighter, waiting in range for its next
    // attack (as a mind between two swings does), blocking `defendChance` % of the punches.
    KEZO::EnemyAI* WaitingThug(int defendChance) {
        SilentAudioPlayer();
        Floor();
        SpawnFighter({0, 0, 0});
        health->invulnerable = true;
        KEZO::EnemyAI* e = ShippedEnemy("Thug", {-1.0f, 0, 0});
        RunUntil(Now() + 0.5);
        e->attackInterval = 100;
        e->defendChance = defendChance;
        return e;
    }
    static const std::string& AnimState(const KEZO::EnemyActions* e) {
        return e->animator->animator->currentStateName();
    }
    // The animator states an enemy went through, each with the frames it lasted, over `seconds`.
    struct Visit {
        std::string state;
        int frames = 0;
    };
    std::vector<Visit> Watch(const KEZO::EnemyActions* e, double seconds) {
        std::vector<Visit> visits;
        const double end = kp::Time::timeAsDouble() + seconds;
        while (kp::Time::timeAsDouble() < end) {
            run().Step();
            if (visits.empty() || visits.back().state != AnimState(e)) visits.push_back({AnimState(e), 0});
            ++visits.back().frames;
        }
        return visits;
    }
};

// The fault this guards against: the mind waiting in range asks for "Idle" every frame, and the
// request left over from the frame a hit landed in cut the reaction to a single frame.
TEST_F(EnemyReactions, AHitABlockAndAKnockDownPlayTheirClipsWithTheMindRunning) {
    struct Case {
        const char* what;
        float defendChance;
        bool knockDown;
        std::vector<std::string> reaction;  // the states of the reaction, in order
        int atLeastFrames;                  // the reaction's first state lasts this long (60 fps)
    } cases[] = {
        {"hit", 0, false, {"Hit"}, 21},         // the hit clips last 0.4 s
        {"block", 100, false, {"Defend"}, 24},  // the block clip lasts 0.45 s
        {"knock-down", 0, true, {"KnockDown_Up", "KnockDown_Down", "KnockDown_End"}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        KEZO::EnemyAI* e = WaitingThug(c.defendChance);
        combat->PunchCombo[0].knockDown = c.knockDown;
        RunUntil(Now() + 0.3);
        ASSERT_EQ(AnimState(e), "Idle");

        Press(INPUTACTION::PUNCH);
        const std::vector<Visit> visits = Watch(e, 2.5);
        size_t first = 0;
        while (first < visits.size() && visits[first].state.rfind(c.reaction[0], 0) != 0)
            ++first;
        ASSERT_LT(first, visits.size()) << "no reaction";
        EXPECT_GE(visits[first].frames, c.atLeastFrames) << visits[first].state;
        for (size_t i = 1; i < c.reaction.size(); ++i) {
            ASSERT_LT(first + i, visits.size());
            EXPECT_EQ(visits[first + i].state, c.reaction[i]) << "straight on, never through Idle";
        }
        const Visit& after = visits[std::min(first + c.reaction.size(), visits.size() - 1)];
        EXPECT_TRUE(after.state == "Idle" || after.state == "StandUp") << after.state;
    }
}

// A knock-down that cuts a block short plays through: the block's end, reported as the model
// leaves the block, does not stand the flying enemy up.
TEST_F(EnemyReactions, AKnockDownThatCutsABlockShortPlaysThrough) {
    KEZO::EnemyAI* e = WaitingThug(100);
    Press(INPUTACTION::PUNCH);
    while (AnimState(e) != "Defend" && Now() < 3)
        run().Step();
    ASSERT_EQ(AnimState(e), "Defend");
    RunUntil(Now() + 0.1);  // well inside the block
    e->defendChance = 0;
    combat->PunchCombo[0].knockDown = true;
    combat->attackNum = -1;
    Press(INPUTACTION::PUNCH);
    bool flewStanding = false;
    std::vector<std::string> states;
    for (int frame = 0; frame < 90; ++frame) {
        run().Step();
        if (states.empty() || states.back() != AnimState(e)) states.push_back(AnimState(e));
        flewStanding |= states.size() > 1 && e->enemyState == UNITSTATE::IDLE;
    }
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[0], "Defend");
    EXPECT_EQ(states[1], "KnockDown_Up");
    EXPECT_EQ(states[2], "KnockDown_Down");
    EXPECT_FALSE(flewStanding) << "its state stayed with the knock-down";
}

// A second blocked punch while a block plays starts the block over, and the new block plays its
// whole clip: the end of the first one, which the model reports as it starts over, does not
// end the second.
TEST_F(EnemyReactions, ABlockStartedOverPlaysItsWholeClip) {
    KEZO::EnemyAI* e = WaitingThug(100);
    int blocksEntered = 0;
    const kp::Animator* model = e->animator->animator;
    kp::Animator::stateEntered().Add(this, [&](kp::Animator& a, std::string_view state) {
        if (&a == model && state == "Defend") ++blocksEntered;
    });
    Press(INPUTACTION::PUNCH);
    while (blocksEntered == 0 && Now() < 3)
        run().Step();
    ASSERT_EQ(blocksEntered, 1);
    RunUntil(Now() + 0.1);  // well inside the block
    combat->attackNum = -1;
    Press(INPUTACTION::PUNCH);
    const double until = Now() + 1;
    while (blocksEntered == 1 && Now() < until)
        run().Step();
    ASSERT_EQ(blocksEntered, 2) << "the second punch was blocked too";
    int frames = 0;
    while (e->enemyState == UNITSTATE::DEFEND && AnimState(e) == "Defend" && frames < 120) {
        run().Step();
        ++frames;
    }
    kp::Animator::stateEntered().RemoveAll(this);
    EXPECT_GE(frames, 24) << "the block clip lasts 0.45 s";
    EXPECT_LT(frames, 120) << "and then it ends";
    EXPECT_EQ(e->enemyState, UNITSTATE::IDLE);
}

// An enemy that walks up and strikes at once stands while it strikes and after: its model walks
// only while its body does. (The walk left in the animator used to play on the spot once the
// attack clip had ended.)
TEST_F(EnemyReactions, AnEnemyDoesNotWalkOnTheSpotAfterAnAttack) {
    SilentAudioPlayer();
    Floor();
    SpawnFighter({0, 0, 0});
    combat->HitableStates.clear();  // the fighter stands its ground, untouched
    KEZO::EnemyAI* e = ShippedEnemy("Thug", {-3.0f, 0, 0});
    Frames(2);
    e->attackInterval = 0;  // every approach ends in an attack straight out of the walk
    int attacksFromAWalk = 0;
    int walkingOnTheSpot = 0;
    for (int round = 0; round < 3; ++round) {
        // The fighter steps away, three units past the enemy: it walks up again.
        const float x = e->transform()->position().x + (round % 2 == 0 ? 3.0f : -3.0f);
        player->transform()->SetPosition({x, 0, 0});
        kp::Physics::SyncTransforms();
        UNITSTATE last = e->enemyState;
        for (int frame = 0; frame < 60 * 3; ++frame) {
            run().Step();
            attacksFromAWalk += e->enemyState == UNITSTATE::ATTACK && last == UNITSTATE::WALK;
            last = e->enemyState;
            const kp::Vec3 v = e->rb->velocity();
            const bool still = v.x * v.x + v.z * v.z < 0.01f;
            walkingOnTheSpot += AnimState(e) == "Walk" && still && e->enemyState != UNITSTATE::WALK;
        }
    }
    EXPECT_GE(attacksFromAWalk, 3);
    EXPECT_EQ(walkingOnTheSpot, 0);
}

// Two enemies of one kind, sent together from one spot, do not merge into one figure: they take
// the fighter between them, one on each side, and hit it from there.
TEST_F(EnemyReactions, TwoEnemiesSentAtTheFighterKeepApartOnBothSides) {
    SilentAudioPlayer();
    Floor();
    SpawnFighter({0, 0, 0});
    combat->HitableStates.clear();  // the fighter stands its ground, untouched
    KEZO::EnemyAI* a = ShippedEnemy("Thug", {-5.0f, 0, 0.3f});
    KEZO::EnemyAI* b = ShippedEnemy("Thug", {-5.0f, 0, 0.3f});
    RunUntil(Now() + 8.0);
    const float bodyWidth = 2 * a->CapsuleRadius();
    const kp::Vec3 pa = a->transform()->position();
    const kp::Vec3 pb = b->transform()->position();
    EXPECT_GT(glm::length(kp::Vec3(pa.x - pb.x, 0, pa.z - pb.z)), bodyWidth / 2);
    const float fx = player->transform()->position().x;
    EXPECT_LT((pa.x - fx) * (pb.x - fx), 0) << "one on each side: " << pa.x << " " << pb.x << " " << fx;
    EXPECT_NE(a->attackSide, b->attackSide);
    for (const KEZO::EnemyAI* e : {a, b})
        EXPECT_EQ(e->range, KEZO::RANGE::ATTACKRANGE) << "both within reach";
}

// Enemies that wait their turn at a medium distance, sent from one spot, stand apart there too.
TEST_F(EnemyReactions, WaitingEnemiesSentFromOneSpotStandApart) {
    SilentAudioPlayer();
    Floor();
    SpawnFighter({0, 0, 0});
    combat->HitableStates.clear();
    KEZO::EnemyAI* a = ShippedEnemy("Thug", {-6.0f, 0, 0});
    KEZO::EnemyAI* b = ShippedEnemy("Thug", {-6.0f, 0, 0});
    Frames(2);
    KEZO::EnemyManager::ForceEnemyTactic(KEZO::ENEMYTACTIC::KEEPMEDIUMDISTANCE);
    a->ZSpread = b->ZSpread = 0;  // the same lane, too
    RunUntil(Now() + 6.0);
    const kp::Vec3 pa = a->transform()->position();
    const kp::Vec3 pb = b->transform()->position();
    EXPECT_GT(glm::length(kp::Vec3(pa.x - pb.x, 0, pa.z - pb.z)), 2 * a->CapsuleRadius());
    for (const KEZO::EnemyAI* e : {a, b}) {
        EXPECT_GT(e->distance, 1.0f) << "waiting, not engaging";
        EXPECT_LT(e->distance, 3.5f);
    }
}

}  // namespace
}  // namespace kezo::player_test
