#pragma once
// A colour ramp through keys at times 0..1, as authored for pulsing texts.
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace KEZO {

struct ColorKey {
    kp::Color color;
    float time = 0;  // 0..1 along the ramp

    static void Reflect(kp::RecordBuilder<ColorKey>& r);
};

struct ColorGradient {
    std::vector<ColorKey> colorKeys;  // in time order

    // The colour at `t` (clamped to 0..1), blended linearly between the keys around it; white
    // without keys.
    kp::Color Evaluate(float t) const;

    static void Reflect(kp::RecordBuilder<ColorGradient>& r);
};

}  // namespace KEZO
