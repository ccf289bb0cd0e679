#pragma once
// A small arena for the enemies' tests, built in code on the source tree's assets: a floor, a
// fighter stand-in that records the hits it takes, and enemies of the plain kind the templates
// build (body, capsule, health, mind, model child with its bridge, shadow child). The model has
// no animator, so the tests drive every step themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DamageRecorder.h"
#include "TestSupport.h"
#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "data/UnitState.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "player/HealthSystem.h"
#include "player/UnitAnimator.h"

namespace kezo::enemy_test {

namespace kp = kezo::platform;
using KEZO::DamageObject;
using KEZO::DIRECTION;
using KEZO::ENEMYTACTIC;
using KEZO::RANGE;
using KEZO::UNITSTATE;

// The fighter as an enemy sees it: a state holder and a damage receiver keeping each hit.
using EnemyTestFighter = kezo::testing::DamageRecorder;

struct EnemyFixture : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;
    kp::GameObject* fighter = nullptr;
    KEZO::UnitState* fighterState = nullptr;
    EnemyTestFighter* fighterHits = nullptr;

    void SetUp() override {
        kp::Log::SetEcho(false);
        ClearRegistry();
        if (WriteAssets()) {
            assets.Write("physics/layers.json", ShippedFile("physics/layers.json"));
            engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), true);
        } else {
            engine = std::make_unique<kezo::testing::TestEngine>("", false);
        }
        kp::Random::Seed(7);
    }
    // Writes a fixture assets folder and returns true to run on it (with a persistent store),
    // instead of the source tree's assets.
    virtual bool WriteAssets() { return false; }
    static std::string ShippedFile(const std::string& relative) {
        return kezo::testing::ShippedFile(relative);
    }
    void TearDown() override {
        engine.reset();
        ClearRegistry();
        kp::Log::SetEcho(true);
    }
    static void ClearRegistry() {
        KEZO::EnemyManager::enemyList.clear();
        KEZO::EnemyManager::activeEnemies.clear();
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
    void RunFor(double seconds) { RunUntil(kp::Time::timeAsDouble() + seconds); }
    float Now() const { return kp::Time::time(); }

    static kp::GameObject* Make(const std::string& name, kp::Vec3 position = kp::Vec3(0), int layer = 0,
                                const std::string& tag = "Untagged") {
        kp::GameObject* g = kp::GameObject::Create(name);
        g->SetLayer(layer);
        g->SetTag(tag);
        g->transform()->SetPosition(position);
        return g;
    }
    // A static box on "Environment" whose top is at y = 0, spanning x in [-30, 30].
    static kp::GameObject* Floor() {
        kp::GameObject* g = Make("Floor", {0, -0.5f, 0}, kp::Layers::Environment);
        g->AddComponent<kp::BoxCollider>()->size = {60, 1, 10};
        return g;
    }
    // The fighter stand-in at `position`, in a fighting state (PUNCH) unless told otherwise.
    void Fighter(kp::Vec3 position, UNITSTATE state = UNITSTATE::PUNCH) {
        fighter = Make("Fighter", position, kp::Layers::Player, "Player");
        auto* capsule = fighter->AddComponent<kp::CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        fighter->AddComponent<kp::Rigidbody>()->isKinematic = true;
        fighterState = fighter->AddComponent<KEZO::UnitState>();
        fighterState->currentState = state;
        fighterHits = fighter->AddComponent<EnemyTestFighter>();
        kp::Physics::SyncTransforms();
    }

    // Three attacks: damages 1, 2, 3, durations 0.5, 0.6, 0.7, each reaching 1.2 units ahead.
    static std::vector<DamageObject> ThreeAttacks() {
        std::vector<DamageObject> list(3);
        for (int i = 0; i < 3; ++i) {
            list[i].animTrigger = "Attack" + std::to_string(i + 1);
            list[i].damage = i + 1;
            list[i].duration = 0.5f + 0.1f * static_cast<float>(i);
            list[i].CollSize = 1.0f;
            list[i].collDistance = 0.7f;
            list[i].collHeight = 1.2f;
        }
        return list;
    }

    // An enemy standing at `position`, its mind off, no random tuning, 20 health points.
    KEZO::EnemyAI* Enemy(kp::Vec3 position, const std::string& name = "Enemy") {
        kp::GameObject* g = Make(name, position, kp::Layers::Enemy, "Enemy");
        auto* body = g->AddComponent<kp::Rigidbody>();
        body->constraints = kp::kFreezeRotation;
        auto* capsule = g->AddComponent<kp::CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        auto* health = g->AddComponent<KEZO::HealthSystem>();
        health->MaxHp = health->CurrentHp = 20;
        kp::GameObject* model = Make("Model", position);
        model->transform()->SetParent(g->transform(), false);
        model->transform()->SetLocalPosition({0, 0, 0});
        model->transform()->SetLocalEulerAngles({0, 90, 0});
        auto* bridge = model->AddComponent<KEZO::UnitAnimator>();
        kp::GameObject* shadow = Make("BlobShadow");
        shadow->transform()->SetParent(g->transform(), false);
        auto* mind = g->AddComponent<KEZO::EnemyAI>();
        mind->rb = body;
        mind->capsule = capsule;
        mind->animator = bridge;
        mind->randomizeValues = false;
        mind->CollisionLayer = kp::Layers::GetMask({"Environment"});
        mind->AttackList = ThreeAttacks();
        kp::Physics::SyncTransforms();
        return mind;
    }
    // An attack record of `damage` points by `attacker`.
    static DamageObject Attack(kp::GameObject* attacker, int damage = 1) {
        return DamageObject(damage, attacker);
    }
    static int Hp(const KEZO::EnemyAI* e) { return e->GetComponent<KEZO::HealthSystem>()->CurrentHp; }
};

}  // namespace kezo::enemy_test
