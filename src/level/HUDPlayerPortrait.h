#pragma once
// Shows the chosen fighter's HUD portrait in an image element when it first becomes active; the
// authored image stays when no portrait was recorded.
#include "platform/core/Component.h"

namespace kezo::platform {
class Image;
}

namespace KEZO {

class HUDPlayerPortrait : public kezo::platform::Component {
    KEZO_COMPONENT(HUDPlayerPortrait)
  public:
    kezo::platform::Ref<kezo::platform::Image> playerPortrait;

    void Start() override;
};

}  // namespace KEZO
