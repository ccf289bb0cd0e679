#pragma once
// RectTransform: the rectangle of a UI element, beside the object's Transform.
//
// The rectangle hangs off the parent's rectangle: `anchorMin`/`anchorMax` are fractions of the
// parent's size (equal anchors pin a point, different ones stretch), `sizeDelta` is added to the
// anchors' span, `pivot` is the fraction of the own rectangle that `anchoredPosition` places
// relative to the anchors' reference point. Sizes and positions are canvas units.
//
// The UI system writes the Transform's local position from these values when it lays a canvas
// out (canvas root: screen centre, scaled by the canvas scale factor), so an overlay canvas's
// world space is screen pixels, origin bottom-left. A write to the Transform's position by other
// code is taken back into `anchoredPosition` the next time it is read.
#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace kezo::platform {

class CameraView;

// A rectangle in local units: `x`, `y` is the bottom-left corner relative to the pivot.
struct UIRect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // True when `p` lies inside or on the edge.
    bool Contains(const Vec2& p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const UIRect&) const = default;
};

class RectTransform : public Component {
    KEZO_COMPONENT(RectTransform)
  public:
    RectTransform() = default;
    RectTransform(const RectTransform& other);

    // ---- Layout values (canvas units, fractions) ----
    const Vec2& anchorMin() const { return anchorMin_; }
    const Vec2& anchorMax() const { return anchorMax_; }
    const Vec2& pivot() const { return pivot_; }
    const Vec2& sizeDelta() const { return sizeDelta_; }
    // Pivot position relative to the anchors' reference point, canvas units.
    Vec2 anchoredPosition() const;
    void SetAnchorMin(const Vec2& v);
    void SetAnchorMax(const Vec2& v);
    // Sets both anchors to the same point (fractions of the parent).
    void SetAnchors(const Vec2& min, const Vec2& max);
    void SetPivot(const Vec2& v);
    void SetSizeDelta(const Vec2& v);
    void SetAnchoredPosition(const Vec2& v);
    // Lower-left and upper-right corners relative to the anchors (canvas units).
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(const Vec2& v);
    void SetOffsetMax(const Vec2& v);
    // Makes the width (axis 0) or height (axis 1) `size` canvas units, keeping the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // ---- Results ----
    // The rectangle in local units (relative to the pivot), from the parent's current size.
    UIRect rect() const;
    // The same for a parent rectangle already known (what ParentRect() gives), without walking up.
    UIRect RectIn(const UIRect& parent) const;
    // Size of the rectangle in canvas units.
    Vec2 size() const { return rect().size(); }
    // Corners in world space (screen pixels for overlay canvases): bottom-left, top-left,
    // top-right, bottom-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    // Local corners in the same order.
    std::array<Vec3, 4> GetLocalCorners() const;
    // The corners of a local rectangle in that order (what GetLocalCorners gives for rect()).
    static std::array<Vec3, 4> Corners(const UIRect& r);

    // ---- Engine use ----
    // Writes the Transform's local position from the layout values (after reading back any
    // outside write). Called by the UI system in its layout pass, parents first.
    void ApplyToTransform();
    // The same with the parent's rectangle already known: the layout pass hands each level's
    // rectangle down instead of every object working out its ancestors' again.
    void ApplyToTransform(const UIRect& parent);
    // The rectangle of the parent that anchors refer to (zero size when the parent has none).
    UIRect ParentRect() const;

    static void Reflect(TypeBuilder<RectTransform>& t);

  private:
    Vec2 ReferencePoint(const UIRect& parent) const;
    void SyncFromTransform() const;
    void SyncFromTransform(const UIRect& parent) const;

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
    mutable Vec2 anchoredPosition_{0, 0};
    // The local position last written or seen, to recognise writes made by other code.
    mutable Vec3 written_{0};
    mutable bool hasWritten_ = false;
};

// Helpers for pointer positions and rectangles; `camera` is the event camera, nullptr for
// overlay canvases (their world space is the screen).
class RectTransformUtility {
  public:
    // Where the ray through `screenPoint` (pixels) meets the plane of `rect`, in world space.
    // False when the ray runs parallel to the plane or `rect` is null.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, const Vec2& screenPoint,
                                                   const CameraView* camera, Vec3& worldPoint);
    // The same point in `rect`'s local units (relative to its pivot).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, const Vec2& screenPoint,
                                                   const CameraView* camera, Vec2& localPoint);
    // True when `screenPoint` lies inside `rect`.
    static bool RectangleContainsScreenPoint(const RectTransform* rect, const Vec2& screenPoint,
                                             const CameraView* camera);
    // Screen pixels of a world point (identity for overlay canvases).
    static Vec2 WorldToScreenPoint(const CameraView* camera, const Vec3& worldPoint);
};

}  // namespace kezo::platform
