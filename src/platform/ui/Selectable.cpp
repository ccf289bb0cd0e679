/*
 * Turns pointer events and interactability into one of four states and shows that state on a
 * graphic by tint or sprite. The pointer handlers only adjust two counters and call RefreshState,
 * which derives the state afresh and touches the graphic when it differs from the one last shown.
 * Enabling forces a first, instant display; disabling clears the counters and gives the graphic
 * its plain look back.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"

KEZO_ENUM_NAMES(kezo::platform::SelectableTransition, {"None", 0}, {"ColorTint", 1}, {"SpriteSwap", 2})

namespace kezo::platform {

void ColorBlock::Reflect(RecordBuilder<ColorBlock>& r) {
    r.Field("normalColor", &ColorBlock::normalColor);
    r.Field("highlightedColor", &ColorBlock::highlightedColor);
    r.Field("pressedColor", &ColorBlock::pressedColor);
    r.Field("disabledColor", &ColorBlock::disabledColor);
    r.Field("colorMultiplier", &ColorBlock::colorMultiplier);
    r.Field("fadeDuration", &ColorBlock::fadeDuration);
}

void SpriteState::Reflect(RecordBuilder<SpriteState>& r) {
    r.Field("highlightedSprite", &SpriteState::highlightedSprite);
    r.Field("pressedSprite", &SpriteState::pressedSprite);
    r.Field("disabledSprite", &SpriteState::disabledSprite);
}

// The pointer counters and the shown state are left at their defaults, because pointers resting on
// the original are not on the copy.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      interactable(other.interactable),
      transition(other.transition),
      colors(other.colors),
      spriteState(other.spriteState),
      targetGraphic(other.targetGraphic) {}

bool Selectable::IsInteractable() const {
    // The object is checked first, since the group lookup needs one.
    return interactable && gameObject() && CanvasGroup::EffectOn(gameObject()).interactable;
}

SelectionState Selectable::currentState() const {
    // The order is the priority: disabled hides the pointers, and a held press stays Pressed even
    // after the pointer has left.
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointersDown_ > 0) return SelectionState::Pressed;
    if (pointersInside_ > 0) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

Graphic* Selectable::target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::RefreshState(bool instant) {
    SelectionState state = currentState();
    // Keeps repeated calls cheap and stops a running fade from being restarted on every layout
    // pass.
    if (shownOnce_ && state == shown_) return;
    shown_ = state;
    shownOnce_ = true;
    Graphic* g = target();
    if (!g) return;
    if (transition == SelectableTransition::ColorTint) {
        Color c = state == SelectionState::Disabled      ? colors.disabledColor
                  : state == SelectionState::Pressed     ? colors.pressedColor
                  : state == SelectionState::Highlighted ? colors.highlightedColor
                                                         : colors.normalColor;
        // The multiplier is held to 1..5 and each channel, alpha included, is capped at 1: 0.78
        // times 2 is 1.56 and becomes 1.
        float k = std::clamp(colors.colorMultiplier, 1.0f, 5.0f);
        c = Color(std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f),
                  std::min(c.a * k, 1.0f));
        g->CrossFadeColor(c, instant ? 0.0f : colors.fadeDuration);
    } else if (transition == SelectableTransition::SpriteSwap) {
        if (auto* image = dynamic_cast<Image*>(g)) {
            // Normal sets no override, so the image's own sprite shows again.
            image->overrideSprite = state == SelectionState::Disabled      ? spriteState.disabledSprite
                                    : state == SelectionState::Pressed     ? spriteState.pressedSprite
                                    : state == SelectionState::Highlighted ? spriteState.highlightedSprite
                                                                           : nullptr;
        }
    }
}

void Selectable::OnPointerEnter(const PointerEventData&) {
    // A count rather than a flag, so one of several pointers leaving does not end the highlight.
    ++pointersInside_;
    RefreshState();
}

void Selectable::OnPointerExit(const PointerEventData&) {
    // An exit may arrive after OnDisable has zeroed the count; the floor stops it from going
    // negative and swallowing the next enter.
    pointersInside_ = std::max(0, pointersInside_ - 1);
    RefreshState();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    ++pointersDown_;
    RefreshState();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pointersDown_ = std::max(0, pointersDown_ - 1);
    RefreshState();
}

void Selectable::OnEnable() {
    // Makes RefreshState run even when the state equals the one shown before.
    shownOnce_ = false;
    RefreshState(true);
}

void Selectable::OnDisable() {
    pointersInside_ = pointersDown_ = 0;
    shownOnce_ = false;
    Graphic* g = target();
    if (!g) return;
    // The tint is multiplied in, so white restores the graphic's own colour.
    if (transition == SelectableTransition::ColorTint) g->CrossFadeColor(Color(1, 1, 1, 1), 0);
    if (transition == SelectableTransition::SpriteSwap)
        if (auto* image = dynamic_cast<Image*>(g)) image->overrideSprite = nullptr;
}

}  // namespace kezo::platform
