#pragma once
// A thrown or fired object that flies straight along x and hurts the enemies it passes
// through; the fighter and props do not stop it. Its object carries a rigid body and a collider,
// which becomes a trigger volume when it starts.
#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class Projectile : public kp::Component {
    KEZO_COMPONENT(Projectile)
  public:
    float speed = 10.0f;                     // units per second
    DIRECTION direction = DIRECTION::Right;  // sign of the flight along x
    bool destroyOnHit = false;               // gone after the first enemy it hurts
    kp::Ref<kp::GameObject> EffectOnSpawn;   // created where it starts
    DamageObject damage;                     // delivered to each enemy it touches

    // Sets the attack delivered on contact (the firer's weapon attack).
    void SetDamage(const DamageObject& damageObject) { damage = damageObject; }

    void Start() override;
    void OnTriggerEnter(kp::Collider& other) override;
};

}  // namespace KEZO
