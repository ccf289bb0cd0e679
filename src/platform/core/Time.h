#pragma once
// Frame timing. Scaled game time stops while the time scale is 0; unscaled time runs on; real
// time is wall time in a window run and a virtual clock (advancing by the fixed frame time) in
// headless runs, so runs reproduce frame for frame.
#include <cstdint>

namespace kezo::platform {

struct Clock {
    double time = 0;               // scaled seconds since start
    double unscaledTime = 0;       // unscaled seconds since start
    double realtime = 0;           // real (or virtual) seconds since start
    double fixedTime = 0;          // scaled time of the last physics step
    float deltaTime = 0;           // scaled length of this frame (clamped)
    float unscaledDeltaTime = 0;   // unscaled length of this frame (clamped)
    float fixedDeltaTime = 0.02f;  // physics step length
    float timeScale = 1;
    bool held = false;  // scaled time stands still whatever timeScale says (Time::SetHeld)
    float maximumDeltaTime = 1.0f / 3.0f;
    int64_t frameCount = 0;     // frames the game has run
    int64_t runFrameCount = 0;  // frames the program has run, those a full-screen ad paused too
    int targetFrameRate = 60;
    bool inFixedStep = false;  // true while FixedUpdate and physics run
};

class Time {
  public:
    // Scaled seconds of this frame; inside a physics step, the step length.
    static float deltaTime() { return clock().inFixedStep ? clock().fixedDeltaTime : clock().deltaTime; }
    static float unscaledDeltaTime() { return clock().unscaledDeltaTime; }
    static float fixedDeltaTime() { return clock().fixedDeltaTime; }
    // Scaled seconds since start; inside a physics step, the step's time.
    static float time() { return static_cast<float>(clock().inFixedStep ? clock().fixedTime : clock().time); }
    static double timeAsDouble() { return clock().inFixedStep ? clock().fixedTime : clock().time; }
    static float unscaledTime() { return static_cast<float>(clock().unscaledTime); }
    static float realtimeSinceStartup() { return static_cast<float>(clock().realtime); }
    static float timeScale() { return clock().timeScale; }
    // Sets the game speed; 0 pauses scaled time and physics. Negative values and NaN count as 0,
    // values above kMaxTimeScale as kMaxTimeScale.
    static void SetTimeScale(float scale) {
        clock().timeScale = !(scale > 0) ? 0 : scale > kMaxTimeScale ? kMaxTimeScale : scale;
    }
    static constexpr float kMaxTimeScale = 100;
    // Holds scaled time still from the next frame on (a zero scaled step, no physics) without
    // touching the time scale: what the game sets meanwhile (a slow motion or a hit stop ending,
    // a pause, a resume) is kept and applies once the hold ends, and nothing it sets ends the
    // hold early. One hold: the last call wins.
    static void SetHeld(bool held) { clock().held = held; }
    static bool held() { return clock().held; }
    static int64_t frameCount() { return clock().frameCount; }
    // Every frame the program has run, the game's own and those a full-screen ad paused the game
    // for (when the game gets no frame). Input scripts, the trace, --frames and --screenshot count these.
    static int64_t runFrameCount() { return clock().runFrameCount; }
    static int targetFrameRate() { return clock().targetFrameRate; }
    static void SetTargetFrameRate(int fps) { clock().targetFrameRate = fps; }

    static Clock& clock();
};

}  // namespace kezo::platform
