#pragma once
// The on-screen stick of the touch controls. Pressing or dragging moves the knob (kept within
// `radius` of the centre) and gives the input hub a unit direction, so any off-centre knob walks
// the fighter at full speed; on release the knob glides back and the direction is zero.
#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace KEZO {

class InputManager;

class UIJoystick : public kezo::platform::Component,
                   public kezo::platform::IPointerDownHandler,
                   public kezo::platform::IDragHandler,
                   public kezo::platform::IPointerUpHandler {
    KEZO_COMPONENT(UIJoystick)
  public:
    kezo::platform::Ref<kezo::platform::RectTransform> handle;  // the knob
    float radius = 40.0f;                                       // canvas units
    float autoReturnSpeed = 8.0f;                               // per second
    bool returnToStartPos = false;
    kezo::platform::Ref<kezo::platform::RectTransform> parentRect;  // the stick's own rectangle
    kezo::platform::Ref<InputManager> inputmanager;

    void OnEnable() override;
    void Update() override;
    void OnPointerDown(const kezo::platform::PointerEventData& eventData) override;
    void OnDrag(const kezo::platform::PointerEventData& eventData) override;
    void OnPointerUp(const kezo::platform::PointerEventData& eventData) override;
    // The stick follows the finger from its first movement.
    bool UsesDragThreshold() const override { return false; }

  private:
    // Puts the knob under the pointer, within the radius; returns its anchored position.
    kezo::platform::Vec2 KnobOffset(const kezo::platform::PointerEventData& eventData);
    void MoveKnob(const kezo::platform::PointerEventData& eventData);
};

}  // namespace KEZO
