#pragma once
// Shows the chosen fighter's HUD portrait in an image element when it first becomes active; the
// authored image stays when no portrait was recorded.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace kezo::platform {
class Image;
}

namespace KEZO {

class HUDPlayerPortrait : public kp::Component {
    KEZO_COMPONENT(HUDPlayerPortrait)
  public:
    kp::Ref<kp::Image> playerPortrait;

    void Start() override;
};

}  // namespace KEZO
