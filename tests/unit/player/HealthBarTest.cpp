/*
 * Checks whose health a HealthBar shows and when it hides, using a bar and tagged units built by
 * hand. Each test makes the bar, then its units, and steps the engine once before any damage.
 * Later health changes reach the slider without another step, so further stepping just lets time
 * pass or starts new units. Units begin with 20 health, so one point moves the slider by 0.05.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "player/HealthBar.h"
#include "player/HealthSystem.h"
#include "world/FindPlayers.h"

using namespace kezo::platform;
using KEZO::HealthBar;
using KEZO::HealthSystem;

namespace {

struct HealthBarFixture : ::testing::Test {
    kezo::testing::TestEngine engine{"", false};
    HealthBar* bar = nullptr;
    Slider* slider = nullptr;
    Text* name = nullptr;

    // The echo switch is shared by the whole process, so TearDown has to turn it back on for other
    // tests.
    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }

    // Builds the bar with its slider and label as child objects and fills in its fields by hand
    // before the first step. A second call points bar, slider and name at the new objects and
    // leaves the old ones in the scene.
    void MakeBar(bool isPlayer) {
        GameObject* hud = GameObject::Create("Bar");
        GameObject* sliderObject = GameObject::Create("HpSlider");
        sliderObject->transform()->SetParent(hud->transform(), false);
        slider = sliderObject->AddComponent<Slider>();
        GameObject* label = GameObject::Create("Name");
        label->transform()->SetParent(hud->transform(), false);
        name = label->AddComponent<Text>();
        bar = hud->AddComponent<HealthBar>();
        bar->isPlayer = isPlayer;
        bar->HpSlider = slider;
        bar->nameField = name;
    }
    static HealthSystem* MakeUnit(const std::string& tag) {
        GameObject* unit = GameObject::Create(tag);
        unit->SetTag(tag);
        return unit->AddComponent<HealthSystem>();
    }
    // Reads the slider's object, not the bar's own.
    bool shown() const { return slider->gameObject()->activeSelf(); }
};

TEST_F(HealthBarFixture, OnlyThePlayersBarShowsAtStart) {
    for (bool isPlayer : {true, false}) {
        MakeBar(isPlayer);
        engine->Step();
        EXPECT_EQ(shown(), isPlayer);
    }
}

TEST_F(HealthBarFixture, PlayerBarFollowsOnlyThePlayer) {
    MakeBar(true);
    HealthSystem* player = MakeUnit("Player");
    HealthSystem* enemy = MakeUnit("Enemy");
    engine->Step();
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    player->SubstractHealth(5);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    // Had the bar followed the enemy, it would show 5 / 20 = 0.25.
    enemy->SubstractHealth(15);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
}

TEST_F(HealthBarFixture, EnemyBarFollowsTheLastEnemyChangedAndHidesTwoSecondsAfterAKill) {
    MakeBar(false);
    HealthSystem* first = MakeUnit("Enemy");
    HealthSystem* second = MakeUnit("Enemy");
    HealthSystem* player = MakeUnit("Player");
    engine->Step();
    first->SubstractHealth(5);
    second->SubstractHealth(10);
    player->SubstractHealth(2);
    EXPECT_TRUE(shown());
    // The second enemy's 10 / 20. The first would give 0.75 and the player, changed last, 0.9.
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);

    name->text = "Thug";
    second->SubstractHealth(100);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    // The two waits end at 1.9 s and 2.1 s, either side of the two-second delay.
    engine->RunFor(1.9f);
    EXPECT_TRUE(shown());
    engine->RunFor(0.2f);
    EXPECT_FALSE(shown());
    EXPECT_EQ(name->text, "");

    // The first enemy still had 15, so this leaves 14 / 20 = 0.7 and brings the hidden bar back.
    first->SubstractHealth(1);
    EXPECT_TRUE(shown());
    EXPECT_FLOAT_EQ(slider->value(), 0.7f);
}

TEST_F(HealthBarFixture, EnemyBarStaysHiddenAtLevelStartAndWithEachWaveUntilAnEnemyIsHit) {
    MakeBar(false);
    HealthSystem* first = MakeUnit("Enemy");
    engine->Step();  // the level's first enemies announce their full health
    EXPECT_FALSE(shown());
    first->SubstractHealth(20);  // the wave is cleared
    // Waits out the delay after the kill, so that the next wave meets a hidden bar.
    engine->RunFor(2.1f);
    ASSERT_FALSE(shown());
    HealthSystem* next = MakeUnit("Enemy");  // the next wave enters
    engine->Step();
    EXPECT_FALSE(shown()) << "a full bar of an enemy nobody has hit";
    next->SubstractHealth(4);
    EXPECT_TRUE(shown());
    EXPECT_FLOAT_EQ(slider->value(), 0.8f);
}

TEST_F(HealthBarFixture, PlayerBarFollowsTheFighterThroughItsReviveGrace) {
    MakeBar(true);
    HealthSystem* fighter = MakeUnit("Player");
    engine->Step();
    fighter->SubstractHealth(20);
    fighter->gameObject()->SetTag("Untagged");  // a revive's grace: the enemies cannot find it
    KEZO::SetGraceFighter(fighter->gameObject());
    fighter->AddHealth(15);
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    // Also clears state that is not part of the fixture and would otherwise outlast this test.
    KEZO::SetGraceFighter(nullptr);
    fighter->AddHealth(5);
    // The fighter is back at 20, so a bar still following it would show 1.0.
    EXPECT_FLOAT_EQ(slider->value(), 0.75f) << "an untagged unit out of its grace is no player";
}

TEST_F(HealthBarFixture, ADisabledBarStopsListening) {
    MakeBar(true);
    HealthSystem* player = MakeUnit("Player");
    engine->Step();
    bar->SetEnabled(false);
    player->SubstractHealth(10);
    // Still the value from the first step; a listening bar would show 0.5.
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

}  // namespace
