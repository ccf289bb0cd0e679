#pragma once
// An action button of the touch controls: a press raises one combat action and a release
// another; a button with `updateEveryFrame` (the defend button) also mirrors its pressed state
// into the hub's held defend flag every frame.
#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"

namespace KEZO {

class UIButton : public kp::Component, public kp::IPointerDownHandler, public kp::IPointerUpHandler {
    KEZO_COMPONENT(UIButton)
  public:
    INPUTACTION actionDown = INPUTACTION::NONE;  // raised on press
    INPUTACTION actionUp = INPUTACTION::NONE;    // raised on release
    bool updateEveryFrame = false;               // mirror `pressed` into the defend flag
    bool pressed = false;

    void Update() override;
    void OnPointerDown(const kp::PointerEventData& eventData) override;
    void OnPointerUp(const kp::PointerEventData& eventData) override;
};

}  // namespace KEZO
