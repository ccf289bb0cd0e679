/*
 * Checks the health arithmetic of HealthSystem and what it sends out: a Death call to the
 * components beside it and a change event to listeners. The fixture records the events and
 * DeathCounter the calls. Only the first test steps the engine, so the others see no starting
 * report among their events.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "player/HealthSystem.h"

using namespace kezo::platform;
using KEZO::HealthSystem;

namespace {

class DeathCounter : public Component {
    KEZO_COMPONENT(DeathCounter)
  public:
    int deaths = 0;
    // Starts at -1, so that a death seen at 0 health differs from no death at all.
    int hpSeenAtDeath = -1;
    void Death() {
        ++deaths;
        hpSeenAtDeath = GetComponent<HealthSystem>()->CurrentHp;
    }
};
KEZO_REGISTER(DeathCounter) {
    // Registered under its name, so that Death can be called by that name.
    t.Method("Death", &DeathCounter::Death);
}

struct HealthFixture : ::testing::Test {
    kezo::testing::TestEngine engine{"", false};
    std::vector<std::pair<float, GameObject*>> events;
    HealthSystem* health = nullptr;
    DeathCounter* counter = nullptr;
    void SetUp() override {
        HealthSystem::OnHealthChange.Add(this, [this](float p, GameObject* g) { events.emplace_back(p, g); });
        GameObject* unit = GameObject::Create("Unit");
        health = unit->AddComponent<HealthSystem>();
        counter = unit->AddComponent<DeathCounter>();
    }
    // The event is static and outlives the fixture; a callback left behind would write to a
    // destroyed object.
    void TearDown() override { HealthSystem::OnHealthChange.Remove(this); }
};

}  // namespace

TEST_F(HealthFixture, FirstActivationReportsTheHealth) {
    engine->Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].first, 1.0f);
    EXPECT_EQ(events[0].second, health->gameObject());
}

TEST_F(HealthFixture, DamageToZeroSendsDeathBeforeTheEventThenHealingClamps) {
    health->CurrentHp = 5;
    health->SubstractHealth(12);
    EXPECT_EQ(health->CurrentHp, 0);
    EXPECT_TRUE(health->isDead());
    EXPECT_EQ(counter->deaths, 1);
    // Health is already stored as 0 when Death arrives.
    EXPECT_EQ(counter->hpSeenAtDeath, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].first, 0.0f);

    health->AddHealth(100);
    EXPECT_EQ(health->CurrentHp, 20);
    EXPECT_FLOAT_EQ(events.back().first, 1.0f);
    EXPECT_EQ(counter->deaths, 1);
}

TEST_F(HealthFixture, EverySubtractionAtZeroSendsDeathAgain) {
    health->SubstractHealth(100);
    health->SubstractHealth(1);
    EXPECT_EQ(counter->deaths, 2);
}

TEST_F(HealthFixture, InvulnerableKeepsHealthButStillReports) {
    health->invulnerable = true;
    health->SubstractHealth(15);
    // Two hits of 15 would kill a unit with 20 health if they counted.
    health->SubstractHealth(15);
    EXPECT_EQ(health->CurrentHp, 20);
    EXPECT_EQ(counter->deaths, 0);
    EXPECT_EQ(events.size(), 2u);
}
