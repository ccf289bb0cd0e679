/*
 * Builds and takes apart rotations and steps direction vectors, for a Y-up world with +Z forward.
 * QuatFromEuler and EulerFromQuat assume the same turn order, so a change to one needs the
 * matching change in the other. The functions share no state; each result depends on the
 * arguments.
 */
#include "platform/core/Math.h"

#include <cmath>

namespace kezo::platform {

Quat QuatFromEuler(const Vec3& d) {
    Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
    // A quaternion product applies its rightmost factor first, so z leads and y comes last.
    return qy * qx * qz;
}

namespace {
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle such as -0.000001 rounds to exactly 360 when 360 is added; this brings
    // it back to 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Vec3 EulerFromQuat(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    // Matrix of q = Ry * Rx * Rz; element m[col][row].
    glm::mat3 m = glm::mat3_cast(q);
    // Column 2 is the turned forward axis, (cos x sin y, -sin x, cos x cos y). Rounding can push
    // the sine just past 1, where asin gives NaN, hence the clamp.
    float sinX = -m[2][1];
    sinX = std::fmax(-1.0f, std::fmin(1.0f, sinX));
    float x = std::asin(sinX);
    float y, z;
    if (std::fabs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put the whole turn about the vertical into y.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x at 90 only the difference y - z can be recovered: (90, 30, 10) reads back as
        // about (90, 20, 0).
        z = 0;
    }
    return Vec3(Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg));
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    float len = glm::length(forwardIn);
    if (len < 1e-6f) return IdentityQuat();
    Vec3 f = forwardIn / len;
    Vec3 r = glm::cross(upIn, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any right that is perpendicular.
        r = glm::cross(std::fabs(f.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 0, 1), f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    // The columns are where local X, Y and Z end up.
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat AngleAxis(float angleDegrees, const Vec3& axis) {
    return glm::angleAxis(angleDegrees * kDeg2Rad, glm::normalize(axis));
}

Vec3 RotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude) {
    float lenA = glm::length(current);
    float lenB = glm::length(target);
    // A near-zero vector has no direction to turn, so the result moves straight towards the target
    // by at most maxMagnitude, and maxRadians plays no part.
    if (lenA < 1e-6f || lenB < 1e-6f) {
        Vec3 delta = target - current;
        float d = glm::length(delta);
        if (d <= maxMagnitude || d < 1e-9f) return target;
        return current + delta / d * maxMagnitude;
    }
    Vec3 a = current / lenA;
    Vec3 b = target / lenB;
    float dot = std::fmax(-1.0f, std::fmin(1.0f, glm::dot(a, b)));
    float angle = std::acos(dot);
    // Going from length 2 towards 5 with a maxMagnitude of 1 gives 3.
    float newLen = lenA + std::fmax(-maxMagnitude, std::fmin(maxMagnitude, lenB - lenA));
    if (angle <= maxRadians || angle < 1e-6f) return b * newLen;
    Vec3 axis = glm::cross(a, b);
    if (glm::length(axis) < 1e-6f) {
        // Opposite directions: turn about the vertical, so that a unit turning round stays upright;
        // a vertical vector turns about x.
        axis = std::fabs(a.y) < 0.999f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    }
    Quat turn = glm::angleAxis(maxRadians, glm::normalize(axis));
    return glm::normalize(turn * a) * newLen;
}

float RoundHalfEven(float v) {
    // Follows the current rounding mode, which by default turns 2.5 into 2 and 3.5 into 4.
    return std::nearbyint(v);
}

Vec2 NormalizedOrZero(const Vec2& v, float epsilon) {
    float len = glm::length(v);
    return len > epsilon ? v / len : Vec2(0);
}

Vec3 NormalizedOrZero(const Vec3& v, float epsilon) {
    float len = glm::length(v);
    return len > epsilon ? v / len : Vec3(0);
}

}  // namespace kezo::platform
