// One headless frame of a level fight: logic, physics and animation (nothing drawn) with the
// shipped fighter and 5 to 100 shipped enemies, so the growth per enemy shows. Everyone is invulnerable so
// that the fight never ends, the enemy minds run, and the fighter punches and kicks on a steady beat as a
// player would. Counters give the median split of a frame into physics, animation and game logic (updates,
// sequences and late updates), in microseconds.
//
// Beside it, in the same run, the whole program: `kezo --headless --level 1 --bot` as a process,
// its wall time per frame over a fixed frame count with an empty data folder (cold: every sound
// rendered) and with the one the previous run left (warm); the real-time factor of level 1 from
// start to level complete; start to the menu; and the peak memory of each.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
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
        static int made = 0;
        path = (std::filesystem::temp_directory_path() /
                ("kezo-bench-" + std::to_string(::getpid()) + "-" + std::to_string(made++)))
                   .string();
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

// The player's thumbs: a punch every 0.25 s, a kick every fourth beat, the stick now and then
// toward the middle of the floor, so that however long the run the fight stays on it (knock-backs
// and a crowd on both sides would carry it off an end in time, and the enemies after it).
class FightDriver : public kp::Component {
    KEZO_COMPONENT(FightDriver)
  public:
    int beat = 0;
    float next = 0;
    void Update() override {
        const kp::GameObject* fighter = kp::FindWithTag("Player");
        const float x = fighter ? fighter->transform()->position().x : 0.0f;
        // The stick to the right walks the fighter toward -x.
        KEZO::InputManager::InputEvent(kp::Vec2(beat % 8 < 2 ? (x < 0 ? -1.0f : 1.0f) : 0.0f, 0));
        if (kp::Time::time() < next) return;
        next = kp::Time::time() + 0.25f;
        KEZO::InputManager::CombatInputEvent(++beat % 4 == 0 ? KEZO::INPUTACTION::KICK
                                                             : KEZO::INPUTACTION::PUNCH);
    }
};
KEZO_REGISTER(FightDriver) {}

// Frames measured per fight: a fixed span of the fight, so that two builds compare the same
// frames (a timed run would let a faster build measure further into the fight, where the crowd
// stands differently). 100 s of game time.
constexpr int kFightFrames = 6000;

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
        // The fight held for the whole run: every enemy still on the floor.
        state.counters["enemies_left"] = static_cast<double>(KEZO::EnemyManager::enemyList.size());
    }
    KEZO::EnemyManager::enemyList.clear();
    KEZO::EnemyManager::activeEnemies.clear();
}
BENCHMARK(BM_LevelFightFrame)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kFightFrames);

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
BENCHMARK(BM_StreetFightFrame)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->Iterations(kFightFrames);

// ---- The whole program ----------------------------------------------------------------------

struct ProgramRun {
    double wallSeconds = 0;
    double peakMiB = 0;
    int exitCode = -1;
    std::string log;  // what it wrote to stderr
};

// Runs the program with `args` (after the assets and data folders) and waits for it.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& dataDir) {
    ProgramRun run;
    const std::string logPath =
        (std::filesystem::temp_directory_path() / ("kezo-bench-" + std::to_string(::getpid()) + ".log"))
            .string();
    std::vector<std::string> argv = {KEZO_PROGRAM, "--assets", KEZO_ASSETS, "--data-dir", dataDir};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, KEZO_PROGRAM, &files, nullptr, cargv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return run;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&files);
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
    std::filesystem::remove(logPath);
    return run;
}

// Reports one run per iteration: wall time as the iteration's time, and its counters (the medians
// of the repetitions are the figures to quote).
void Report(benchmark::State& state, const ProgramRun& run, int frames) {
    state.SetIterationTime(run.wallSeconds);
    state.counters["peak_MiB"] = run.peakMiB;
    if (frames > 0) state.counters["us_per_frame"] = run.wallSeconds * 1e6 / frames;
    if (run.exitCode != 0) state.SkipWithError(("the program failed:\n" + run.log).c_str());
}

constexpr int kProgramFrames = 3000;

// arg 0: cold (an empty data folder each run); 1: warm (the folder the warm-up run filled).
void BM_ProgramLevel1BotFrames(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    kezo::testing_dir::Scratch data;
    if (warm) RunProgram({"--headless", "--level", "1", "--bot", "--frames", "2"}, data.path);
    for (auto _ : state) {
        kezo::testing_dir::Scratch fresh;
        ProgramRun run = RunProgram({"--headless", "--level", "1", "--bot", "--seed", "1", "--frames",
                                     std::to_string(kProgramFrames)},
                                    warm ? data.path : fresh.path);
        Report(state, run, kProgramFrames);
    }
}
BENCHMARK(BM_ProgramLevel1BotFrames)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// Level 1 played by the bot from start to level complete, warm: how many times faster than real
// time (the game's seconds over the wall's).
void BM_ProgramLevel1ToComplete(benchmark::State& state) {
    kezo::testing_dir::Scratch data;
    RunProgram({"--headless", "--level", "1", "--bot", "--frames", "2"}, data.path);
    for (auto _ : state) {
        ProgramRun run = RunProgram({"--headless", "--level", "1", "--bot", "--seed", "1", "--until",
                                     "level-complete", "--frames", "40000"},
                                    data.path);
        const std::string marker = "held after frame ";
        const size_t at = run.log.find(marker);
        const int frames = at == std::string::npos ? 0 : std::atoi(run.log.c_str() + at + marker.size());
        Report(state, run, frames);
        if (frames > 0) state.counters["x_real_time"] = frames / 60.0 / run.wallSeconds;
    }
}
BENCHMARK(BM_ProgramLevel1ToComplete)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Start to the first frame of the menu, cold (arg 0) and warm (arg 1).
void BM_ProgramStartToMenu(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    kezo::testing_dir::Scratch data;
    const std::vector<std::string> args = {"--headless", "--until", "scene:Menu", "--frames", "600"};
    if (warm) RunProgram(args, data.path);
    for (auto _ : state) {
        kezo::testing_dir::Scratch fresh;
        Report(state, RunProgram(args, warm ? data.path : fresh.path), 0);
    }
}
BENCHMARK(BM_ProgramStartToMenu)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
