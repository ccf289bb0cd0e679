// One headless frame of a level fight: logic, physics and animation (nothing drawn) with the
// shipped fighter and 5 or 50 shipped enemies. Everyone is invulnerable so that the fight never
// ends, the enemy minds run, and the fighter punches and kicks on a steady beat as a player
// would. Counters give the median split of a frame into physics, animation and game logic
// (updates, sequences and late updates), in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "enemies/EnemyManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "player/HealthSystem.h"
#include "player/InputManager.h"

namespace {

namespace kp = kezo::platform;

// The player's thumbs: a punch every 0.25 s, a kick every fourth beat, the stick toward the fight.
class FightDriver : public kp::Component {
    KEZO_COMPONENT(FightDriver)
  public:
    int beat = 0;
    float next = 0;
    void Update() override {
        KEZO::InputManager::InputEvent(kp::Vec2(beat % 8 < 2 ? 1.0f : 0.0f, 0));
        if (kp::Time::time() < next) return;
        next = kp::Time::time() + 0.25f;
        KEZO::InputManager::CombatInputEvent(++beat % 4 == 0 ? KEZO::INPUTACTION::KICK
                                                             : KEZO::INPUTACTION::PUNCH);
    }
};
KEZO_REGISTER(FightDriver) {}

kp::GameObject* Spawn(const char* name, kp::Vec3 at) {
    kp::GameObject* source = kp::Resources::LoadTemplate(name);
    if (!source) return nullptr;
    kp::GameObject* copy = kp::Instantiate(source, at, kp::IdentityQuat());
    if (auto* health = copy->GetComponent<KEZO::HealthSystem>()) health->invulnerable = true;
    return copy;
}

void BM_LevelFightFrame(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    kp::Log::SetEcho(false);
    KEZO::EnemyManager::enemyList.clear();
    KEZO::EnemyManager::activeEnemies.clear();
    kp::EngineConfig config;
    config.openStore = false;
    config.headless = true;
    {
        kp::Engine engine(config);
        kp::InputSystem::Install(engine);
        kp::PhysicsSystem::Install(engine);
        kp::AnimationSystem::Install(engine);

        kp::GameObject* floor = kp::GameObject::Create("Floor");
        floor->SetLayer(kp::Layers::Environment);
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<kp::BoxCollider>()->size = {80, 1, 8};
        kp::GameObject::Create("Driver")->AddComponent<FightDriver>();
        if (!Spawn("Player/Fighter1", {0, 0, 0})) {
            state.SkipWithError("no fighter template");
            return;
        }
        // Enemies on both sides in a loose crowd across the street's depth.
        for (int i = 0; i < enemies; ++i) {
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            const float x = side * (1.5f + 0.6f * static_cast<float>(i / 2));
            const float z = -2.0f + 4.0f * static_cast<float>((i * 7) % 10) / 9.0f;
            if (!Spawn("Enemies/Thug", {x, 0, z})) {
                state.SkipWithError("no enemy template");
                return;
            }
        }
        engine.RunFrames(300);  // everyone has started and closed in
        engine.SetProfiling(true);

        std::vector<double> physics, animation, logic;
        for (auto _ : state) {
            engine.Step();
            const kp::Engine::PhaseTimes& t = engine.lastPhaseTimes();
            physics.push_back(t.physics);
            animation.push_back(t.animate);
            logic.push_back(t.update + t.sequences + t.lateUpdate);
        }
        auto median = [](std::vector<double>& v) {
            if (v.empty()) return 0.0;
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return v[v.size() / 2] * 1e6;
        };
        state.counters["physics_us"] = median(physics);
        state.counters["animation_us"] = median(animation);
        state.counters["logic_us"] = median(logic);
    }
    KEZO::EnemyManager::enemyList.clear();
    KEZO::EnemyManager::activeEnemies.clear();
}
BENCHMARK(BM_LevelFightFrame)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
