#pragma once
// Image: draws a sprite (or a plain colour without one) over its rectangle.
//   Simple  the sprite stretched over the rectangle (or fitted, with `preserveAspect`)
//   Sliced  nine-slice: the sprite's border keeps its size, the middle stretches
//   Filled  only `fillAmount` (0..1) of the sprite, horizontally, vertically or as a radial wipe
// Scene files set the kind as "imageType" ("type" names the component there).
// `overrideSprite`, when set, is drawn instead of `sprite` (set from code, not from scenes).
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace kezo::platform {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
    KEZO_COMPONENT(Image)
  public:
    SpritePtr sprite;
    SpritePtr overrideSprite;
    ImageType type = ImageType::Simple;
    bool preserveAspect = false;  // Simple and Filled: fit the sprite's shape inside the rectangle
    bool fillCenter = true;       // Sliced: draw the middle
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right,
    // 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;  // Radial360 direction

    Image() = default;
    Image(const Image& other) = default;

    // The sprite drawn: `overrideSprite` when set, else `sprite`.
    const SpritePtr& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    // Sets `fillAmount` (for authored actions).
    void SetFillAmount(float amount) { fillAmount = amount; }
    // Sets the rectangle's size to the sprite's natural size (canvas units).
    void SetNativeSize();

    void Populate(std::vector<UIQuad>& out, const Color& finalColor) override;
    Vec2 PreferredSize() const override;
};

}  // namespace kezo::platform
