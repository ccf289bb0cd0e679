#pragma once
// Selectable: the pointer states shared by buttons and sliders (normal, highlighted while a
// pointer is over it, pressed while one holds it, disabled when not interactable or a
// CanvasGroup above forbids it) and the colour transition that shows them on a target graphic.
// The transition multiplies the graphic's own colour, so code may still set `color`.
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"

namespace kezo::platform {

class Graphic;

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;  // scales the chosen colour (1..5)
    float fadeDuration = 0.1f;     // unscaled seconds

    static void Reflect(RecordBuilder<ColorBlock>& r);
};

// Sprites shown instead of the target image's sprite, for the SpriteSwap transition.
struct SpriteState {
    SpritePtr highlightedSprite;
    SpritePtr pressedSprite;
    SpritePtr disabledSprite;

    static void Reflect(RecordBuilder<SpriteState>& r);
};

enum class SelectableTransition { None, ColorTint, SpriteSwap };
enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
  public:
    bool interactable = true;
    SelectableTransition transition = SelectableTransition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    Ref<Graphic> targetGraphic;  // defaults to a graphic on the same object

    Selectable() = default;
    Selectable(const Selectable& other);

    // Interactable, and every CanvasGroup above allows interaction.
    bool IsInteractable() const;
    // The state shown now.
    SelectionState currentState() const;
    // The graphic the transition drives: `targetGraphic`, else one on this object.
    Graphic* target() const;
    bool isPointerInside() const { return pointersInside_ > 0; }
    bool isPointerDown() const { return pointersDown_ > 0; }

    void OnPointerEnter(const PointerEventData& eventData) override;
    void OnPointerExit(const PointerEventData& eventData) override;
    void OnPointerDown(const PointerEventData& eventData) override;
    void OnPointerUp(const PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    // Engine use: shows the current state (the UI system calls it every layout pass).
    void RefreshState(bool instant = false);

  private:
    int pointersInside_ = 0;
    int pointersDown_ = 0;
    SelectionState shown_ = SelectionState::Normal;
    bool shownOnce_ = false;
};

template <class T>
void ReflectSelectable(TypeBuilder<T>& t) {
    t.Field("interactable", &Selectable::interactable);
    t.Field("transition", &Selectable::transition);
    t.Field("colors", &Selectable::colors);
    t.Field("spriteState", &Selectable::spriteState);
    t.Field("targetGraphic", &Selectable::targetGraphic);
}

}  // namespace kezo::platform
