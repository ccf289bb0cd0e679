#pragma once
// Places the level's fighter at this object's pose when the scene is created: the fighter chosen
// in the menus, or the scene's default one. A fighter already in the scene under the chosen
// template's name is reused and moved here; a new copy is watched for its first half second and
// a drift of more than half a unit from the spawn point is logged.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace KEZO {

class PlayerSpawnPoint : public kp::Component {
    KEZO_COMPONENT(PlayerSpawnPoint)
  public:
    // The fighter used when none was chosen in the menus.
    kp::Ref<kp::GameObject> defaultPlayerPrefab;

    // Drift from the spawn point (world units) above which the position check warns.
    static constexpr float kAllowedDrift = 0.5f;

    // The fighter this spawn point placed (or reused); null before Awake or without a template.
    kp::GameObject* spawned() const { return spawned_.get(); }

    void Awake() override;
    void OnEnable() override;

  private:
    // Sets the fighter's pose (and its body's) to the spawn point's and syncs the physics world.
    void Place(kp::GameObject* player) const;
    // Logs a warning when `player` is more than kAllowedDrift from the spawn point.
    void CheckPosition(const kp::GameObject* player, const std::string& label) const;
    kp::Sequence CheckSequence(kp::Ref<kp::GameObject> player);

    kp::Ref<kp::GameObject> spawned_;
    bool checkPending_ = false;  // a new copy waits for its position check
};

}  // namespace KEZO
