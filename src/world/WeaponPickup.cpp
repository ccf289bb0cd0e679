/*
 * Watches the distance to the players every frame and announces itself by message, with
 * playerinRange remembering that someone has been told. The pickup never equips anyone on its own:
 * it waits for OnPickup, which plays the effects, hands over the weapon and then requests its own
 * destruction.
 */
#include "world/WeaponPickup.h"

#include "audio/GlobalAudioPlayer.h"
#include "data/CombatTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "player/PlayerCombat.h"
#include "world/FindPlayers.h"
#include "world/SpawnAt.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(WeaponPickup) {
    t.Field("weapon", &WeaponPickup::weapon);
    t.Field("SFX", &WeaponPickup::SFX);
    t.Field("pickupEffect", &WeaponPickup::pickupEffect);
    t.Field("pickUpRange", &WeaponPickup::pickUpRange);
    t.Field("Players", &WeaponPickup::Players);
    t.Method("OnPickup", &WeaponPickup::OnPickup);
    t.Method("GiveWeaponToPlayer", &WeaponPickup::GiveWeaponToPlayer);
}

// Each pickup overwrites the shared reference as it wakes, so the latest one holds it.
void WeaponPickup::Awake() {
    instance = this;
}

void WeaponPickup::Start() {
    Players = FindPlayers();
}

void WeaponPickup::LateUpdate() {
    Check_Nearby_Player_To_Pickup();
}

void WeaponPickup::Check_Nearby_Player_To_Pickup() {
    // Done before the loop so that distances are taken to current player objects; entries that are
    // still empty are skipped below.
    RefreshPlayers(Players);
    const kp::Vec3 position = transform()->position();
    const kp::Ref<kp::GameObject> self = gameObject();
    for (const kp::Ref<kp::GameObject>& player : Players) {
        kp::GameObject* p = player.get();
        if (!p) continue;
        const float d = glm::distance(p->transform()->position(), position);
        // The empty playerinRange makes the message go out once on entry and not every frame. Both
        // comparisons are strict: with a range of 1, a distance of 0.9 announces the item, while
        // exactly 1 changes nothing.
        if (d < pickUpRange && !playerinRange) {
            playerinRange = player;
            p->SendMessage(UnitMessage::ItemInRange, self);
            return;
        }
        if (d > pickUpRange && playerinRange) {
            p->SendMessage(UnitMessage::ItemOutOfRange, self);
            playerinRange = nullptr;
        }
    }
}

void WeaponPickup::OnPickup(kp::GameObject* player) {
    // Keeps a second OnPickup, arriving before the object is really gone, from giving the weapon
    // twice.
    if (gameObject()->destroyRequested()) return;
    SpawnAt(pickupEffect.get(), transform()->position());
    if (!SFX.empty()) GlobalAudioPlayer::PlaySFX(SFX);
    GiveWeaponToPlayer(player);
    kp::Destroy(gameObject());
    if (PlayerCombat::instance) PlayerCombat::instance->isItem_inRange = false;
}

void WeaponPickup::GiveWeaponToPlayer(kp::GameObject* player) {
    // A null player or one without PlayerCombat is passed over silently.
    if (PlayerCombat* combat = player ? player->GetComponent<PlayerCombat>() : nullptr)
        combat->equipWeapon(weapon);
}

// Refreshes just the pickup held in instance; other pickups depend on RefreshPlayers in their own
// frame check.
void WeaponPickup::updatePlayer() {
    WeaponPickup* current = instance.get();
    if (!current) return;
    current->Players = FindPlayers();
    std::string text = "UpdatePlayer: Players = ";
    for (const auto& player : current->Players)
        text += player->name() + "; ";
    kp::Log::Info(text);
}

}  // namespace KEZO
