#pragma once
// A diamond lying in the level: collected when a player comes within range (3D distance,
// checked after every frame), it adds to the stored diamond balance and disappears.
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class DiamondPickup : public kp::Component {
    KEZO_COMPONENT(DiamondPickup)
  public:
    // The last diamond pickup created.
    static inline kp::Ref<DiamondPickup> instance;

    int DiamondGain = 2;                           // diamonds added on collection
    std::string pickupSFX;                         // played at the pickup's position; none when empty
    kp::Ref<kp::GameObject> pickupEffect;          // created at the pickup's position
    float pickUpRange = 1.0f;                      // collection distance, world units
    std::vector<kp::Ref<kp::GameObject>> Players;  // the players (FindPlayers), found again when one is gone

    // Adds DiamondGain to the stored balance, refreshes the counter, plays the effect and sound,
    // and destroys the pickup.
    void AddDiamond();

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
};

}  // namespace KEZO
