#pragma once
// Camera math that needs no GL context: the left-handed view and projection, the six view planes,
// the axis-aligned box test against them, and conversions between world and screen space.
//
// Screen space is the drawable in pixels, origin at the bottom-left corner, y up. A screen point's
// z is the depth in world units along the camera's forward axis.
// The view is left-handed like the world: the camera looks along its local +Z with local +X on
// screen-right, so a camera at +Z turned to look along -Z shows world -X on screen-right.
#include <array>
#include <span>

#include "platform/core/Math.h"

namespace kezo::platform {

// A half-line in world space; `direction` has unit length.
struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    // Point at `distance` world units along the ray.
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// An axis-aligned rectangle in pixels (origin bottom-left, y up).
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    // True when `p` lies inside (left and bottom edges included).
    bool Contains(const Vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const ScreenRect&) const = default;
};

// How the design view (16:9 landscape by default) is kept when the drawable has another shape.
enum class ViewFit {
    Expand,  // the whole drawable is used; a wider one shows more sideways, a taller one more above and below
    Letterbox,  // the design aspect is kept exactly, with black bars filling the rest
};

// What a camera is: where it stands and how it sees. Defaults live here.
struct CameraParams {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60.0f;  // vertical, degrees, for a drawable of the design aspect or wider
    float nearClip = 0.3f;      // world units
    float farClip = 1000.0f;    // world units
};

// The six view planes in the order left, right, bottom, top, near, far; normals point inward.
using FrustumPlanes = std::array<Plane, 6>;

// A camera seen through a viewport: matrices and conversions, cheap to build every frame.
class CameraView {
  public:
    CameraView() : CameraView(CameraParams{}, ScreenRect{0, 0, 16, 9}) {}
    // Builds the view of `camera` on `viewport` (pixels). With `designAspect` > 0 a viewport narrower
    // than that aspect widens the vertical field so that the design width stays in view.
    CameraView(const CameraParams& camera, const ScreenRect& viewport, float designAspect = 0.0f);

    // World-to-view, view-to-clip and world-to-clip matrices (clip depth -w..w).
    const Mat4& view() const { return view_; }
    const Mat4& projection() const { return projection_; }
    const Mat4& viewProjection() const { return viewProjection_; }
    // The viewport in drawable pixels.
    const ScreenRect& viewport() const { return viewport_; }
    // The camera as given (clip distances made sane).
    const CameraParams& params() const { return params_; }
    // Camera position in world units.
    Vec3 position() const { return params_.position; }
    // Unit vector the camera looks along (its local +Z in world space).
    Vec3 forward() const;
    // Vertical field of view in degrees after the fit to the viewport's shape.
    float effectiveFieldOfView() const;
    // Viewport width over height.
    float aspect() const { return aspect_; }

    // The six view planes in world space (left, right, bottom, top, near, far).
    FrustumPlanes CalculateFrustumPlanes() const;
    // Screen point of a world point: x, y in pixels, z = depth along forward in world units
    // (negative behind the camera).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // World point at screen pixel (x, y) and depth z (world units along forward).
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // Ray from the near plane through screen pixel (x, y).
    Ray ScreenPointToRay(const Vec2& screen) const;

  private:
    CameraParams params_;
    ScreenRect viewport_;
    float aspect_ = 1;
    float tanHalfFov_ = 1;
    Mat4 view_{1};
    Mat4 projection_{1};
    Mat4 viewProjection_{1};
};

// View planes of any view-projection matrix whose clip depth runs from -w to +w.
FrustumPlanes CalculateFrustumPlanes(const Mat4& viewProjection);
// True when the box is inside or touching the volume bounded by the planes (conservative: a box
// near a corner outside the volume may also pass, never the other way round).
bool TestPlanesAABB(std::span<const Plane> planes, const Bounds& box);
// World bounds of a box given in local space after the transform `model`.
Bounds TransformBounds(const Bounds& local, const Mat4& model);
// The part of a drawable of `drawable` pixels that the 3D view uses.
ScreenRect FitViewport(int drawableWidth, int drawableHeight, ViewFit fit, float designAspect);

}  // namespace kezo::platform
