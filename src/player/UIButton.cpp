#include "player/UIButton.h"

#include "player/InputManager.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UIButton) {
    t.Field("actionDown", &UIButton::actionDown);
    t.Field("actionUp", &UIButton::actionUp);
    t.Field("updateEveryFrame", &UIButton::updateEveryFrame);
    t.Field("pressed", &UIButton::pressed);
}

void UIButton::OnPointerDown(const kp::PointerEventData&) {
    InputManager::CombatInputEvent(actionDown);
    pressed = true;
}

void UIButton::OnPointerUp(const kp::PointerEventData&) {
    InputManager::CombatInputEvent(actionUp);
    pressed = false;
}

void UIButton::Update() {
    if (updateEveryFrame) InputManager::OnDefendButtonPress(pressed);
}

}  // namespace KEZO
