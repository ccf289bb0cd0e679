/*
 * Moves the camera's transform along three curves, one per axis. Shake starts a ShakeRoutine that
 * samples the curves once a frame, scales the result and writes it as the local position. That
 * write replaces the position, so the object must have its resting place at its parent's origin.
 */
#include "world/CamShake.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace KEZO {

namespace kp = kezo::platform;

void CurveKey::Reflect(kp::RecordBuilder<CurveKey>& r) {
    r.Field("time", &CurveKey::time).Field("value", &CurveKey::value);
}

void AnimationCurve::Reflect(kp::RecordBuilder<AnimationCurve>& r) {
    r.Field("keys", &AnimationCurve::keys);
}

// Between keys (0, 0) and (0.1, 1), a t of 0.025 gives 0.25. Two keys at one time make a step: the
// earlier value holds at that time, the later one just after it.
float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        const CurveKey& a = keys[i - 1];
        const CurveKey& b = keys[i];
        if (t <= b.time) {
            const float span = b.time - a.time;
            return span > 0 ? a.value + (b.value - a.value) * (t - a.time) / span : b.value;
        }
    }
    return keys.back().value;
}

KEZO_REGISTER(CamShake) {
    t.Field("camShakeY", &CamShake::camShakeY);
    t.Field("camShakeX", &CamShake::camShakeX);
    t.Field("camShakeZ", &CamShake::camShakeZ);
    t.Field("multiplier", &CamShake::multiplier);
    t.Field("randomize", &CamShake::randomize);
    t.Field("time", &CamShake::time);
    t.Method("Shake", &CamShake::Shake);
}

void CamShake::Shake(float intensity) {
    StartSequence(ShakeRoutine(intensity));
}

kp::Sequence CamShake::ShakeRoutine(float intensity) {
    auto sign = [] { return kp::Random::Range(0, 2) == 0 ? -1.0f : 1.0f; };
    // The signs are drawn once per shake, so an axis keeps its direction throughout instead of
    // flickering between frames.
    const kp::Vec3 r(sign(), sign(), sign());
    const float scale = intensity * multiplier;
    float t = 0;
    while (t < time) {
        kp::Vec3 offset(camShakeX.Evaluate(t), camShakeY.Evaluate(t), camShakeZ.Evaluate(t));
        offset *= scale;
        if (randomize) offset *= r;
        transform()->SetLocalPosition(offset);
        // With time at 0.5, t advances two units per second and reaches 0.5 after a quarter of a
        // second.
        t += kp::Time::deltaTime() / time;
        co_await kp::NextFrame();
    }
    transform()->SetLocalPosition({0, 0, 0});
}

}  // namespace KEZO
