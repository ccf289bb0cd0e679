#pragma once
// The fighter's combat component, one per level. So far it holds what the level flow and the
// animation bridge use: the published instance, the hand bone, the model's bridge and body, the
// combat facing, the pending velocity applied at the next physics step, and the victory pose.
#include <optional>

#include "data/CombatTypes.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Rigidbody.h"
#include "world/Weapon.h"

namespace KEZO {

class UnitAnimator;

class PlayerCombat : public kezo::platform::Component {
    KEZO_COMPONENT(PlayerCombat)
  public:
    // The level's fighter; set at creation.
    static inline kezo::platform::Ref<PlayerCombat> instance;

    kezo::platform::Ref<kezo::platform::Transform> weaponBone;  // hand bone
    kezo::platform::Ref<UnitAnimator> animator;                 // the model's bridge, found at start
    kezo::platform::Ref<kezo::platform::Rigidbody> rb;
    DIRECTION currentDirection = DIRECTION::Right;  // combat facing
    std::optional<Weapon> currentWeapon;            // the held weapon, if any
    kezo::platform::Vec3 fixedVelocity{0, 0, 0};    // applied at the next physics step
    bool updateVelocity = false;

    // Stores a velocity for the body to take at this component's next physics step.
    void SetVelocity(const kezo::platform::Vec3& velocity);
    // The level is won: every running step of the fighter and its model stops, the fighter
    // stands still and plays its victory animation.
    void Victory();

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
};

}  // namespace KEZO
