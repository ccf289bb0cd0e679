#pragma once
// The engine: owns the world of game objects, the frame loop, the clocks, sequences, scheduled
// calls, the scene manager and the engine systems (physics, animation, rendering, audio, UI,
// input). One engine exists at a time; the static facades (Time, SceneManager, Resources, the
// object operations) act on it.
//
// Frame loop: begin (input, posted callbacks, pending Starts) -> 0..n physics steps (at most
// maximumDeltaTime of them, and never more than kMaxFixedStepsPerFrame; each:
// FixedUpdate, systems' FixedStep, sequences waiting for a step) -> Update -> sequences waiting a
// frame, seconds or a condition -> scheduled calls -> LateUpdate -> systems' Animate -> systems'
// Render -> end-of-frame sequences -> deferred destruction -> pending scene load.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Time.h"

namespace kezo::platform {

class GameObject;
class Component;
class World;
class SceneManagerImpl;
class PersistentStore;

struct EngineConfig {
    std::string assetsDir;  // empty: Resources::DefaultAssetsDir()
    std::string dataDir;    // persistent data; empty: the default data directory
    bool headless = true;   // fixed frame time and virtual real-time clock
    float fixedFrameTime = 1.0f / 60.0f;
    uint64_t seed = 1;
    bool openStore = true;  // open the persistent store in dataDir
};

// A subsystem hooked into the frame loop. Systems run in the order they were added.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    // Start of a frame, before physics (input polling).
    virtual void BeginFrame() {}
    // One physics step of `dt` seconds, after every FixedUpdate of the step.
    virtual void FixedStep(float dt) { (void)dt; }
    // After LateUpdate: animation of `dt` scaled seconds.
    virtual void Animate(float dt) { (void)dt; }
    // Draws the frame (after Animate).
    virtual void Render() {}
    // After end-of-frame sequences, before deferred destruction.
    virtual void EndFrame() {}
    // A game object is about to be deleted (after its components' OnDestroy).
    virtual void OnObjectDestroyed(GameObject* object) { (void)object; }
    // The active scene is about to be replaced.
    virtual void OnSceneUnloading() {}
};

class Engine {
  public:
    // Physics steps one frame may run, whatever the time scale or step length asks for.
    static constexpr int kMaxFixedStepsPerFrame = 50;

    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine, or nullptr.
    static Engine* Current();

    const EngineConfig& config() const { return config_; }
    const std::string& assetsDir() const { return assetsDir_; }
    const std::string& dataDir() const { return dataDir_; }

    // Runs one frame. In headless mode the frame lasts the fixed frame time; else `realDelta`
    // seconds of wall time (the window driver measures it).
    void Step(float realDelta = -1);
    // Runs `frames` headless frames.
    void RunFrames(int frames);
    // Runs frames until `seconds` of unscaled time have passed.
    void RunFor(float seconds);

    // Adds a system; the engine owns it. Returns the system for convenience.
    template <class S>
    S* AddSystem(std::unique_ptr<S> system) {
        S* raw = system.get();
        systems_.push_back(std::move(system));
        systemsStamp_ = NextSystemsStamp();
        return raw;
    }
    // Remembered for the engine and its list of systems as they are (a stamp no other engine or
    // list has): callers ask for a system per object per frame, and the scan casts every system.
    template <class S>
    S* GetSystem() const {
        thread_local uint64_t stamp = 0;
        thread_local S* found = nullptr;
        if (stamp == systemsStamp_) return found;
        found = nullptr;
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<S*>(s.get())) {
                found = t;
                break;
            }
        stamp = systemsStamp_;
        return found;
    }

    // Queues a callback to run on the main thread at the start of the next frame (thread-safe).
    void Post(std::function<void()> callback);
    // Asks the run to end after this frame.
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Called at the end of each frame (the program's driver checks run conditions here).
    std::function<void()> onFrameEnd;

    World& world() { return *world_; }
    SceneManagerImpl& scenes() { return *scenes_; }
    PersistentStore* store() { return store_.get(); }
    Clock& clock() { return clock_; }

    // Engine use: tells the systems that an object is about to be deleted.
    void NotifyObjectDestroyed(GameObject* object);
    // Engine use: tells the systems that the active scene is about to be replaced.
    void NotifySceneUnloading();

    // Time spent in each phase of the last frame, in seconds (for benchmarks and profiling).
    struct PhaseTimes {
        double physics = 0, update = 0, sequences = 0, lateUpdate = 0, animate = 0, render = 0, total = 0;
    };
    const PhaseTimes& lastPhaseTimes() const { return phaseTimes_; }
    void SetProfiling(bool on) { profiling_ = on; }

  private:
    void BeginFrame(float realDelta);
    void RunPhysicsSteps();
    void EndFrame();

    EngineConfig config_;
    std::string assetsDir_;
    std::string dataDir_;
    Clock clock_;
    double physicsAccumulator_ = 0;
    std::unique_ptr<World> world_;
    std::unique_ptr<SceneManagerImpl> scenes_;
    std::unique_ptr<PersistentStore> store_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    static uint64_t NextSystemsStamp();
    uint64_t systemsStamp_ = NextSystemsStamp();
    struct PostQueue;
    std::unique_ptr<PostQueue> posted_;
    bool quitRequested_ = false;
    bool profiling_ = false;
    PhaseTimes phaseTimes_;
};

}  // namespace kezo::platform
