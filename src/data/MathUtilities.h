#pragma once
// Easing between two values. `value` runs from 0 to 1; the easing factor is clamped to [0, 1],
// so values outside that range never move the result past `start` or `end`.
namespace KEZO {

class MathUtilities {
  public:
    // The single-precision pi the easing curves use.
    static constexpr float Pi = 3.1415927f;

    // Fast start, soft end: factor sin(value * pi / 2).
    static float Sinerp(float start, float end, float value);
    // Soft start, fast end: factor 1 - cos(value * pi / 2).
    static float Coserp(float start, float end, float value);
    // Soft start and end (smoothstep): factor value^2 * (3 - 2 * value).
    static float CoSinLerp(float start, float end, float value);
};

}  // namespace KEZO
