#pragma once
// Canvas: the root of a UI tree drawn over the screen, and CanvasGroup: a fade and input switch
// for a subtree.
//
// A canvas lays its tree out in canvas units. With `ScaleWithScreenSize` the canvas is
// `referenceResolution` units big, adjusted to the screen's shape: `matchWidthOrHeight` 0 keeps
// the reference width, 1 the reference height, values between blend the two (logarithmically),
// so a 1280x720 screen shows a 1920x1080 design at scale 2/3. The `Expand` match instead takes
// the smaller of the two scales, so the canvas is never narrower nor lower than the reference:
// a design laid out for 1920x1080 fits a 4:3 tablet (1920x1440 units) and a 20:9 phone
// (2400x1080 units) alike. `ConstantPixelSize` uses `scaleFactor` pixels per unit. Canvases with a higher
// `sortingOrder` draw on top and get pointer events first; equal orders keep the order in which they were
// enabled.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kezo::platform {

enum class CanvasRenderMode {
    ScreenSpaceOverlay,  // drawn over everything in screen pixels; the event camera is nullptr
};

enum class CanvasScaleMode {
    ConstantPixelSize,    // `scaleFactor` screen pixels per canvas unit
    ScaleWithScreenSize,  // scaled from `referenceResolution` to the screen
};

// How `ScaleWithScreenSize` fits the reference to a screen of another shape.
enum class CanvasScreenMatchMode {
    MatchWidthOrHeight,  // blend of the width and height scales by `matchWidthOrHeight`
    Expand,              // the smaller scale: the whole reference rectangle is always on screen
};

class Canvas : public Component {
    KEZO_COMPONENT(Canvas)
  public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // higher draws on top
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1920, 1080};  // canvas units at the reference screen
    CanvasScreenMatchMode screenMatchMode = CanvasScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 1.0f;  // MatchWidthOrHeight: 0 width, 1 height, between: blend
    float scaleFactor = 1.0f;         // ConstantPixelSize: pixels per unit

    Canvas() = default;
    Canvas(const Canvas& other);
    ~Canvas() override;

    // Screen pixels per canvas unit for a screen of `screenSize` pixels.
    float ScaleFor(const Vec2& screenSize) const;
    // Scale used by the last layout (pixels per canvas unit).
    float currentScale() const { return currentScale_; }
    // The root canvas above this one (itself when it is a root).
    Canvas* rootCanvas() const;
    bool isRootCanvas() const;

    // Every enabled canvas on an active object, in enabling order.
    static const std::vector<Canvas*>& ActiveCanvases();
    // Places the canvas root over a screen of `screenSize` pixels: centre, scale and size.
    void FitToScreen(const Vec2& screenSize);
    // Enabling order (for the sort among equal sorting orders).
    uint64_t enableSerial() const { return enableSerial_; }

    void OnEnable() override;
    void OnDisable() override;

  private:
    float currentScale_ = 1.0f;
    uint64_t enableSerial_ = 0;
};

class CanvasGroup : public Component {
    KEZO_COMPONENT(CanvasGroup)
  public:
    float alpha = 1.0f;               // multiplies the alpha of every graphic below, 0..1
    bool interactable = true;         // false: selectables below ignore pointers
    bool blocksRaycasts = true;       // false: graphics below are not hit by pointers
    bool ignoreParentGroups = false;  // true: groups above this one do not apply below it

    // Sets `alpha` (for authored actions).
    void SetAlpha(float value) { alpha = value; }

    // Combined effect of the groups on `object` and above it (stopping below an ignoring group).
    struct Effect {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectOn(const GameObject* object);
};

}  // namespace kezo::platform
