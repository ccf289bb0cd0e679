// Cost of one frame of the engine loop: idle objects with components, and running sequences.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

using namespace kezo::platform;

namespace {

// Three typical idle components: one polls each frame, one each physics step, one only holds data.
class IdlePoller : public Component {
    KEZO_COMPONENT(IdlePoller)
  public:
    int frames = 0;
    void Update() override { ++frames; }
};
KEZO_REGISTER(IdlePoller) {}

class IdleStepper : public Component {
    KEZO_COMPONENT(IdleStepper)
  public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};
KEZO_REGISTER(IdleStepper) {}

class IdleData : public Component {
    KEZO_COMPONENT(IdleData)
  public:
    float value = 0;
};
KEZO_REGISTER(IdleData) {}

class Waiter : public Component {
    KEZO_COMPONENT(Waiter)
  public:
    // A coroutine that does not end, so its sequence stays alive for the whole run. Each round
    // uses both kinds of wait, for the next frame and for a time; 1 ms is shorter than a 60 Hz
    // frame, which keeps the sequences busy instead of asleep.
    Sequence Loop() {
        for (;;) {
            co_await NextFrame();
            co_await Seconds(0.001f);
        }
    }
};
KEZO_REGISTER(Waiter) {}

// Shared by both benchmarks, so that their engines differ in content and not in setup: no store
// and no display.
EngineConfig Config() {
    EngineConfig c;
    c.openStore = false;
    c.headless = true;
    return c;
}

void BM_FrameWith1000IdleObjects(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine(Config());
    for (int i = 0; i < 1000; ++i) {
        GameObject* g = GameObject::Create("Idle");
        g->AddComponent<IdlePoller>();
        g->AddComponent<IdleStepper>();
        g->AddComponent<IdleData>();
    }
    // Runs a few frames untimed, so that first-frame work on the new components stays out of the
    // measurement.
    engine.RunFrames(3);
    for (auto _ : state)
        engine.Step();
}
BENCHMARK(BM_FrameWith1000IdleObjects)->Unit(benchmark::kMicrosecond);

void BM_FrameWith100Sequences(benchmark::State& state) {
    Log::SetEcho(false);
    Engine engine(Config());
    for (int i = 0; i < 100; ++i) {
        auto* w = GameObject::Create("Waiter")->AddComponent<Waiter>();
        // Loop() creates the coroutine and StartSequence hands it to the component that will run
        // it, one sequence per object.
        w->StartSequence(w->Loop());
    }
    engine.RunFrames(3);
    for (auto _ : state)
        engine.Step();
}
BENCHMARK(BM_FrameWith100Sequences)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
