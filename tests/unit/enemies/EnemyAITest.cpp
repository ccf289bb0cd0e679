// The enemy mind and the registry: range classes, the engagement cap, setAgressive, switching all
// minds off and on, and the deaths on dead ground and far off the level.
#include <cmath>

#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

using KEZO::EnemyManager;

// Builds small scenes with a fighter and a few enemies, steps the simulated clock, and reads the
// enemies' public state to check how they decide and how the shared registry follows them. A check
// made straight after a call, with no frames between, covers what that call did at once.
// EnemyManager::enemyList is static and shared, so tests that build new enemies for each case call
// Restart first. Vectors of enemies keep creation order, and the expected tactics and depth
// offsets rely on it.
struct EnemyMind : EnemyFixture {};

TEST_F(EnemyMind, RangeClassesLookAtReachDepthAndDistance) {
    struct Case {
        kp::Vec3 offset;
        RANGE range;
    };
    // Reach along x and depth along z are judged apart for ATTACKRANGE: (1.4, 0.9) is 1.66 away
    // and in range, while (1.0, 1.5) is 1.80 away but too deep, so it is CLOSERANGE. Beyond that
    // the distance grows through 2.5, 3.5 and 4.61, the length of (3.5, 3.0), for CLOSERANGE,
    // MIDRANGE and FARRANGE.
    const Case cases[] = {
        {{1.0f, 0, 0.5f}, RANGE::ATTACKRANGE}, {{-1.4f, 0, -0.9f}, RANGE::ATTACKRANGE},
        {{1.0f, 0, 1.5f}, RANGE::CLOSERANGE},  {{2.5f, 0, 0}, RANGE::CLOSERANGE},
        {{-3.5f, 0, 0}, RANGE::MIDRANGE},      {{3.5f, 0, 3.0f}, RANGE::FARRANGE},
        {{6.0f, 0, 0}, RANGE::FARRANGE},
    };
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    Fighter({0, 0, 0});
    e->target = fighter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.x) + ", " + std::to_string(c.offset.z));
        fighter->transform()->SetPosition(c.offset);
        EXPECT_EQ(e->GetDistanceToTarget(), c.range);
        EXPECT_NEAR(e->distance, glm::length(c.offset), 1e-5f);
    }
    e->target = nullptr;
    EXPECT_EQ(e->GetDistanceToTarget(), RANGE::FARRANGE);
}

TEST_F(EnemyMind, AtMostMaxAttackersEngageAndADeathPromotesTheNext) {
    Floor();
    Fighter({-5.0f, 0, 0});
    kp::GameObject* arena = Make("Waves");
    std::vector<KEZO::EnemyAI*> enemies;
    for (int i = 0; i < 5; ++i) {
        KEZO::EnemyAI* e = Enemy({static_cast<float>(i), 0, 0}, "Enemy" + std::to_string(i));
        e->enableAI = true;
        e->transform()->SetParent(arena->transform(), true);
        enemies.push_back(e);
    }
    auto* waves = arena->AddComponent<KEZO::EnemyWaveSystem>();
    waves->MaxAttackers = 3;
    Frames(1);
    const float started = Now();
    ASSERT_EQ(EnemyManager::enemyList.size(), 5u);
    RunUntil(started + 0.15);
    const auto tactics = [&] {
        std::vector<ENEMYTACTIC> out;
        for (auto* e : enemies)
            out.push_back(e->enemyTactic);
        return out;
    };
    using T = ENEMYTACTIC;
    // With five enemies and MaxAttackers 3, the first three in creation order engage and 5 - 3 = 2
    // are told to wait.
    EXPECT_EQ(tactics(), (std::vector<T>{T::ENGAGE, T::ENGAGE, T::ENGAGE, T::KEEPMEDIUMDISTANCE,
                                         T::KEEPMEDIUMDISTANCE}));

    // The engaged walk in; the waiting hold between 2.0 and 3.0 from the fighter.
    RunFor(5.0);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const float d = glm::length(enemies[i]->transform()->position() - fighter->transform()->position());
        if (i < 3) {
            EXPECT_LT(d, 2.0f);
            EXPECT_GT(enemies[i]->lastAttackTime, 0.0f);  // it reached attack range
        } else {
            EXPECT_GT(d, 2.0f);
            EXPECT_LT(d, 3.1f);
            EXPECT_EQ(enemies[i]->lastAttackTime, 0.0f);
        }
    }

    // No frame runs between the kill and the checks, so the death must leave the registry and
    // promote a waiting enemy inside this call. The tactics still include the dead enemies[0],
    // which keeps ENGAGE: four ENGAGE entries are one dead and three living, so the cap of 3
    // holds.
    enemies[0]->GetComponent<KEZO::HealthSystem>()->SubstractHealth(1000);
    EXPECT_EQ(EnemyManager::enemyList.size(), 4u);
    EXPECT_EQ(tactics(), (std::vector<T>{T::ENGAGE, T::ENGAGE, T::ENGAGE, T::ENGAGE, T::KEEPMEDIUMDISTANCE}));
}

TEST_F(EnemyMind, AHitWaitingEnemyEngagesAndTheFirstOtherWaits) {
    Floor();
    Fighter({-1.0f, 0, 0});
    std::vector<KEZO::EnemyAI*> enemies;
    for (int i = 0; i < 3; ++i)
        enemies.push_back(Enemy({static_cast<float>(i), 0, 0}));
    Frames(2);
    EnemyManager::ForceEnemyTactic(ENEMYTACTIC::KEEPMEDIUMDISTANCE);
    enemies[0]->SetEnemyTactic(ENEMYTACTIC::ENGAGE);
    using T = ENEMYTACTIC;
    struct Step {
        size_t hit;
        std::vector<T> after;
    };
    // The steps build on each other, starting from enemy 0 engaged and the others waiting. Hitting
    // 2 sends 0, the first other in the list, back to waiting. Hitting 1 then picks 0 again, which
    // already waits, so 2 stays engaged and two enemies attack.
    const Step steps[] = {
        {2, {T::KEEPMEDIUMDISTANCE, T::KEEPMEDIUMDISTANCE, T::ENGAGE}},
        {1, {T::KEEPMEDIUMDISTANCE, T::ENGAGE, T::ENGAGE}},
        {1, {T::KEEPMEDIUMDISTANCE, T::ENGAGE, T::ENGAGE}},  // already engaged: no swap
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.hit);
        enemies[s.hit]->enemyState = UNITSTATE::IDLE;
        DamageObject d = Attack(fighter);
        enemies[s.hit]->Hit(d);
        std::vector<T> now;
        for (auto* e : enemies)
            now.push_back(e->enemyTactic);
        EXPECT_EQ(now, s.after);
    }
}

TEST_F(EnemyMind, MindsSwitchOffAndOnTogetherAndTheRegistryEmptiesWhenThePlayerHasDied) {
    Floor();
    Fighter({-6.0f, 0, 0});
    std::vector<KEZO::EnemyAI*> enemies;
    for (int i = 0; i < 3; ++i) {
        enemies.push_back(Enemy({static_cast<float>(i), 0, 0}));
        enemies.back()->enableAI = true;
    }
    RunFor(0.5);
    const auto minds = [&] {
        int on = 0;
        for (auto* e : enemies)
            on += e->enableAI;
        return on;
    };
    EXPECT_EQ(enemies[0]->enemyState, UNITSTATE::WALK);
    EnemyManager::DisableAllEnemyAIs();
    EXPECT_EQ(minds(), 0);
    Frames(2);
    for (auto* e : enemies)
        EXPECT_EQ(e->enemyState, UNITSTATE::IDLE);
    EnemyManager::EnableAllEnemyAIs();
    EXPECT_EQ(minds(), 3);
    RunFor(0.2);
    EXPECT_EQ(enemies[0]->enemyState, UNITSTATE::WALK);
    // The registry empties at once, but the enemies stay active in the scene: leaving the list is
    // not a death.
    EnemyManager::PlayerHasDied();
    EXPECT_EQ(minds(), 0);
    EXPECT_TRUE(EnemyManager::enemyList.empty());
    Frames(2);
    for (auto* e : enemies)
        EXPECT_TRUE(e->gameObject()->activeInHierarchy());
}

TEST_F(EnemyMind, UnitsDieOnDeadGroundAndFarOffTheLevel) {
    int announced = 0;
    // The address of key identifies the subscription. The handler captures announced by reference
    // and the event is static, so it is removed under the same key before this test returns.
    const int key = 0;
    KEZO::EnemyActions::OnUnitDestroy.Add(&key, [&](kp::GameObject*) { ++announced; });

    // Dead ground: the level controller names the layer.
    auto* level = Make("Level")->AddComponent<KEZO::GameManager>();
    level->DeadGround_Layer = kp::Layers::GetMask({"DeadGround"});
    // The box is centred at y -0.5 and 1 high, so its top is at y 0, right under the enemy, while
    // the fighter at x -6 stands clear of its span from -2 to 2.
    kp::GameObject* pit = Make("Pit", {0, -0.5f, 0}, kp::Layers::DeadGround);
    pit->AddComponent<kp::BoxCollider>()->size = {4, 1, 4};
    Fighter({-6.0f, 0, 0});
    KEZO::EnemyAI* onPit = Enemy({0, 0, 0});
    onPit->enableAI = true;
    // Thrown far off the level: falling 3000 units away from the fighter.
    KEZO::EnemyAI* lost = Enemy({-6.0f + 3001.0f, 5.0f, 0});
    lost->enableAI = true;
    RunFor(0.3);
    for (KEZO::EnemyAI* e : {onPit, lost}) {
        EXPECT_TRUE(e->isDead);
        EXPECT_EQ(e->enemyState, UNITSTATE::DEATH);  // the dead stay dead while their minds are off
        EXPECT_EQ(e->gameObject()->layer(), kp::Layers::Default);
    }
    EXPECT_EQ(Hp(onPit), 0);
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(EnemyManager::enemyList.empty());
    KEZO::EnemyActions::OnUnitDestroy.Remove(&key);
    // The dead blink out and are removed.
    const kp::Ref<kp::GameObject> body(onPit->gameObject());
    RunFor(2.5);
    EXPECT_FALSE(body);
}

TEST_F(EnemyMind, EnemiesStartingTogetherFanOutInDepth) {
    struct Case {
        int count;
        std::vector<float> spread;
    };
    // Offsets go up in steps of 1.2 centred on 0. The fifth of five would get -2.4 + 4 * 1.2 = 2.4
    // but is expected at 1.3, so the +z side is limited while -2.4 is let through.
    const Case cases[] = {{3, {-1.2f, 0, 1.2f}}, {5, {-2.4f, -1.2f, 0, 1.2f, 1.3f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Restart();
        Floor();
        std::vector<KEZO::EnemyAI*> enemies;
        for (int i = 0; i < c.count; ++i)
            enemies.push_back(Enemy({static_cast<float>(i), 0, 0}));
        RunFor(0.15);
        for (size_t i = 0; i < enemies.size(); ++i)
            EXPECT_NEAR(enemies[i]->ZSpread, c.spread[i], 1e-4f) << i;
    }
}

TEST_F(EnemyMind, ThePickupGameReplacesTheRandomKnockDownTuning) {
    for (bool pickupGame : {false, true}) {
        SCOPED_TRACE(pickupGame);
        Restart();
        // The level exists before the enemy starts, so the enemy can take its tuning from it. The
        // level's values are set in both passes, and isPickupGame alone decides whether they
        // apply.
        auto* level = Make("Level")->AddComponent<KEZO::GameManager>();
        level->isPickupGame = pickupGame;
        level->KnockDown_Hit_Enemy = 1;
        level->KnockDown_UP_Enemy = 6.5f;
        level->KnockDown_Force_Enemy = 2.5f;
        KEZO::EnemyAI* e = Enemy({0, 0, 0});
        e->randomizeValues = true;
        Frames(1);
        EXPECT_EQ(e->knockdownHitCount, pickupGame ? 1 : 3);
        if (pickupGame) {
            EXPECT_FLOAT_EQ(e->KnockdownUpForce, 6.5f);
            EXPECT_FLOAT_EQ(e->KnockbackForce, 2.5f);
        } else {
            EXPECT_NE(e->KnockdownUpForce, 5.0f);  // randomised
        }
    }
}

}  // namespace
}  // namespace kezo::enemy_test
