#pragma once
// Short positional shakes of the main camera: each axis follows its own curve of offset over
// time, scaled by the shake's intensity. Overlapping shakes run side by side; the last offset
// written in a frame shows.
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/TypeInfo.h"

namespace KEZO {

// One key of a curve: the value at a time (seconds).
struct CurveKey {
    float time = 0;
    float value = 0;

    static void Reflect(kp::RecordBuilder<CurveKey>& r);
};

// A curve through its keys (in time order), linear between keys and flat beyond the ends; zero
// without keys.
struct AnimationCurve {
    std::vector<CurveKey> keys;

    // The curve's value at time `t` (seconds).
    float Evaluate(float t) const;
    static void Reflect(kp::RecordBuilder<AnimationCurve>& r);
};

class CamShake : public kp::Component {
    KEZO_COMPONENT(CamShake)
  public:
    AnimationCurve camShakeY;
    AnimationCurve camShakeX;
    AnimationCurve camShakeZ;
    float multiplier = 1.0f;
    bool randomize = false;  // flip each axis by a random sign
    float time = 0.5f;       // the curves are sampled over [0, time); a shake lasts time squared seconds

    // Starts one shake of the given strength (a factor on the curves' offsets, world units).
    void Shake(float intensity);

  private:
    kp::Sequence ShakeRoutine(float intensity);
};

}  // namespace KEZO
