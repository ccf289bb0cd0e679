/*
 * Keeps a unit's hit points between 0 and MaxHp and broadcasts the resulting fraction. Damage and
 * healing clamp first and then go through SendUpdateEvent; Start calls it too, so listeners
 * already subscribed learn the initial value before anything changes.
 */
#include "player/HealthSystem.h"

#include <algorithm>

#include "platform/core/GameObject.h"

namespace KEZO {

using namespace kezo::platform;

Event<float, GameObject*> HealthSystem::OnHealthChange;

KEZO_REGISTER(HealthSystem) {
    t.Field("MaxHp", &HealthSystem::MaxHp);
    t.Field("CurrentHp", &HealthSystem::CurrentHp);
    t.Field("invulnerable", &HealthSystem::invulnerable);
    t.Method("SubstractHealth", &HealthSystem::SubstractHealth);
    t.Method("AddHealth", &HealthSystem::AddHealth);
    t.Method("SendUpdateEvent", &HealthSystem::SendUpdateEvent);
}

void HealthSystem::Start() {
    SendUpdateEvent();
}

void HealthSystem::SubstractHealth(int damage) {
    if (!invulnerable) {
        // With 5 points left, a damage of 8 gives -3, which is clamped to 0; "Death" then goes out
        // before the change event.
        CurrentHp = std::clamp(CurrentHp - damage, 0, MaxHp);
        if (CurrentHp == 0) gameObject()->SendMessage("Death");
    }
    SendUpdateEvent();
}

void HealthSystem::AddHealth(int amount) {
    CurrentHp = std::clamp(CurrentHp + amount, 0, MaxHp);
    SendUpdateEvent();
}

void HealthSystem::SendUpdateEvent() {
    if (!OnHealthChange.HasSubscribers()) return;
    // Kept as written (1 / MaxHp) x CurrentHp: listeners compare the result with exactly 0.
    float percentage = (1.0f / static_cast<float>(MaxHp)) * static_cast<float>(CurrentHp);
    OnHealthChange.Raise(percentage, gameObject());
}

}  // namespace KEZO
