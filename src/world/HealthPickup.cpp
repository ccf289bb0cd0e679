/*
 * Gives health to the first player found in range and then removes itself. LateUpdate refreshes
 * the player list, searches it and hands the player found to AddHealthToPlayer. The static
 * updatePlayer rebuilds the list of the latest instance at once, while other packs catch up in
 * their own LateUpdate.
 */
#include "world/HealthPickup.h"

#include <algorithm>

#include "audio/GlobalAudioPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "player/HealthSystem.h"
#include "world/FindPlayers.h"
#include "world/SpawnAt.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(HealthPickup) {
    t.Field("RestoreHP", &HealthPickup::RestoreHP);
    t.Field("pickupSFX", &HealthPickup::pickupSFX);
    t.Field("pickupEffect", &HealthPickup::pickupEffect);
    t.Field("pickUpRange", &HealthPickup::pickUpRange);
    t.Field("Players", &HealthPickup::Players);
    t.Method("AddHealthToPlayer", &HealthPickup::AddHealthToPlayer);
}

void HealthPickup::Awake() {
    instance = this;
}

void HealthPickup::Start() {
    Players = FindPlayers();
}

void HealthPickup::LateUpdate() {
    RefreshPlayers(Players);
    if (kp::GameObject* player = FirstPlayerWithin(Players, transform()->position(), pickUpRange))
        AddHealthToPlayer(player);
}

void HealthPickup::AddHealthToPlayer(kp::GameObject* player) {
    // A pack already marked for destruction heals nobody, so a second call before it is gone has
    // no effect.
    if (!player || gameObject()->destroyRequested()) return;
    if (HealthSystem* health = player->GetComponent<HealthSystem>()) {
        // The sum is held between 0 and the maximum: 9 health plus 3 with a maximum of 10 gives
        // 10. The event goes out after the new value is in place.
        health->CurrentHp = std::clamp(health->CurrentHp + RestoreHP, 0, health->MaxHp);
        health->SendUpdateEvent();
    } else {
        // The pack is used up even when there was nothing to heal.
        kp::Log::Warning("No HealthSystem component found on " + player->name());
    }
    const kp::Vec3 position = transform()->position();
    SpawnAt(pickupEffect.get(), position);
    if (!pickupSFX.empty()) GlobalAudioPlayer::PlaySFXAtPosition(pickupSFX, position);
    kp::Destroy(gameObject());
}

void HealthPickup::updatePlayer() {
    HealthPickup* current = instance.get();
    if (!current) return;
    current->Players = FindPlayers();
    std::string text = "UpdatePlayer: Players = ";
    for (const auto& player : current->Players)
        text += player->name() + "; ";
    kp::Log::Info(text);
}

}  // namespace KEZO
