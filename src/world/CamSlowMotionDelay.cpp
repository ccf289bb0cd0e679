/*
 * Lowers the global time scale, waits frame by frame on the real-time clock, then applies the
 * configured speed.
 */
#include "world/CamSlowMotionDelay.h"

#include "data/GameSettings.h"
#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(CamSlowMotionDelay) {
    t.Field("slowMotionTimeScale", &CamSlowMotionDelay::slowMotionTimeScale);
    t.Method("StartSlowMotionDelay", &CamSlowMotionDelay::StartSlowMotionDelay);
}

void CamSlowMotionDelay::StartSlowMotionDelay(float duration) {
    // An older run left alive would restore normal speed in the middle of the new one.
    StopSequence(running_);
    running_ = StartSequence(SlowMotion(duration));
}

kp::Sequence CamSlowMotionDelay::SlowMotion(float duration) {
    kp::Time::SetTimeScale(slowMotionTimeScale);
    // Real time is unaffected by the scale just set. A duration of zero or less skips the wait and
    // restores the speed at once.
    const float end = kp::Time::realtimeSinceStartup() + duration;
    while (kp::Time::realtimeSinceStartup() < end)
        co_await kp::NextFrame();
    auto settings = GameSettings::Load();
    kp::Time::SetTimeScale(settings ? settings->timeScale : 1.0f);
}

}  // namespace KEZO
