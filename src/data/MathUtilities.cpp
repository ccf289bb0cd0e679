/*
 * Three easing curves that each turn `value` into a factor and leave clamping and blending to one
 * shared helper.
 */
#include "data/MathUtilities.h"

#include <algorithm>
#include <cmath>

namespace KEZO {

namespace {
float Ease(float start, float end, float factor) {
    return start + (end - start) * std::clamp(factor, 0.0f, 1.0f);
}
}  // namespace

float MathUtilities::Sinerp(float start, float end, float value) {
    return Ease(start, end, std::sin(value * Pi * 0.5f));
}

float MathUtilities::Coserp(float start, float end, float value) {
    return Ease(start, end, 1.0f - std::cos(value * Pi * 0.5f));
}

float MathUtilities::CoSinLerp(float start, float end, float value) {
    // At value 0.25 the factor is 0.0625 * 2.5, about 0.156.
    return Ease(start, end, value * value * (3.0f - 2.0f * value));
}

}  // namespace KEZO
