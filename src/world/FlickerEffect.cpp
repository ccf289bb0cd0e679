/*
 * Runs one timed sequence from Start: a pause, a blinking phase that advances once per frame, then
 * everything off and, if asked, the object destroyed.
 */
#include "world/FlickerEffect.h"

#include <cmath>

#include "data/MathUtilities.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(FlickerEffect) {
    t.Field("pauzeBeforeStart", &FlickerEffect::pauzeBeforeStart);
    t.Field("flickerSpeedStart", &FlickerEffect::flickerSpeedStart);
    t.Field("flickerSpeedEnd", &FlickerEffect::flickerSpeedEnd);
    t.Field("Duration", &FlickerEffect::Duration);
    t.Field("DestroyOnFinish", &FlickerEffect::DestroyOnFinish);
    t.Field("GFX", &FlickerEffect::GFX);
}

void FlickerEffect::Start() {
    StartSequence(Flicker());
}

kp::Sequence FlickerEffect::Flicker() {
    co_await kp::Seconds(pauzeBeforeStart);
    float t = 0;
    while (t < 1) {
        // Eased so the blinking starts slowly and speeds up toward the end.
        const float speed = MathUtilities::Coserp(flickerSpeedStart, flickerSpeedEnd, t);
        // The objects show while the sine is positive, half of each wave: at a steady 15 radians
        // per second a full blink takes about 0.42 seconds.
        ShowGFX(std::sin(kp::Time::time() * speed) > 0);
        // Progress is a share of Duration: with 2 seconds and a 0.02 second frame it grows by
        // 0.01.
        t += kp::Time::deltaTime() / Duration;
        co_await kp::NextFrame();
    }
    ShowGFX(false);
    if (DestroyOnFinish) kp::Destroy(gameObject());
}

void FlickerEffect::ShowGFX(bool show) {
    for (auto& object : GFX)
        if (object) object->SetActive(show);
}

}  // namespace KEZO
