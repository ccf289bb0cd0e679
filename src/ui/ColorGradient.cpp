/*
 * Samples a colour ramp made of straight blends between neighbouring keys.
 */
#include "ui/ColorGradient.h"

#include <algorithm>

namespace KEZO {

namespace kp = kezo::platform;

void ColorKey::Reflect(kp::RecordBuilder<ColorKey>& r) {
    r.Field("color", &ColorKey::color).Field("time", &ColorKey::time);
}

void ColorGradient::Reflect(kp::RecordBuilder<ColorGradient>& r) {
    r.Field("colorKeys", &ColorGradient::colorKeys);
}

kp::Color ColorGradient::Evaluate(float t) const {
    if (colorKeys.empty()) return {};
    t = std::clamp(t, 0.0f, 1.0f);
    if (t <= colorKeys.front().time) return colorKeys.front().color;
    for (size_t i = 1; i < colorKeys.size(); ++i) {
        const ColorKey& a = colorKeys[i - 1];
        const ColorKey& b = colorKeys[i];
        // Stops at the first key at or after t, which is why the keys must be in time order. Keys
        // at 0, 0.5 and 1 with t = 0.75 give the last pair and f = 0.5.
        if (t > b.time) continue;
        const float f = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
        return {a.color.r + (b.color.r - a.color.r) * f, a.color.g + (b.color.g - a.color.g) * f,
                a.color.b + (b.color.b - a.color.b) * f, a.color.a + (b.color.a - a.color.a) * f};
    }
    // Reached when t lies beyond the last key, such as 0.9 with a last key at 0.8.
    return colorKeys.back().color;
}

}  // namespace KEZO
