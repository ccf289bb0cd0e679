#pragma once
// A health pack lying in the level: when a player comes within range (3D distance, checked
// after every frame) it restores that player's health, up to its maximum, and disappears.
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class HealthPickup : public kp::Component {
    KEZO_COMPONENT(HealthPickup)
  public:
    // The last health pickup created.
    static inline kp::Ref<HealthPickup> instance;

    int RestoreHP = 1;                             // health points restored
    std::string pickupSFX;                         // played at the pickup's position; none when empty
    kp::Ref<kp::GameObject> pickupEffect;          // created at the pickup's position
    float pickUpRange = 1.0f;                      // collection distance, world units
    std::vector<kp::Ref<kp::GameObject>> Players;  // the players (FindPlayers), found again when one is gone

    // Heals `player` through its HealthSystem (logged when it has none), plays the effect and
    // sound, and destroys the pickup.
    void AddHealthToPlayer(kp::GameObject* player);
    // After a new player object was made: the current instance finds the players again.
    static void updatePlayer();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
};

}  // namespace KEZO
