/*
 * Turns a player's nearness into a one-time addition to the stored diamond balance. LateUpdate
 * repairs the player list before it measures distances, so a replaced fighter is found in time for
 * the same check. The first player in range triggers AddDiamond, which ends by requesting the
 * object's destruction.
 */
#include "world/DiamondPickup.h"

#include "audio/GlobalAudioPlayer.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "ui/Ix_Diamond.h"
#include "world/FindPlayers.h"
#include "world/SpawnAt.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(DiamondPickup) {
    t.Field("DiamondGain", &DiamondPickup::DiamondGain);
    t.Field("pickupSFX", &DiamondPickup::pickupSFX);
    t.Field("pickupEffect", &DiamondPickup::pickupEffect);
    t.Field("pickUpRange", &DiamondPickup::pickUpRange);
    t.Field("Players", &DiamondPickup::Players);
    t.Method("AddDiamond", &DiamondPickup::AddDiamond);
}

void DiamondPickup::Awake() {
    instance = this;
}

void DiamondPickup::Start() {
    Players = FindPlayers();
}

void DiamondPickup::LateUpdate() {
    RefreshPlayers(Players);
    if (FirstPlayerWithin(Players, transform()->position(), pickUpRange)) AddDiamond();
}

void DiamondPickup::AddDiamond() {
    if (gameObject()->destroyRequested()) return;  // already collected this frame
    // The balance is stored before the counter is refreshed: 10 diamonds and the default gain of 2
    // make 12.
    GLOBAL_VALUE::Diamond(GLOBAL_VALUE::Diamond() + DiamondGain);
    Ix_Diamond::Update_Diamond_All();
    const kp::Vec3 position = transform()->position();
    SpawnAt(pickupEffect.get(), position);
    if (!pickupSFX.empty()) GlobalAudioPlayer::PlaySFXAtPosition(pickupSFX, position);
    kp::Destroy(gameObject());
}

}  // namespace KEZO
