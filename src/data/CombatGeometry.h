#pragma once
// World-axis facing and the attack hit box, shared by every attack, jump kick and lift test.
// A facing d (DIRECTION Left = 1, Right = -1) is a signed factor along X: the point s units in
// front of a unit at p is p + (s * d, 0, 0). Distances are world units.
#include <vector>

#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {
class GameObject;
class Collider;
}  // namespace kezo::platform

namespace KEZO {

struct DamageObject;

// The facing as a signed factor along X (-1 for Right, 1 for Left, the raw number otherwise).
inline float FacingFactor(DIRECTION direction) {
    return static_cast<float>(static_cast<int32_t>(direction));
}

// Whether the point `target` lies in front of a unit at `position` facing `direction`: strictly
// greater x facing Left, strictly smaller x facing Right. Equal x is never in front.
bool IsFacingPoint(const kp::Vec3& position, DIRECTION direction, const kp::Vec3& target);
// The same test against an object's world position; a missing target is never in front.
bool IsFacingTarget(const kp::Vec3& position, DIRECTION direction, const kp::GameObject* target);

// An axis-aligned query box, world units.
struct HitBox {
    kp::Vec3 center{0};
    kp::Vec3 halfExtents{0};
};

// The box of `attack` for an attacker at `position` facing `direction` with depth tolerance
// `hitZRange`: centre position + (collDistance * d, collHeight, 0), half extents
// (CollSize / 2, CollSize / 2, hitZRange / 2).
HitBox MakeHitBox(const kp::Vec3& position, DIRECTION direction, const DamageObject& attack, float hitZRange);

// The hit test of every attack, jump kick and lift: the colliders on `hitLayers` (trigger
// volumes included) overlapping the MakeHitBox box, in the physics engine's stable order. It
// sees transforms as of the last physics step; the pointers are valid for this frame only.
std::vector<kp::Collider*> QueryHitBox(const kp::Vec3& position, DIRECTION direction,
                                       const DamageObject& attack, float hitZRange, kp::LayerMask hitLayers);

}  // namespace KEZO
