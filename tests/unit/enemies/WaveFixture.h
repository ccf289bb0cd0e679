#pragma once
// An arena of waves for the tests that play a level through its gates: the wave system's object
// with its first wave (two enemies held by a barrier), and the steps those tests take.
#include "enemies/EnemyWaveSystem.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {

struct WaveFixture : EnemyFixture {
    kp::GameObject* arena = nullptr;
    kp::GameObject* barrier = nullptr;
    KEZO::EnemyWaveSystem* waves = nullptr;

    kp::GameObject* Child(kp::GameObject* g) {
        g->transform()->SetParent(arena->transform(), true);
        return g;
    }
    // The wave system's object with the first wave in it: enemies at x 1 and 2, a barrier at x 5.
    // The caller adds the later waves and then the wave system itself.
    void FirstWave() {
        arena = Make("Waves");
        Child(Enemy({1, 0, 0}, "First")->gameObject());
        Child(Enemy({2, 0, 0}, "Second")->gameObject());
        barrier = Child(Make("Barrier", {5, 1.5f, 0}));
        barrier->AddComponent<kp::BoxCollider>()->size = {1, 3, 10};
    }
    static void Kill(const kp::Ref<kp::GameObject>& enemy) {
        ASSERT_TRUE(enemy);
        enemy->GetComponent<KEZO::HealthSystem>()->SubstractHealth(1000);
    }
    // Moves the fighter stand-in to x and lets the physics report the contacts.
    void WalkTo(float x) {
        fighter->transform()->SetPosition({x, 0, 0});
        Frames(3);
    }
};

}  // namespace kezo::enemy_test
