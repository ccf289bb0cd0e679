#pragma once
// A weapon lying in the level. It tells a player who comes within range that it is there (the
// "ItemInRange" / "ItemOutOfRange" messages, by 3D distance after every frame); the player picks
// it up with the action button, which sends "OnPickup", and the pickup hands its weapon over.
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "world/Weapon.h"

namespace KEZO {

class WeaponPickup : public kp::Component {
    KEZO_COMPONENT(WeaponPickup)
  public:
    // The last weapon pickup created.
    static inline kp::Ref<WeaponPickup> instance;

    Weapon weapon;                                 // handed to the player
    std::string SFX;                               // played flat on pickup
    kp::Ref<kp::GameObject> pickupEffect;          // created at the pickup
    float pickUpRange = 1.0f;                      // world units
    std::vector<kp::Ref<kp::GameObject>> Players;  // the players (FindPlayers), found again when one is gone
    kp::Ref<kp::GameObject> playerinRange;         // the player told about it

    // Tells the first player entering the range, and the told player leaving it.
    void Check_Nearby_Player_To_Pickup();
    // The "OnPickup" message: effect, sound, the weapon to the player, and the pickup is gone.
    void OnPickup(kp::GameObject* player);
    // Equips the player's combat component, when it has one, with the weapon.
    void GiveWeaponToPlayer(kp::GameObject* player);
    // After a new player object was made: the current instance finds the players again.
    static void updatePlayer();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
};

}  // namespace KEZO
