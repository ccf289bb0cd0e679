#pragma once
// A unit's hit points (on the unit's root object). Every change is broadcast through the one
// process-wide OnHealthChange event with the unit's health fraction and root object.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace KEZO {

class HealthSystem : public kp::Component {
    KEZO_COMPONENT(HealthSystem)
  public:
    int MaxHp = 20;
    int CurrentHp = 20;
    bool invulnerable = false;

    // (fraction CurrentHp / MaxHp, the unit's root object), shared by all units.
    static kp::Event<float, kp::GameObject*> OnHealthChange;

    // Removes health (unless invulnerable); at 0 the unit's root receives "Death". The change
    // event follows in every case.
    void SubstractHealth(int damage);
    // Adds health up to MaxHp and raises the change event.
    void AddHealth(int amount);
    // Raises the change event with the current fraction when anyone listens.
    void SendUpdateEvent();
    bool isDead() const { return CurrentHp == 0; }

    void Start() override;
};

}  // namespace KEZO
