#pragma once
// An action button of the touch controls: a press raises one combat action and a release
// another; a button with `updateEveryFrame` (the defend button) also mirrors its pressed state
// into the hub's held defend flag every frame.
//
// Its look: with `idleOpacity` set (0..1), the button's own image is drawn that see-through so
// the fight behind it shows, and while held at `pressedOpacity`, the button at `pressedScale` of
// its own size (which is 1; the player's size setting scales on top, TouchControlsSettings), so a
// press is plain to see. The image keeps whatever colour it is given otherwise. A negative
// `idleOpacity` (the default) leaves the button as authored.
#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerEvents.h"

namespace KEZO {

class UIButton : public kp::Component, public kp::IPointerDownHandler, public kp::IPointerUpHandler {
    KEZO_COMPONENT(UIButton)
  public:
    INPUTACTION actionDown = INPUTACTION::NONE;  // raised on press
    INPUTACTION actionUp = INPUTACTION::NONE;    // raised on release
    bool updateEveryFrame = false;               // mirror `pressed` into the defend flag
    bool pressed = false;
    float idleOpacity = -1;       // opacity of the image while not held; negative: as authored
    float pressedOpacity = 0.9f;  // while held
    float pressedScale = 0.9f;    // size while held (its own size is 1)

    void Update() override;
    void OnPointerDown(const kp::PointerEventData& eventData) override;
    void OnPointerUp(const kp::PointerEventData& eventData) override;

  private:
    // The opacity every frame (others recolour some buttons); the size only when it changes, so
    // that a size factor set on top is not undone.
    void ShowOpacity();
    void ShowSize();
};

}  // namespace KEZO
