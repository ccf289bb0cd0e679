/*
 * Registers Button's fields and its Press method, and routes pointer clicks through Press so both
 * obey the same checks.
 */
#include "platform/ui/Button.h"

namespace kezo::platform {

KEZO_REGISTER(Button) {
    ReflectSelectable(t);
    t.Field("onClick", &Button::onClick);
    t.Method("Press", &Button::Press);
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) {
    Press();
}

}  // namespace kezo::platform
