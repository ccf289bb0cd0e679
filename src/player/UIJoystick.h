#pragma once
// The on-screen stick of the touch controls. Pressing or dragging moves the knob (kept within
// `radius` of the centre) and gives the input hub a unit direction, so any off-centre knob walks
// the fighter at full speed; on release the knob glides back and the direction is zero.
// With `knobIdleOpacity` set (0..1) the knob's image is that see-through at rest and
// `knobHeldOpacity` while a finger holds the stick; negative (the default) leaves it as authored.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace KEZO {

class InputManager;

class UIJoystick : public kp::Component,
                   public kp::IPointerDownHandler,
                   public kp::IDragHandler,
                   public kp::IPointerUpHandler {
    KEZO_COMPONENT(UIJoystick)
  public:
    kp::Ref<kp::RectTransform> handle;  // the knob
    float radius = 40.0f;               // canvas units
    float autoReturnSpeed = 8.0f;       // per second
    bool returnToStartPos = false;
    kp::Ref<kp::RectTransform> parentRect;  // the stick's own rectangle
    kp::Ref<InputManager> inputmanager;
    float knobIdleOpacity = -1;
    float knobHeldOpacity = 0.9f;

    void OnEnable() override;
    void Update() override;
    void OnPointerDown(const kp::PointerEventData& eventData) override;
    void OnDrag(const kp::PointerEventData& eventData) override;
    void OnPointerUp(const kp::PointerEventData& eventData) override;
    // The stick follows the finger from its first movement.
    bool UsesDragThreshold() const override { return false; }

  private:
    // Puts the knob under the pointer, within the radius; returns its anchored position.
    kp::Vec2 KnobOffset(const kp::PointerEventData& eventData);
    void MoveKnob(const kp::PointerEventData& eventData);
    void ShowHeld(bool held);
};

}  // namespace KEZO
