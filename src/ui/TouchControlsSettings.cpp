#include "ui/TouchControlsSettings.h"

#include <algorithm>
#include <cmath>

#include "data/GLOBAL_VALUE.h"
#include "platform/core/GameObject.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(TouchControlsSettings) {
    t.Field("controls", &TouchControlsSettings::controls);
    t.Field("group", &TouchControlsSettings::group);
    t.Method("Apply", &TouchControlsSettings::Apply);
}

namespace {
float Held(float value, float lo, float hi) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : 1.0f;
}
}  // namespace

float TouchControlsSettings::Opacity() {
    return Held(GLOBAL_VALUE::Control_Opacity(), kMinOpacity, kMaxOpacity);
}

float TouchControlsSettings::Size() {
    return Held(GLOBAL_VALUE::Control_Size(), kMinSize, kMaxSize);
}

void TouchControlsSettings::ApplyAll() {
    for (TouchControlsSettings* settings : kp::FindObjectsOfType<TouchControlsSettings>(true))
        settings->Apply();
}

void TouchControlsSettings::Awake() {
    TakeAuthoredLook();
}

void TouchControlsSettings::TakeAuthoredLook() {
    // Controls hidden before they woke (the menu hides its screens at once) are reached here
    // first by ApplyAll.
    if (lookTaken_) return;
    lookTaken_ = true;
    if (!group) group = GetComponent<kp::CanvasGroup>();
    if (!group) group = gameObject()->AddComponent<kp::CanvasGroup>();
    baseAlpha_ = group->alpha;
    if (controls.empty())
        for (kp::Transform* child : transform()->children())
            if (auto* rect = child->gameObject()->GetComponent<kp::RectTransform>())
                controls.emplace_back(rect);
    for (const kp::Ref<kp::RectTransform>& control : controls)
        if (control) bases_.push_back({control, control->transform()->localScale(), kp::Vec3(0)});
}

void TouchControlsSettings::OnEnable() {
    Apply();
}

void TouchControlsSettings::Apply() {
    TakeAuthoredLook();
    if (group) group->alpha = baseAlpha_ * Opacity();
    size_ = Size();
    for (Base& base : bases_)
        if (base.control) {
            base.written = base.scale * size_;
            base.control->transform()->SetLocalScale(base.written);
        }
}

void TouchControlsSettings::LateUpdate() {
    // A control may set its own scale (a held button shrinks a little): that scale is taken as
    // its new size before the factor, so the two combine instead of one undoing the other.
    for (Base& base : bases_) {
        if (!base.control) continue;
        const kp::Vec3 now = base.control->transform()->localScale();
        if (now == base.written) continue;
        base.scale = now;
        base.written = now * size_;
        base.control->transform()->SetLocalScale(base.written);
    }
}

}  // namespace KEZO
