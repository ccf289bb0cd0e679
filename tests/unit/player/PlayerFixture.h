#pragma once
// A tiny arena for the fighter's tests, built in code: a floor, the shipped fighter template
// (humanoid model, fighter controller, attack records), and enemy-shaped damage receivers that
// record the hits they take. Runs headless on the source tree's assets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DamageRecorder.h"
#include "TestSupport.h"
#include "audio/AudioPlayer.h"
#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "data/UnitState.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "player/HealthSystem.h"
#include "player/InputManager.h"
#include "player/PlayerCombat.h"
#include "player/PlayerMovement.h"
#include "player/UnitAnimator.h"

namespace kezo::player_test {

namespace kp = kezo::platform;
using KEZO::DamageObject;
using KEZO::DIRECTION;
using KEZO::INPUTACTION;
using KEZO::UNITSTATE;

// An enemy as the fighter's attacks see it: a damage receiver that keeps the damage and trigger
// of each hit it takes...
using PlayerTestEnemy = kezo::testing::DamageRecorder;
// ...beside the enemy body whose state the fighter reads (standing or lying).
class PlayerTestEnemyBody : public KEZO::EnemyActions {
    KEZO_COMPONENT(PlayerTestEnemyBody)
};

// The stick held in one direction: raises the hub's movement event every frame, as the hub does.
class PlayerTestStick : public kp::Component {
    KEZO_COMPONENT(PlayerTestStick)
  public:
    kp::Vec2 dir{0, 0};
    void Update() override { KEZO::InputManager::InputEvent(dir); }
};

struct PlayerFixture : ::testing::Test {
    std::unique_ptr<kezo::testing::TestEngine> engine;
    kp::GameObject* player = nullptr;
    KEZO::PlayerCombat* combat = nullptr;
    KEZO::PlayerMovement* movement = nullptr;
    KEZO::UnitState* state = nullptr;
    KEZO::HealthSystem* health = nullptr;
    PlayerTestStick* stick = nullptr;

    void SetUp() override {
        kp::Log::SetEcho(false);
        KEZO::EnemyManager::enemyList.clear();
        KEZO::EnemyManager::activeEnemies.clear();
        KEZO::InputManager::defendKeyDown = false;
        KEZO::InputManager::desktopKeyboardAndJoypad = false;
        engine = std::make_unique<kezo::testing::TestEngine>("", false);
        stick = Make("Stick")->AddComponent<PlayerTestStick>();
    }
    void TearDown() override {
        engine.reset();
        KEZO::EnemyManager::enemyList.clear();
        KEZO::EnemyManager::activeEnemies.clear();
        KEZO::InputManager::defendKeyDown = false;
        kp::Log::SetEcho(true);
    }

    // A fresh arena, for tables of cases that each need their own.
    void Restart() {
        TearDown();
        SetUp();
    }
    kp::Engine& run() { return *engine->engine; }
    void Frames(int n) { run().RunFrames(n); }
    // Runs frames until scaled game time reaches `t` seconds.
    void RunUntil(double t) {
        while (kp::Time::timeAsDouble() + 1e-6 < t)
            run().Step();
    }
    float Now() const { return kp::Time::time(); }

    static kp::GameObject* Make(const std::string& name, kp::Vec3 position = kp::Vec3(0), int layer = 0) {
        kp::GameObject* g = kp::GameObject::Create(name);
        g->SetLayer(layer);
        g->transform()->SetPosition(position);
        return g;
    }
    // A static box on "Environment" whose top is at y = 0, spanning x in [-20, 20].
    static kp::GameObject* Floor() {
        kp::GameObject* g = Make("Floor", {0, -0.5f, 0}, kp::Layers::Environment);
        g->AddComponent<kp::BoxCollider>()->size = {40, 1, 10};
        return g;
    }
    // A wall box on "Environment" centred at x, 1 wide, 3 high.
    static kp::GameObject* Wall(float x) {
        kp::GameObject* g = Make("Wall", {x, 1.5f, 0}, kp::Layers::Environment);
        g->AddComponent<kp::BoxCollider>()->size = {1, 3, 10};
        return g;
    }

    // The shipped fighter at `position`, facing Right; a frame runs so that it has started.
    void SpawnFighter(kp::Vec3 position = kp::Vec3(0), const std::string& name = "Player/Fighter1") {
        kp::GameObject* source = kp::Resources::LoadTemplate(name);
        ASSERT_NE(source, nullptr);
        player = kp::Instantiate(source, position, kp::IdentityQuat());
        combat = player->GetComponent<KEZO::PlayerCombat>();
        movement = player->GetComponent<KEZO::PlayerMovement>();
        state = player->GetComponent<KEZO::UnitState>();
        health = player->GetComponent<KEZO::HealthSystem>();
        Frames(2);
    }
    UNITSTATE State() const { return state->currentState; }

    // An enemy-shaped receiver standing at `position`, registered as an active enemy.
    PlayerTestEnemy* Enemy(kp::Vec3 position, UNITSTATE enemyState = UNITSTATE::IDLE) {
        kp::GameObject* g = Make("Enemy", position, kp::Layers::Enemy);
        g->SetTag("Enemy");
        auto* capsule = g->AddComponent<kp::CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        auto* e = g->AddComponent<PlayerTestEnemy>();
        g->AddComponent<PlayerTestEnemyBody>()->enemyState = enemyState;
        KEZO::EnemyManager::enemyList.emplace_back(g);
        KEZO::EnemyManager::getActiveEnemies();
        kp::Physics::SyncTransforms();
        return e;
    }
    // An attacker object at `position` and an attack record of `damage` points by it.
    DamageObject Attack(kp::Vec3 position, int damage = 1) {
        kp::GameObject* attacker = Make("Attacker", position);
        return DamageObject(damage, attacker);
    }
    // The level's sound library without effects: every effect asked for is logged by name.
    static void SilentAudioPlayer() { Make("AudioPlayer")->AddComponent<KEZO::AudioPlayer>(); }
    static std::string NoSound(const std::string& name) { return "no sfx found with name: " + name; }

    void Press(INPUTACTION action) { KEZO::InputManager::CombatInputEvent(action); }
};

}  // namespace kezo::player_test
