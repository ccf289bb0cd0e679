#pragma once
// Vector math for the engine and the game: GLM types with the engine's conventions.
// Left-handed world, Y up: an object's forward is local +Z, right is local +X.
// Euler angles are degrees, applied Z, then X, then Y (so yaw is the outermost turn), and read
// back with each angle in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kezo::platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
};

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline Quat IdentityQuat() {
    return Quat(1, 0, 0, 0);
}
// Rotation from Euler angles in degrees (Z, then X, then Y).
Quat QuatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), of a rotation.
Vec3 EulerFromQuat(const Quat& q);
// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
// A zero forward gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
// Rotation of `angleDegrees` about `axis`.
Quat AngleAxis(float angleDegrees, const Vec3& axis);
// Turns `current` toward `target` by at most `maxRadians`, and scales its length toward the
// target's by at most `maxMagnitude` (the usual rotate-towards for direction vectors).
Vec3 RotateTowards(const Vec3& current, const Vec3& target, float maxRadians, float maxMagnitude);
// Rounds to the nearest integer, halves to even.
float RoundHalfEven(float v);
// Length-safe normalisation: vectors of length at most `epsilon` become zero.
Vec2 NormalizedOrZero(const Vec2& v, float epsilon = 1e-5f);
Vec3 NormalizedOrZero(const Vec3& v, float epsilon = 1e-5f);
// Point on a plane: Unity-style `Plane` is normal + distance, with normal . p + distance = 0.
struct Plane {
    Vec3 normal{0, 1, 0};
    float distance = 0;
    float GetDistanceToPoint(const Vec3& p) const { return glm::dot(normal, p) + distance; }
};
// Axis-aligned box as centre and half extents.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
};

}  // namespace kezo::platform
