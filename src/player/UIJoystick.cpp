/*
 * Turns a finger on the stick into a unit direction written straight into the hub's `dir`. Press
 * and drag share MoveKnob; release only sets `returnToStartPos`, after which Update brings the
 * knob home and writes zero directions. While the stick is held Update returns early, so it does
 * not overwrite the finger's direction.
 */
#include "player/UIJoystick.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "player/InputManager.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UIJoystick) {
    t.Field("handle", &UIJoystick::handle);
    t.Field("radius", &UIJoystick::radius);
    t.Field("autoReturnSpeed", &UIJoystick::autoReturnSpeed);
    t.Field("returnToStartPos", &UIJoystick::returnToStartPos);
    t.Field("parentRect", &UIJoystick::parentRect);
    t.Field("inputmanager", &UIJoystick::inputmanager);
    t.Field("knobIdleOpacity", &UIJoystick::knobIdleOpacity);
    t.Field("knobHeldOpacity", &UIJoystick::knobHeldOpacity);
}

void UIJoystick::OnEnable() {
    inputmanager = kp::FindObjectOfType<InputManager>();
    returnToStartPos = true;
    if (handle) handle->transform()->SetParent(transform());
    parentRect = GetComponent<kp::RectTransform>();
    ShowHeld(false);
}

void UIJoystick::ShowHeld(bool held) {
    if (knobIdleOpacity < 0 || !handle) return;
    if (auto* knob = handle->GetComponent<kp::Graphic>())
        knob->color.a = held ? knobHeldOpacity : knobIdleOpacity;
}

// `handle` must be set, as MoveKnob checks before calling. If the pointer cannot be projected onto
// the rectangle, the knob's present offset is used. With a radius of 40, an offset of (60, 80) has
// length 100 and is cut to (24, 32).
kp::Vec2 UIJoystick::KnobOffset(const kp::PointerEventData& eventData) {
    kp::Vec3 world;
    if (kp::RectTransformUtility::ScreenPointToWorldPointInRectangle(parentRect.get(), eventData.position,
                                                                     eventData.pressEventCamera, world))
        handle->transform()->SetPosition(world);
    kp::Vec2 p = handle->anchoredPosition();
    if (glm::length(p) > radius) {
        p = glm::normalize(p) * radius;
        handle->SetAnchoredPosition(p);
    }
    return p;
}

void UIJoystick::MoveKnob(const kp::PointerEventData& eventData) {
    if (!handle) return;
    const kp::Vec2 p = KnobOffset(eventData);
    handle->SetAnchoredPosition(p);
    if (inputmanager) inputmanager->dir = kp::NormalizedOrZero(p);
}

void UIJoystick::OnPointerDown(const kp::PointerEventData& eventData) {
    returnToStartPos = false;
    MoveKnob(eventData);
    ShowHeld(true);
}

void UIJoystick::OnDrag(const kp::PointerEventData& eventData) {
    MoveKnob(eventData);
}

void UIJoystick::OnPointerUp(const kp::PointerEventData&) {
    returnToStartPos = true;
    ShowHeld(false);
}

void UIJoystick::Update() {
    if (!returnToStartPos || !handle) return;
    kp::Vec2 p = handle->anchoredPosition();
    if (p != kp::Vec2(0, 0)) {
        // Each frame removes a share of what is left, so the knob slows as it nears the centre: at
        // speed 8 and a 0.02 s frame, 16% goes, and 40 becomes 33.6.
        p -= p * autoReturnSpeed * kp::Time::deltaTime();
        handle->SetAnchoredPosition(p);
        if (inputmanager) inputmanager->dir = kp::Vec2(0, 0);
    } else {
        returnToStartPos = false;
    }
}

}  // namespace KEZO
