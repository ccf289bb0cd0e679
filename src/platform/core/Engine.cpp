#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/net/HttpDownload.h"
#include "platform/store/PersistentStore.h"

namespace kezo::platform {

namespace {
Engine* gEngine = nullptr;
Clock gFallbackClock;
Clock* gClock = &gFallbackClock;

using SteadyClock = std::chrono::steady_clock;
double Seconds(SteadyClock::duration d) {
    return std::chrono::duration<double>(d).count();
}
}  // namespace

Clock& Time::clock() {
    return *gClock;
}

struct Engine::PostQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
};

Engine* Engine::Current() {
    return gEngine;
}

Engine::Engine(EngineConfig config) : config_(std::move(config)), posted_(std::make_unique<PostQueue>()) {
    if (gEngine) Log::Error("A second engine was created while one is live; the newest one takes over.");
    gEngine = this;
    gClock = &clock_;
    assetsDir_ = config_.assetsDir.empty() ? Resources::DefaultAssetsDir() : config_.assetsDir;
    if (assetsDir_.empty())
        Log::Error("No assets folder beside the program or in its install prefix; give --assets DIR");
    dataDir_ = config_.dataDir.empty() ? DefaultDataDir() : config_.dataDir;
    Random::Seed(config_.seed);
    Resources::Clear();
    world_ = std::make_unique<World>(*this);
    scenes_ = std::make_unique<SceneManagerImpl>(assetsDir_);
    std::string error;
    if (!scenes_->LoadBuildList(&error)) Log::Error("Build list: " + error);
    if (config_.openStore) {
        store_ = PersistentStore::Open(dataDir_ + "/prefs.sqlite", &error);
        // The file stays where it is for the next launch; this one keeps progress in defaults only.
        if (!store_) Log::Error(error + "; the game runs without saving (the file is left as it is)");
        Prefs::Attach(store_.get());
    }
}

uint64_t Engine::NextSystemsStamp() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

Engine::~Engine() {
    world_->DestroyEverything();
    // Systems going away may still look each other up: never from what was remembered.
    systemsStamp_ = NextSystemsStamp();
    systems_.clear();
    systemsStamp_ = NextSystemsStamp();
    Resources::Clear();
    world_.reset();
    scenes_.reset();
    if (store_) {
        store_->Save();
        Prefs::Attach(nullptr);
    }
    store_.reset();
    if (gEngine == this) {
        gEngine = nullptr;
        gClock = &gFallbackClock;
        gFallbackClock = Clock{};
    }
}

void Engine::Post(std::function<void()> callback) {
    std::lock_guard lock(posted_->mutex);
    posted_->items.push_back(std::move(callback));
}

void Engine::NotifyObjectDestroyed(GameObject* object) {
    for (auto& s : systems_)
        s->OnObjectDestroyed(object);
}

void Engine::NotifySceneUnloading() {
    for (auto& s : systems_)
        s->OnSceneUnloading();
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames && !quitRequested_; ++i)
        Step();
}

void Engine::RunFor(float seconds) {
    double end = clock_.unscaledTime + seconds - 1e-9;
    while (clock_.unscaledTime < end && !quitRequested_)
        Step();
}

void Engine::BeginFrame(float realDelta) {
    float unscaled = config_.headless || realDelta < 0 ? config_.fixedFrameTime : realDelta;
    if (unscaled > clock_.maximumDeltaTime) unscaled = clock_.maximumDeltaTime;
    if (unscaled < 0) unscaled = 0;
    clock_.frameCount += 1;
    clock_.runFrameCount += 1;
    clock_.unscaledDeltaTime = unscaled;
    clock_.deltaTime = clock_.held ? 0.0f : unscaled * clock_.timeScale;
    clock_.unscaledTime += unscaled;
    clock_.time += clock_.deltaTime;
    // Headless runs keep real time virtual so that they reproduce frame for frame.
    clock_.realtime += config_.headless || realDelta < 0 ? config_.fixedFrameTime : realDelta;
    physicsAccumulator_ += clock_.deltaTime;

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(posted_->mutex);
        posted.swap(posted_->items);
    }
    for (auto& callback : posted)
        callback();
    for (auto& s : systems_)
        s->BeginFrame();
    world_->RunPendingStarts();
}

void Engine::RunPhysicsSteps() {
    const double step = clock_.fixedDeltaTime;
    if (!(step > 0)) {
        physicsAccumulator_ = 0;
        return;
    }
    // A frame simulates at most maximumDeltaTime of physics (17 steps with the defaults); a time
    // scale that asks for more drops the rest. Catching up on it would take longer than the frame
    // it catches up for, and a large enough scale would never shrink the backlog at all.
    const int maxSteps = std::clamp(static_cast<int>(std::ceil(clock_.maximumDeltaTime / step - 1e-6)), 1,
                                    kMaxFixedStepsPerFrame);
    // A little slack keeps float drift from dropping a step at exact multiples.
    for (int n = 0; physicsAccumulator_ + 1e-7 >= step; ++n) {
        if (n == maxSteps) {
            physicsAccumulator_ = 0;
            break;
        }
        physicsAccumulator_ -= step;
        clock_.fixedTime += step;
        clock_.inFixedStep = true;
        world_->RunPendingStarts();
        world_->RunFixedUpdate();
        for (auto& s : systems_)
            s->FixedStep(static_cast<float>(step));
        world_->ResumeSequences(WaitKind::PhysicsStep);
        clock_.inFixedStep = false;
    }
    if (physicsAccumulator_ < 0) physicsAccumulator_ = 0;
}

void Engine::Step(float realDelta) {
    auto t0 = SteadyClock::now();
    BeginFrame(realDelta);
    auto t1 = SteadyClock::now();
    RunPhysicsSteps();
    auto t2 = SteadyClock::now();
    world_->RunPendingStarts();
    world_->RunUpdate();
    auto t3 = SteadyClock::now();
    world_->ResumeSequences(WaitKind::NextFrame);
    world_->RunScheduledCalls();
    auto t4 = SteadyClock::now();
    world_->RunLateUpdate();
    auto t5 = SteadyClock::now();
    for (auto& s : systems_)
        s->Animate(clock_.deltaTime);
    auto t6 = SteadyClock::now();
    for (auto& s : systems_)
        s->Render();
    auto t7 = SteadyClock::now();
    EndFrame();
    auto t8 = SteadyClock::now();
    if (profiling_) {
        phaseTimes_.physics = Seconds(t2 - t1);
        phaseTimes_.update = Seconds(t3 - t2) + Seconds(t1 - t0);
        phaseTimes_.sequences = Seconds(t4 - t3);
        phaseTimes_.lateUpdate = Seconds(t5 - t4);
        phaseTimes_.animate = Seconds(t6 - t5);
        phaseTimes_.render = Seconds(t7 - t6);
        phaseTimes_.total = Seconds(t8 - t0);
    }
}

void Engine::EndFrame() {
    // A headless frame waits for downloads started in it, so runs do not depend on the network's pace.
    if (config_.headless) HttpDownload::JoinAll();
    world_->ResumeSequences(WaitKind::EndOfFrame);
    for (auto& s : systems_)
        s->EndFrame();
    world_->ProcessDestroyQueue();
    scenes_->ProcessPending();
    if (onFrameEnd) onFrameEnd();
}

}  // namespace kezo::platform
