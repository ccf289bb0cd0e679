#pragma once
// A trigger volume that removes whatever falls into it (pits, off-level drops) and may restart
// the level when the fighter or an enemy is lost there.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class KillBox : public kp::Component {
    KEZO_COMPONENT(KillBox)
  public:
    bool RestartOnPlayerKill = false;
    bool RestartOnEnemyKill = false;

    void OnTriggerEnter(kp::Collider& other) override;

  private:
    // Fades the screen out when there is a screen manager, then loads the active scene again.
    kp::Sequence RestartLevel();
};

}  // namespace KEZO
