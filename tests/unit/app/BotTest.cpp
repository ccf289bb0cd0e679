// The bot plays through key presses only: it walks into an enemy's lane and beats it, and it taps
// to restart on the game-over screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/Bot.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyManager.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Layers.h"
#include "platform/core/Resources.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "player/HealthSystem.h"
#include "player/InputManager.h"
#include "unit/level/LevelBootFixture.h"

namespace kezo::level_test {
namespace {

struct BotPlay : ::testing::Test {
    std::unique_ptr<kezo::testing::TestEngine> engine;
    kp::InputSystem* input = nullptr;
    std::vector<kp::InputEvent> applied;  // every input event the game saw

    void SetUp() override {
        kp::Log::SetEcho(false);
        KEZO::EnemyManager::enemyList.clear();
        KEZO::EnemyManager::activeEnemies.clear();
        KEZO::InputManager::desktopKeyboardAndJoypad = true;  // a desktop run polls the keyboard
        engine = std::make_unique<kezo::testing::TestEngine>("", false);
        kp::Engine& e = *engine->engine;
        input = kp::InputSystem::Install(e);
        kp::PhysicsSystem::Install(e);
        kp::AnimationSystem::Install(e);
        KEZO::FighterBot::Install(e, KEZO::FighterBotDef{});
        kp::GameObject::Create("InputManager")->AddComponent<KEZO::InputManager>();
    }
    void TearDown() override {
        engine.reset();
        KEZO::EnemyManager::enemyList.clear();
        KEZO::EnemyManager::activeEnemies.clear();
        KEZO::InputManager::desktopKeyboardAndJoypad = false;
        kp::Log::SetEcho(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->engine->Step();
            applied.insert(applied.end(), input->frameEvents().begin(), input->frameEvents().end());
        }
    }
    // Open ground 40 long and 10 deep, its top at y = 0.
    static void Floor() {
        kp::GameObject* floor = kp::GameObject::Create("Floor");
        floor->SetLayer(kp::Layers::Environment);
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<kp::BoxCollider>()->size = {40, 1, 10};
    }
    static kp::GameObject* Spawn(const std::string& name, kp::Vec3 at) {
        kp::GameObject* source = kp::Resources::LoadTemplate(name);
        return source ? kp::Instantiate(source, at, kp::IdentityQuat()) : nullptr;
    }
    bool Pressed(kp::KeyCode key) const {
        return std::any_of(applied.begin(), applied.end(),
                           [key](const kp::InputEvent& e) { return e.key == key && e.down; });
    }
};

TEST_F(BotPlay, WalksIntoTheEnemysLaneAndBeatsItWithKeysAlone) {
    Floor();
    ASSERT_NE(Spawn("Player/Fighter1", {0, 0, 0}), nullptr);
    kp::GameObject* thug = Spawn("Enemies/Thug", {-4, 0, 1.2f});
    ASSERT_NE(thug, nullptr);
    thug->GetComponent<KEZO::EnemyAI>()->enableAI = false;  // a sparring partner that stands still
    auto* health = thug->GetComponent<KEZO::HealthSystem>();
    const int full = health->CurrentHp;

    Frames(60 * 8);
    EXPECT_LT(health->CurrentHp, full);
    ASSERT_FALSE(applied.empty());
    const KEZO::InputManager keys;
    for (const kp::InputEvent& e : applied) {
        ASSERT_EQ(e.kind, kp::InputEventKind::Key);
        EXPECT_TRUE(e.key == keys.Left || e.key == keys.Right || e.key == keys.Up || e.key == keys.Down ||
                    e.key == keys.PunchKey || e.key == keys.KickKey || e.key == keys.DefendKey ||
                    e.key == keys.JumpKey || e.key == keys.PK_PickupKey)
            << "key " << static_cast<int>(e.key);
    }
    EXPECT_TRUE(Pressed(keys.Right));  // the enemy is toward world -x, screen-right
    EXPECT_TRUE(Pressed(keys.Down));   // and nearer the camera: the lane is lined up
    EXPECT_TRUE(Pressed(keys.PunchKey) || Pressed(keys.KickKey));
}

// What held Level_Dock for good: a crate between the fighter and an enemy in its lane. An enemy
// stops at a wall, and the spot the bot strikes from lies inside the crate, so neither comes on
// until the bot breaks the crate.
TEST_F(BotPlay, BreaksACrateThatBlocksTheWayToAnEnemy) {
    Floor();
    kp::Ref<kp::GameObject> crate(Spawn("Props/Crate", {0, 0, 0}));
    ASSERT_TRUE(crate);
    ASSERT_NE(Spawn("Player/Fighter1", {1.6f, 0, 0.25f}), nullptr);
    kp::GameObject* thug = Spawn("Enemies/Thug", {-1.0f, 0, -0.25f});
    ASSERT_NE(thug, nullptr);
    thug->GetComponent<KEZO::EnemyAI>()->enableAI = false;
    kp::Ref<KEZO::HealthSystem> health(thug->GetComponent<KEZO::HealthSystem>());
    const int full = health->CurrentHp;

    Frames(60 * 15);
    EXPECT_FALSE(crate) << "the crate in the way still stands";
    EXPECT_TRUE(!health || health->CurrentHp < full) << "the enemy behind it was never reached";
}

// What held Level_Rooftop (job 0 level 8, job 1 level 6 with seed 1): a skylight pit with a strip
// of roof in front of it. An enemy that engages stands at the pit's edge, where its look ahead
// finds the pit, and holds still; the spot in its lane lies at the edge, which the bot keeps away
// from, so both waited for good. The next lane, on the strip, is firm ground and in reach.
TEST_F(BotPlay, ReachesAnEnemyThatHoldsStillAtAPitsEdgeFromTheNextLane) {
    auto roof = [](const char* name, kp::Vec3 centre, kp::Vec3 size) {
        kp::GameObject* g = kp::GameObject::Create(name);
        g->SetLayer(kp::Layers::Environment);
        g->transform()->SetPosition(centre);
        g->AddComponent<kp::BoxCollider>()->size = size;
    };
    // The pit: x from -5 to 0, z from -3.7 to -0.8; the strip in front of it up to z 3.
    roof("RoofWest", {5, -0.5f, -0.35f}, {10, 1, 6.7f});
    roof("RoofEast", {-10, -0.5f, -0.35f}, {10, 1, 6.7f});
    roof("PitFront", {-2.5f, -0.5f, 1.1f}, {5, 1, 3.8f});
    ASSERT_NE(Spawn("Player/Fighter1", {0.4f, 0, -0.47f}), nullptr);
    kp::GameObject* striker = Spawn("Enemies/Striker", {-5.1f, 0, -0.81f});
    ASSERT_NE(striker, nullptr);
    striker->GetComponent<KEZO::EnemyAI>()->enableAI = false;  // holds still, as at the pit's edge
    kp::Ref<KEZO::HealthSystem> health(striker->GetComponent<KEZO::HealthSystem>());
    const int full = health->CurrentHp;

    Frames(60 * 12);
    EXPECT_TRUE(!health || health->CurrentHp < full) << "the enemy at the pit's edge was never reached";
}

// What held Level_Dock between waves: with the way on open, a crate nearby that the bot cannot get
// at (there, wedged by the back wall behind another crate) kept it walking on the spot by it for
// good, facing away from the exit. Here the crate stands in a pen behind the fighter.
TEST_F(BotPlay, GivesUpACrateItCannotGetAtAndWalksOn) {
    auto box = [](const char* name, kp::Vec3 centre, kp::Vec3 size) {
        kp::GameObject* g = kp::GameObject::Create(name);
        g->SetLayer(kp::Layers::Environment);
        g->transform()->SetPosition(centre);
        g->AddComponent<kp::BoxCollider>()->size = size;
    };
    box("Floor", {-20, -0.5f, 0}, {80, 1, 10});
    box("PenFront", {1.0f, 1, 0}, {0.2f, 2, 4.4f});
    box("PenBack", {5.0f, 1, 0}, {0.2f, 2, 4.4f});
    box("PenNear", {3.0f, 1, 2.1f}, {4.2f, 2, 0.2f});
    box("PenFar", {3.0f, 1, -2.1f}, {4.2f, 2, 0.2f});
    kp::Ref<kp::GameObject> crate(Spawn("Props/Crate", {3.0f, 0, 0}));
    ASSERT_TRUE(crate);
    kp::GameObject* fighter = Spawn("Player/Fighter1", {-0.5f, 0, 0});
    ASSERT_NE(fighter, nullptr);

    Frames(60 * 15);
    EXPECT_TRUE(crate) << "the crate in the pen was reached after all: the fixture shows nothing";
    EXPECT_LT(fighter->transform()->position().x, -4.0f) << "the bot never walked on";
    EXPECT_EQ(engine->engine->GetSystem<KEZO::FighterBot>()->goal(), KEZO::FighterBot::Goal::Advance);
}

// An enemy standing with its back to a wall, the fighter squeezed in between, a hair nearer the
// wall and a lane over; the enemy holds still. The spot the bot struck from lay between the two,
// inside the wall, so the bot pushed at the wall for good; the spot on the open side reaches it.
struct WallCase {
    const char* what;
    kp::Vec3 wallAt, wallSize;
    int layer;
    kp::Vec3 enemyAt, fighterAt;
};

void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.what;
}

class BotByAWall : public BotPlay, public ::testing::WithParamInterface<WallCase> {};

TEST_P(BotByAWall, StrikesTheEnemyFromItsOpenSide) {
    const WallCase& c = GetParam();
    kp::GameObject* floor = kp::GameObject::Create("Floor");
    floor->SetLayer(kp::Layers::Environment);
    floor->transform()->SetPosition({-6, -0.5f, 0});
    floor->AddComponent<kp::BoxCollider>()->size = {30, 1, 10};
    kp::GameObject* waves = kp::GameObject::Create("EnemyWaveSystem");
    kp::GameObject* thug = Spawn("Enemies/Thug", c.enemyAt);
    ASSERT_NE(thug, nullptr);
    thug->transform()->SetParent(waves->transform());
    thug->GetComponent<KEZO::EnemyAI>()->enableAI = false;  // holds still, as it did there
    kp::GameObject* wall = kp::GameObject::Create(c.what);  // "Untagged": a barrier is the wave's gate
    wall->SetLayer(c.layer);
    wall->transform()->SetPosition(c.wallAt);
    wall->AddComponent<kp::BoxCollider>()->size = c.wallSize;
    if (c.layer == kp::Layers::Default) wall->transform()->SetParent(waves->transform());
    waves->AddComponent<KEZO::EnemyWaveSystem>();
    ASSERT_NE(Spawn("Player/Fighter1", c.fighterAt), nullptr);
    kp::Ref<KEZO::HealthSystem> health(thug->GetComponent<KEZO::HealthSystem>());
    const int full = health->CurrentHp;

    Frames(2);
    ASSERT_EQ(KEZO::EnemyWaveSystem::instance->currentWave, 0) << "no wave holds the thug";
    ASSERT_TRUE(thug->activeInHierarchy());
    Frames(60 * 10);
    EXPECT_TRUE(!health || health->CurrentHp < full) << "the enemy by the " << c.what << " was never reached";
}

INSTANTIATE_TEST_SUITE_P(
    BotPlay, BotByAWall,
    ::testing::Values(
        // Level_Street, job 0 level 13 seed 3: the wave's closed barrier, past the enemy along -x.
        WallCase{"Barrier",
                 {-18, 4, -0.8f},
                 {0.6f, 8, 7.5f},
                 kp::Layers::Default,
                 {-17.32f, 0, 2.82f},
                 {-17.4f, 0, 2.29f}},
        // Level_Dock, job 0 level 15 seed 9: the west wall at the level's start, past it along +x.
        WallCase{"Wall_West",
                 {6, 2, 0},
                 {0.4f, 4, 16},
                 kp::Layers::Environment,
                 {5.28f, 0, 1.72f},
                 {5.47f, 0, 0.73f}}),
    [](const ::testing::TestParamInfo<WallCase>& info) { return std::string(info.param.what); });

// What held Level_Rooftop_PG (job 1 level 30, seed 10): a Brawler thrown onto a crate by the front
// wall walked on the spot up there, and the bot waited on the floor for it to come down, the
// ground beside the enemy's feet being no ground at its height. The crate under it goes.
TEST_F(BotPlay, BreaksTheCrateAnEnemyStandsOnWhenItDoesNotComeDown) {
    Floor();
    kp::Ref<kp::GameObject> crate(Spawn("Props/Crate", {0, 0, 0}));
    ASSERT_TRUE(crate);
    kp::GameObject* thug = Spawn("Enemies/Thug", {0, 1.05f, 0});
    ASSERT_NE(thug, nullptr);
    thug->GetComponent<KEZO::EnemyAI>()->enableAI = false;  // stays up there, as it did there
    ASSERT_NE(Spawn("Player/Fighter1", {-5, 0, 0}), nullptr);
    kp::Ref<KEZO::HealthSystem> health(thug->GetComponent<KEZO::HealthSystem>());
    const int full = health->CurrentHp;

    Frames(30);
    ASSERT_GT(thug->transform()->position().y, 0.9f) << "the thug is not up on the crate";
    Frames(60 * 10);
    EXPECT_FALSE(crate) << "the crate under the enemy still stands";
    EXPECT_TRUE(!health || health->CurrentHp < full) << "the enemy on the crate was never reached";
}

TEST_F(BotPlay, TapsToRestartOnceTheFighterIsGone) {
    kp::GameObject* level = kp::GameObject::Create("GameManager");
    level->AddComponent<KEZO::GameManager>()->isGameover = true;
    Frames(150);
    const KEZO::InputManager keys;
    const auto presses = std::count_if(applied.begin(), applied.end(), [&](const kp::InputEvent& e) {
        return e.key == keys.PunchKey && e.down;
    });
    EXPECT_GE(presses, 2);  // one tap a second
    EXPECT_LE(presses, 3);
}

}  // namespace
}  // namespace kezo::level_test
