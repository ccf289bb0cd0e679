// One headless frame of a level fight: logic, physics and animation (nothing drawn) with the
// shipped fighter and 5 or 50 shipped enemies. Everyone is invulnerable so that the fight never
// ends, the enemy minds run, and the fighter punches and kicks on a steady beat as a player
// would. Counters give the median split of a frame into physics, animation and game logic
// (updates, sequences and late updates), in microseconds.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "enemies/EnemyManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "player/HealthSystem.h"
#include "player/InputManager.h"

namespace kezo::testing_dir {
// A data directory of its own for a run that opens the persistent store, removed afterwards.
struct Scratch {
    std::string path;
    Scratch() {
        path =
            (std::filesystem::temp_directory_path() / ("kezo-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(path);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
}  // namespace kezo::testing_dir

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

// Median of frame-part times in seconds, as microseconds.
double Median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2] * 1e6;
}

// Times one frame per benchmark iteration and reports the medians of its parts.
void MeasureFrames(benchmark::State& state, kp::Engine& engine) {
    engine.SetProfiling(true);
    std::vector<double> physics, animation, logic;
    for (auto _ : state) {
        engine.Step();
        const kp::Engine::PhaseTimes& t = engine.lastPhaseTimes();
        physics.push_back(t.physics);
        animation.push_back(t.animate);
        logic.push_back(t.update + t.sequences + t.lateUpdate);
    }
    state.counters["physics_us"] = Median(physics);
    state.counters["animation_us"] = Median(animation);
    state.counters["logic_us"] = Median(logic);
}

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
        MeasureFrames(state, engine);
    }
    KEZO::EnemyManager::enemyList.clear();
    KEZO::EnemyManager::activeEnemies.clear();
}
BENCHMARK(BM_LevelFightFrame)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same fight on the shipped street, with its services (input hub, audio player, screen canvas
// without a UI system to draw it), level controller, wave system and props: wave 1's three
// enemies plus extra ones up to the count, all invulnerable.
void BM_StreetFightFrame(benchmark::State& state) {
    const int enemies = static_cast<int>(state.range(0));
    kp::Log::SetEcho(false);
    KEZO::EnemyManager::enemyList.clear();
    KEZO::EnemyManager::activeEnemies.clear();
    kp::EngineConfig config;
    config.headless = true;
    kezo::testing_dir::Scratch data;
    config.dataDir = data.path;
    {
        kp::Engine engine(config);
        kp::InputSystem::Install(engine);
        kp::PhysicsSystem::Install(engine);
        kp::AnimationSystem::Install(engine);
        if (!engine.scenes().LoadNow("Level_Street")) {
            state.SkipWithError("no street scene");
            return;
        }
        kp::GameObject::Create("Driver")->AddComponent<FightDriver>();
        for (int i = 3; i < enemies; ++i) {
            const float x = -6.0f - 0.5f * static_cast<float>(i);
            const float z = -2.0f + 4.0f * static_cast<float>((i * 7) % 10) / 9.0f;
            if (!Spawn("Enemies/Thug", {x, 0, z})) {
                state.SkipWithError("no enemy template");
                return;
            }
        }
        engine.RunFrames(1);
        for (kp::GameObject* g : kp::AllGameObjects())
            if (auto* health = g->GetComponent<KEZO::HealthSystem>()) health->invulnerable = true;
        engine.RunFrames(420);  // the fighter walks in and the fight is on
        MeasureFrames(state, engine);
    }
    KEZO::EnemyManager::enemyList.clear();
    KEZO::EnemyManager::activeEnemies.clear();
}
BENCHMARK(BM_StreetFightFrame)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
