#pragma once
// Slider: a value between `minValue` and `maxValue` shown by a fill rectangle stretched from the
// start to the value and a handle placed at the value (both optional). Pressing or dragging on
// the slider sets the value from the pointer's position along the handle's (else the fill's)
// parent rectangle; pressing on the handle keeps the offset from its centre. Every change of
// value runs `onValueChanged` with the new value; authored actions without an argument receive it.
#include "platform/ui/ActionList.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace kezo::platform {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public IDragHandler {
    KEZO_COMPONENT(Slider)
  public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    UIEvent<float> onValueChanged;

    Slider() = default;
    Slider(const Slider& other);

    float value() const { return value_; }
    // Sets the value (clamped, rounded with wholeNumbers) and runs onValueChanged if it changed.
    void SetValue(float value);
    // Sets the value without running onValueChanged.
    void SetValueWithoutNotify(float value);
    // The value as 0..1 of the range.
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);

    void OnPointerDown(const PointerEventData& eventData) override;
    void OnDrag(const PointerEventData& eventData) override;
    bool UsesDragThreshold() const override { return false; }
    void OnEnable() override;

    // Engine use: places the fill and the handle for the current value.
    void UpdateVisuals();

    static void Reflect(TypeBuilder<Slider>& t);

  private:
    float Clamp(float v) const;
    void SetFromPointer(const PointerEventData& eventData);
    RectTransform* ClickRect() const;

    float value_ = 0.0f;
    Vec2 handleOffset_{0};
};

}  // namespace kezo::platform
