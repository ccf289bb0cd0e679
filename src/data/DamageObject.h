#pragma once
// The record an attack hands to everything it hits. It is authored in fighter, enemy and weapon
// templates and shared by reference between the attacker and the receivers, so a receiver sees
// the attacker's current `inflictor`.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {
class GameObject;
}

namespace KEZO {

struct DamageObject {
    std::string animTrigger;      // animator trigger that plays the attack
    int damage = 0;               // health points the hit removes
    float duration = 1.0f;        // seconds in the attack state before the attacker is ready again
    float comboResetTime = 0.5f;  // seconds after `duration` in which a press continues the combo
    std::string hitSFX;           // sound effect played where the hit lands
    bool knockDown = false;
    bool slowMotionEffect = false;  // a landed hit starts the camera's slow motion
    bool DefenceOverride = false;   // cannot be blocked
    bool isGroundAttack = false;    // can strike a unit lying on the ground
    float CollSize = 0;             // hit box edge in x and y, world units
    float collDistance = 0;         // hit box centre in front of the attacker, world units
    float collHeight = 0;           // hit box centre above the attacker's position, world units
    // The attacker, written each time the record is used; never read from data files.
    kp::Ref<kp::GameObject> inflictor;

    DamageObject() = default;
    // An attack of `damage` points by `inflictor`, every other field at its default.
    DamageObject(int damage, kp::Ref<kp::GameObject> inflictor);

    static void Reflect(kp::RecordBuilder<DamageObject>& r);
};

}  // namespace KEZO
