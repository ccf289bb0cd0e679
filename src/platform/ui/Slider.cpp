/*
 * Keeps a number within a range, shows it by moving the anchors of a fill and a handle, and sets
 * it from the pointer. A press or drag is converted to the local units of the area around the
 * handle or fill, turned into a fraction, and passed through SetNormalizedValue to SetValue, which
 * clamps, stores, redraws and then notifies. SetValueWithoutNotify and OnEnable take the same
 * route without the event.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/ui/Image.h"

KEZO_ENUM_NAMES(kezo::platform::SliderDirection, {"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2},
                {"TopToBottom", 3})

namespace kezo::platform {

void Slider::Reflect(TypeBuilder<Slider>& t) {
    ReflectSelectable(t);
    t.Field("fillRect", &Slider::fillRect);
    t.Field("handleRect", &Slider::handleRect);
    t.Field("direction", &Slider::direction);
    t.Field("minValue", &Slider::minValue);
    t.Field("maxValue", &Slider::maxValue);
    t.Field("wholeNumbers", &Slider::wholeNumbers);
    t.Field("value", &Slider::value_);
    t.Field("onValueChanged", &Slider::onValueChanged);
    t.Method("SetValue", &Slider::SetValue);
}

KEZO_REGISTER(Slider) {
    Slider::Reflect(t);
}

// handleOffset_ is not copied, as it belongs to a press in progress.
Slider::Slider(const Slider& other)
    : Selectable(other),
      fillRect(other.fillRect),
      handleRect(other.handleRect),
      direction(other.direction),
      minValue(other.minValue),
      maxValue(other.maxValue),
      wholeNumbers(other.wholeNumbers),
      onValueChanged(other.onValueChanged),
      value_(other.value_) {}

float Slider::Clamp(float v) const {
    // The bounds are sorted because std::clamp needs low before high, while minValue may be the
    // larger, as in a slider from 10 down to 0.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValue(float v) {
    v = Clamp(v);
    // Also ends the loop when a listener sets the same value again.
    if (v == value_) return;
    value_ = v;
    UpdateVisuals();
    // Runs last, so listeners already see the new value and visuals.
    onValueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A descending one works: from 10 to 0, the value 2.5
    // gives -7.5 / -10 = 0.75.
    if (maxValue == minValue) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(n, 0.0f, 1.0f));
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // The stored value comes from loaded data and may lie outside the range; correcting it here
    // raises no event.
    value_ = Clamp(value_);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    float n = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        // Across the axis the fill spans its whole parent. Along it, a value of 0.3 gives anchors
        // 0 to 0.3, or 0.7 to 1 when reversed; a Filled image keeps the full span and is cut by
        // fillAmount instead.
        Vec2 min(0), max(1);
        auto* image = fill->GetComponent<Image>();
        if (image && image->type == ImageType::Filled) {
            image->fillAmount = n;
        } else if (reverse) {
            min[axis] = 1 - n;
        } else {
            max[axis] = n;
        }
        // SetAnchors works out the parent's rectangle again, so unchanged anchors are skipped.
        if (fill->anchorMin() != min || fill->anchorMax() != max) fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vec2 min(0), max(1);
        // Equal anchors pin the handle at the value along the axis, while the other axis stays
        // stretched from 0 to 1.
        min[axis] = max[axis] = reverse ? 1 - n : n;
        if (handle->anchorMin() != min || handle->anchorMax() != max) handle->SetAnchors(min, max);
    }
}

RectTransform* Slider::ClickRect() const {
    // The parent is measured, not the handle or fill itself, because those move with the value.
    RectTransform* inner = handleRect.get() ? handleRect.get() : fillRect.get();
    if (!inner || !inner->transform()->parent()) return nullptr;
    return inner->transform()->parent()->gameObject()->GetComponent<RectTransform>();
}

void Slider::SetFromPointer(const PointerEventData& e) {
    RectTransform* area = ClickRect();
    if (!area) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera,
                                                                  local))
        return;
    // Removes the grab offset, so the value follows the handle's centre rather than the finger.
    local -= handleOffset_;
    UIRect r = area->rect();
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    // An area without extent gives no fraction to divide by.
    if (r.size()[axis] <= 0) return;
    // In an area from -100 to 100, a local position of 50 gives 150 / 200 = 0.75, or 0.25 in the
    // reversed directions.
    float n = std::clamp((local[axis] - r.min()[axis]) / r.size()[axis], 0.0f, 1.0f);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    // Runs before the interactable check so that the press count still matches the later pointer
    // up.
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    // Clears the offset of an earlier press, which would shift a press beside the handle.
    handleOffset_ = Vec2(0);
    RectTransform* handle = handleRect.get();
    if (handle &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, e.position, e.pressEventCamera)) {
        // Grabbing the handle off-centre keeps it under the finger instead of jumping.
        Vec2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, e.position, e.pressEventCamera,
                                                                     local))
            handleOffset_ = local - handle->rect().center();
        // Grabbing the handle leaves the value alone until the first drag.
        return;
    }
    SetFromPointer(e);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (!IsInteractable()) return;
    SetFromPointer(e);
}

}  // namespace kezo::platform
