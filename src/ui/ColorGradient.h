#pragma once
// A colour ramp through keys at times 0..1, as authored for pulsing texts.
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace KEZO {

struct ColorKey {
    kezo::platform::Color color;
    float time = 0;  // 0..1 along the ramp

    static void Reflect(kezo::platform::RecordBuilder<ColorKey>& r);
};

struct ColorGradient {
    std::vector<ColorKey> colorKeys;  // in time order

    // The colour at `t` (clamped to 0..1), blended linearly between the keys around it; white
    // without keys.
    kezo::platform::Color Evaluate(float t) const;

    static void Reflect(kezo::platform::RecordBuilder<ColorGradient>& r);
};

}  // namespace KEZO
