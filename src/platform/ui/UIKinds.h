#pragma once
// What UI roles a component plays, found once per component type (the layout pass asks for every
// component of every UI object each frame, and a dynamic_cast per question costs more than the
// layout itself).
#include <cstdint>

namespace kezo::platform {

class Component;
class GameObject;
class RectTransform;

enum UIKind : uint8_t {
    kUIRect = 1,
    kUIGraphic = 2,
    kUILayoutGroup = 4,
    kUISelectable = 8,
    kUISlider = 16,
    kUICanvasGroup = 32,
    kUIFitter = 64,
};

// The UIKind bits of a component.
uint8_t UIKindsOf(const Component* component);
// The object's RectTransform, or nullptr.
RectTransform* FindRectTransform(const GameObject* object);

}  // namespace kezo::platform
