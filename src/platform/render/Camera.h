#pragma once
// The camera component: a view into the scene drawn by the render system every frame, and the
// camera math game code asks of it (view planes, box test, world <-> screen). Its pose is its
// object's transform: it looks along the object's forward (+Z), left-handed, so a camera at +Z
// turned to look along -Z shows world -X on screen-right.
//
// Screen points are drawable pixels from the bottom-left, z = depth along forward in world units.
// Without a GL renderer the math runs on the null renderer's 1280x720 screen.
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/CameraMath.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

class Camera : public Component {
    KEZO_COMPONENT(Camera)
  public:
    float fieldOfView = 60.0f;   // vertical, degrees (for the design aspect or wider)
    float nearClipPlane = 0.3f;  // world units
    float farClipPlane = 1000.0f;
    ClearMode clearFlags = ClearMode::Sky;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  // for ClearMode::SolidColor
    float depth = 0;                                // cameras draw in increasing depth
    LayerMask cullingMask{0xFFFFFFFFu};             // layers this camera draws

    Camera() = default;
    Camera(const Camera& other) = default;
    ~Camera() override;

    // The first enabled camera, in the order they were enabled, on an active object tagged
    // "MainCamera"; nullptr when there is none.
    static Camera* main();
    // Every enabled camera on an active object, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    // Pose and lens as the camera math takes them.
    CameraParams params() const;
    // The view on the current screen (viewport and design-aspect fit applied).
    CameraView view() const;

    // The six view planes in world space: left, right, bottom, top, near, far (normals inward).
    FrustumPlanes CalculateFrustumPlanes() const;
    // True when the box is inside or touching the volume the planes bound.
    static bool TestPlanesAABB(const FrustumPlanes& planes, const Bounds& box);
    // Screen point (pixels, z = depth) of a world point.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // World point at a screen pixel and depth z (world units along forward).
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // Ray from the near plane through a screen pixel.
    Ray ScreenPointToRay(const Vec2& screen) const;
    // Size of the camera's viewport in pixels.
    int pixelWidth() const;
    int pixelHeight() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kezo::platform
