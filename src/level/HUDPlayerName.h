#pragma once
// On a HUD text element: shows the chosen fighter's name when it first becomes active, or leaves
// the authored text when no name was recorded.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class HUDPlayerName : public kp::Component {
    KEZO_COMPONENT(HUDPlayerName)
  public:
    void Start() override;
};

}  // namespace KEZO
