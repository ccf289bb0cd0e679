/*
 * Keeps a graphic's colour fade and its rectangle tests. CrossFadeColor stores the fade,
 * UpdateTint advances it, and FinalColor multiplies the current tint into `color`.
 */
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIKinds.h"

namespace kezo::platform {

const TypeInfo& Graphic::StaticType() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = "Graphic";
        return i;
    }();
    return info;
}

RectTransform* Graphic::rectTransform() const {
    return FindRectTransform(gameObject());
}

void Graphic::CrossFadeColor(const Color& target, float duration) {
    // Repeating the target of a running or finished fade changes nothing, so a caller may ask
    // again every frame without restarting it.
    if (target == tintTo_ && (tintDuration_ > 0 || tint_ == target)) return;
    // Starts from the tint shown now, so interrupting a fade causes no jump.
    tintFrom_ = tint_;
    tintTo_ = target;
    tintElapsed_ = 0;
    tintDuration_ = std::max(duration, 0.0f);
    if (tintDuration_ == 0) tint_ = target;
}

void Graphic::UpdateTint(float dt) {
    if (tintDuration_ <= 0) return;
    tintElapsed_ += dt;
    // Clamped so a long frame cannot overshoot: 0.25 of 0.5 seconds gives t 0.5, taking a channel
    // from 1 to 0.6 to 0.8.
    float t = std::clamp(tintElapsed_ / tintDuration_, 0.0f, 1.0f);
    tint_ = Color(tintFrom_.r + (tintTo_.r - tintFrom_.r) * t, tintFrom_.g + (tintTo_.g - tintFrom_.g) * t,
                  tintFrom_.b + (tintTo_.b - tintFrom_.b) * t, tintFrom_.a + (tintTo_.a - tintFrom_.a) * t);
    if (t >= 1) tintDuration_ = 0;
}

Color Graphic::FinalColor(float groupAlpha) const {
    return Color(color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * groupAlpha);
}

bool Graphic::HitsLocalPoint(const Vec2& local) const {
    RectTransform* rt = rectTransform();
    // Without a RectTransform nothing is hit.
    return rt && rt->rect().Contains(local);
}

namespace ui_detail {

std::array<Vec2, 4> ToScreen(const Mat4& m, const Vec2& min, const Vec2& max) {
    auto map = [&](float x, float y) {
        Vec4 p = m * Vec4(x, y, 0, 1);
        return Vec2(p.x, p.y);
    };
    return {map(min.x, min.y), map(max.x, min.y), map(max.x, max.y), map(min.x, max.y)};
}

}  // namespace ui_detail

}  // namespace kezo::platform
