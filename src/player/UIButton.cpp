/*
 * Turns pointer presses on a touch control into combat actions for the static input hub, and shows
 * the held state by opacity and scale. The pointer handlers write `pressed`; Update reads it each
 * frame to repeat the defend flag and the opacity.
 */
#include "player/UIButton.h"

#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "player/InputManager.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UIButton) {
    t.Field("actionDown", &UIButton::actionDown);
    t.Field("actionUp", &UIButton::actionUp);
    t.Field("updateEveryFrame", &UIButton::updateEveryFrame);
    t.Field("pressed", &UIButton::pressed);
    t.Field("idleOpacity", &UIButton::idleOpacity);
    t.Field("pressedOpacity", &UIButton::pressedOpacity);
    t.Field("pressedScale", &UIButton::pressedScale);
}

void UIButton::OnPointerDown(const kp::PointerEventData&) {
    InputManager::CombatInputEvent(actionDown);
    pressed = true;
    ShowOpacity();
    ShowSize();
}

void UIButton::OnPointerUp(const kp::PointerEventData&) {
    InputManager::CombatInputEvent(actionUp);
    pressed = false;
    ShowOpacity();
    ShowSize();
}

void UIButton::Update() {
    if (updateEveryFrame) InputManager::OnDefendButtonPress(pressed);
    ShowOpacity();
}

void UIButton::ShowOpacity() {
    if (idleOpacity < 0) return;
    if (auto* image = GetComponent<kp::Graphic>()) image->color.a = pressed ? pressedOpacity : idleOpacity;
}

// `idleOpacity` switches the size effect as well: while it is negative, `pressedScale` has no
// effect.
void UIButton::ShowSize() {
    if (idleOpacity < 0) return;
    transform()->SetLocalScale(kp::Vec3(pressed ? pressedScale : 1.0f));
}

}  // namespace KEZO
