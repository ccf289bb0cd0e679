/*
 * Turns a position, a facing and an attack record into an in-front test and a physics query along
 * world X. IsFacingTarget reduces to IsFacingPoint, and QueryHitBox sends exactly the box that
 * MakeHitBox builds.
 */
#include "data/CombatGeometry.h"

#include "data/DamageObject.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics.h"

namespace KEZO {

namespace kp = kezo::platform;

bool IsFacingPoint(const kp::Vec3& position, DIRECTION direction, const kp::Vec3& target) {
    // Up and Down match neither branch, so a unit with such a facing has nothing in front of it.
    return (target.x > position.x && direction == DIRECTION::Left) ||
           (target.x < position.x && direction == DIRECTION::Right);
}

bool IsFacingTarget(const kp::Vec3& position, DIRECTION direction, const kp::GameObject* target) {
    if (!target) return false;
    return IsFacingPoint(position, direction, target->transform()->position());
}

HitBox MakeHitBox(const kp::Vec3& position, DIRECTION direction, const DamageObject& attack,
                  float hitZRange) {
    HitBox box;
    // At x 10 with collDistance 2, the centre lands at x 12 facing Left and at x 8 facing Right.
    box.center = position + kp::Vec3(0, attack.collHeight, 0) +
                 kp::Vec3(attack.collDistance * FacingFactor(direction), 0, 0);
    // CollSize is a full edge, so it is halved: 1 reaches 0.5 to each side of the centre.
    box.halfExtents = kp::Vec3(attack.CollSize / 2, attack.CollSize / 2, hitZRange / 2);
    return box;
}

std::vector<kp::Collider*> QueryHitBox(const kp::Vec3& position, DIRECTION direction,
                                       const DamageObject& attack, float hitZRange, kp::LayerMask hitLayers) {
    const HitBox box = MakeHitBox(position, direction, attack, hitZRange);
    return kp::Physics::OverlapBox(box.center, box.halfExtents, kp::IdentityQuat(), hitLayers,
                                   kp::QueryTriggers::Collide);
}

}  // namespace KEZO
