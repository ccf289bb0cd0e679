#pragma once

#include "platform/Alias.h"
// The damage-receiver interface. Components that can be hit (the fighter, enemies, breakables)
// derive from it beside Component; hit tests find them on each collider's object.
namespace kezo::platform {
class GameObject;
}

namespace KEZO {

struct DamageObject;

class IDamagable {
  public:
    virtual ~IDamagable() = default;
    // Takes one hit; the record is the attacker's own, shared, with `inflictor` set.
    virtual void Hit(DamageObject& damageObject) = 0;
};

// The first component of `object` that receives damage, or nullptr (also for a null object).
IDamagable* FindDamagable(const kp::GameObject* object);

}  // namespace KEZO
