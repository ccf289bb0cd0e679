/*
 * Blinks a graphic from a sequence that switches its alpha between full and a quarter, then puts
 * back the alpha it read at the start.
 */
#include "ui/ButtonFlicker.h"

#include "platform/core/GameObject.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(ButtonFlicker) {
    t.Field("graphic", &ButtonFlicker::graphic);
    t.Field("interval", &ButtonFlicker::interval);
    t.Field("duration", &ButtonFlicker::duration);
    t.Method("StartFlicker", &ButtonFlicker::StartFlicker);
}

void ButtonFlicker::StartFlicker() {
    if (!graphic) graphic = GetComponent<kp::Graphic>();
    if (!graphic) return;
    StopAllSequences();
    StartSequence(Flicker());
}

kp::Sequence ButtonFlicker::Flicker() {
    const float alpha = graphic->color.a;
    bool shown = true;
    // With the defaults t runs 0, 0.08 up to 0.56: eight waits, about 0.64 s.
    for (float t = 0; t < duration; t += interval) {
        shown = !shown;
        if (graphic) graphic->color.a = shown ? alpha : alpha * 0.25f;
        co_await kp::SecondsUnscaled(interval);
    }
    if (graphic) graphic->color.a = alpha;
}

}  // namespace KEZO
