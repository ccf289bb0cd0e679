#pragma once
// Blinks a button's graphic for a moment when it is pressed for good (a "start" press), in
// unscaled time so that it also blinks in a paused game.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"

namespace KEZO {

class ButtonFlicker : public kp::Component {
    KEZO_COMPONENT(ButtonFlicker)
  public:
    kp::Ref<kp::Graphic> graphic;  // this object's graphic when empty
    float interval = 0.08f;        // seconds between two blinks
    float duration = 0.6f;         // seconds of blinking

    // Starts blinking (again from the start when it already blinks).
    void StartFlicker();

  private:
    kp::Sequence Flicker();
};

}  // namespace KEZO
