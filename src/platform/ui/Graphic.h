#pragma once
// Graphic: the base of everything a canvas draws (Image, Text). A graphic fills its
// RectTransform's rectangle, is tinted by `color` times the tint that button and slider
// transitions fade, and has its alpha multiplied by the CanvasGroups above it. With
// `raycastTarget` it is what pointers hit.
#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kezo::platform {

class RectTransform;
class Texture;
class Graphic;

// A quad the UI draws: corners in screen pixels, counter-clockwise from the bottom-left.
struct UIQuad {
    std::array<Vec2, 4> corners;
    std::array<Vec2, 4> uvs;
    const Texture* texture = nullptr;  // nullptr: plain colour
    Color color;
    const Graphic* source = nullptr;
};

class Graphic : public Component {
  public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;  // pointers hit this graphic

    Graphic() = default;
    Graphic(const Graphic& other)
        : Component(other), color(other.color), raycastTarget(other.raycastTarget) {}

    // Type record for fields that refer to any graphic ("targetGraphic"); not creatable itself.
    static const TypeInfo& StaticType();

    RectTransform* rectTransform() const;

    // Fades the transition tint to `target` over `duration` unscaled seconds (0: at once).
    void CrossFadeColor(const Color& target, float duration);
    // The current transition tint.
    const Color& tint() const { return tint_; }
    // `color` times the tint, with the alpha also multiplied by `groupAlpha`.
    Color FinalColor(float groupAlpha) const;

    // Appends this graphic's quads in screen pixels, drawn in `finalColor`.
    virtual void Populate(std::vector<UIQuad>& out, const Color& finalColor) = 0;
    // Size the graphic would like, canvas units; a negative axis has no preference.
    virtual Vec2 PreferredSize() const { return {-1, -1}; }
    // True when a pointer at `local` (units relative to the pivot) hits this graphic.
    virtual bool HitsLocalPoint(const Vec2& local) const;

    // Engine use: advances the tint fade by `dt` unscaled seconds.
    void UpdateTint(float dt);

  private:
    Color tint_{1, 1, 1, 1};
    Color tintFrom_{1, 1, 1, 1};
    Color tintTo_{1, 1, 1, 1};
    float tintElapsed_ = 0;
    float tintDuration_ = 0;
};

// Registers the fields every graphic has.
template <class T>
void ReflectGraphic(TypeBuilder<T>& t) {
    t.Field("color", &Graphic::color);
    t.Field("raycastTarget", &Graphic::raycastTarget);
}

namespace ui_detail {
// Four corners of `local` rectangle corners mapped through `m` to screen pixels.
std::array<Vec2, 4> ToScreen(const Mat4& m, const Vec2& min, const Vec2& max);
}  // namespace ui_detail

}  // namespace kezo::platform
