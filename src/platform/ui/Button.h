#pragma once
// Button: a Selectable that runs `onClick` when tapped (pressed and released over it) while
// interactable. `onClick` holds the authored actions of the scene file and the listeners code
// adds; RemoveAllListeners + AddListener replaces the code's listeners.
#include "platform/ui/ActionList.h"
#include "platform/ui/Selectable.h"

namespace kezo::platform {

class Button : public Selectable, public IPointerClickHandler {
    KEZO_COMPONENT(Button)
  public:
    UIEvent<> onClick;

    Button() = default;
    Button(const Button& other) = default;

    // Runs onClick as a tap would: only when active, enabled and interactable.
    void Press();
    void OnPointerClick(const PointerEventData& eventData) override;
};

}  // namespace kezo::platform
