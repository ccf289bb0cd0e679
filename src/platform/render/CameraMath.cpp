/*
 * Turns a camera pose, lens and viewport into matrices, and uses them for screen conversions and
 * culling. The CameraView constructor does the setup once; later calls read the stored matrices,
 * clamped clip distances and half-angle tangent. Projecting goes through the combined matrix,
 * while unprojecting rebuilds the point from the tangent and aspect without inverting a matrix.
 * The free functions work on plain values and keep no state.
 */
#include "platform/render/CameraMath.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace kezo::platform {

CameraView::CameraView(const CameraParams& camera, const ScreenRect& viewport, float designAspect)
    : params_(camera), viewport_(viewport) {
    // At least one pixel each way, so a zero-sized viewport cannot divide by zero; viewport_ keeps
    // the size as given.
    float w = std::max(viewport.width, 1.0f);
    float h = std::max(viewport.height, 1.0f);
    aspect_ = w / h;
    float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f) * kDeg2Rad;
    tanHalfFov_ = std::tan(fov * 0.5f);
    // A taller drawable keeps the design width in view by opening up vertically.
    if (designAspect > 0 && aspect_ < designAspect) tanHalfFov_ *= designAspect / aspect_;

    float nearClip = std::max(camera.nearClip, 1e-4f);
    // Far stays beyond near, or the depth range would collapse and the projection divide by zero.
    float farClip = std::max(camera.farClip, nearClip * 1.001f);
    params_.nearClip = nearClip;
    params_.farClip = farClip;

    // Normalized first, because the transpose inverts the matrix only when it is a pure rotation.
    glm::mat3 r = glm::mat3_cast(glm::normalize(camera.rotation));
    glm::mat3 rt = glm::transpose(r);
    view_ = Mat4(rt);
    view_[3] = Vec4(-(rt * camera.position), 1.0f);
    // Left-handed: view-space +Z is forward and maps to growing clip depth.
    projection_ = glm::perspectiveLH_NO(2.0f * std::atan(tanHalfFov_), aspect_, nearClip, farClip);
    viewProjection_ = projection_ * view_;
}

Vec3 CameraView::forward() const {
    return glm::normalize(params_.rotation) * Vec3(0, 0, 1);
}

float CameraView::effectiveFieldOfView() const {
    // With 60 degrees, a square viewport and a 16:9 design aspect, the tangent grows from 0.577 to
    // 1.026, which gives about 91.5 degrees.
    return 2.0f * std::atan(tanHalfFov_) * kRad2Deg;
}

FrustumPlanes CameraView::CalculateFrustumPlanes() const {
    return platform::CalculateFrustumPlanes(viewProjection_);
}

Vec3 CameraView::WorldToScreenPoint(const Vec3& world) const {
    Vec4 clip = viewProjection_ * Vec4(world, 1.0f);
    float depth = glm::dot(world - params_.position, forward());
    // Clip w is zero on the plane through the camera, where no pixel exists, so the viewport's
    // centre stands in. Behind the camera w is negative and x and y come out mirrored; callers
    // must check the depth's sign.
    if (std::fabs(clip.w) < 1e-12f) return {viewport_.center(), depth};
    float nx = clip.x / clip.w;
    float ny = clip.y / clip.w;
    return {viewport_.x + (nx * 0.5f + 0.5f) * viewport_.width,
            viewport_.y + (ny * 0.5f + 0.5f) * viewport_.height, depth};
}

Vec3 CameraView::ScreenToWorldPoint(const Vec3& screen) const {
    float w = std::max(viewport_.width, 1.0f);
    float h = std::max(viewport_.height, 1.0f);
    float nx = (screen.x - viewport_.x) / w * 2.0f - 1.0f;
    float ny = (screen.y - viewport_.y) / h * 2.0f - 1.0f;
    // The offset at depth 1, scaled by z below; depth 0 therefore gives the camera position for
    // every pixel.
    Vec3 local(nx * tanHalfFov_ * aspect_, ny * tanHalfFov_, 1.0f);
    return params_.position + glm::normalize(params_.rotation) * (local * screen.z);
}

Ray CameraView::ScreenPointToRay(const Vec2& screen) const {
    Vec3 onNear = ScreenToWorldPoint(Vec3(screen, params_.nearClip));
    return {onNear, glm::normalize(onNear - params_.position)};
}

FrustumPlanes CalculateFrustumPlanes(const Mat4& m) {
    // glm indexes by column first, so a row is gathered across the four columns.
    auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Each plane restates a clip limit: x >= -w becomes row 3 plus row 0 >= 0, and x <= w becomes
    // row 3 minus row 0 >= 0.
    const Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    FrustumPlanes planes;
    for (int i = 0; i < 6; ++i) {
        Vec3 n(raw[i]);
        float len = glm::length(n);
        if (len < 1e-12f) len = 1;
        planes[i].normal = n / len;
        // Divided by the same length as the normal, so plane distances come out in world units.
        planes[i].distance = raw[i].w / len;
    }
    return planes;
}

bool TestPlanesAABB(std::span<const Plane> planes, const Bounds& box) {
    for (const Plane& p : planes) {
        // The box corner farthest along the normal decides whether anything of it is inside.
        float reach = std::fabs(p.normal.x) * box.extents.x + std::fabs(p.normal.y) * box.extents.y +
                      std::fabs(p.normal.z) * box.extents.z;
        // With normal (1, 0, 0), distance 0 and a centre at x = -2, an extent of 3 reaches 1 and
        // passes, while an extent of 1 reaches -1 and is rejected.
        if (p.GetDistanceToPoint(box.center) + reach < 0) return false;
    }
    return true;
}

Bounds TransformBounds(const Bounds& local, const Mat4& model) {
    Bounds out;
    out.center = Vec3(model * Vec4(local.center, 1.0f));
    glm::mat3 a(model);
    for (int axis = 0; axis < 3; ++axis) {
        // Absolute values keep rotated axes from cancelling: a quarter turn about Y takes extents
        // (1, 2, 3) to (3, 2, 1).
        out.extents[axis] = std::fabs(a[0][axis]) * local.extents.x +
                            std::fabs(a[1][axis]) * local.extents.y + std::fabs(a[2][axis]) * local.extents.z;
    }
    return out;
}

ScreenRect FitViewport(int drawableWidth, int drawableHeight, ViewFit fit, float designAspect) {
    float w = static_cast<float>(std::max(drawableWidth, 1));
    float h = static_cast<float>(std::max(drawableHeight, 1));
    if (fit == ViewFit::Expand || designAspect <= 0) return {0, 0, w, h};
    if (w / h > designAspect) {
        float vw = std::round(h * designAspect);
        // Floor starts the image on a whole pixel: 2001x900 at 16:9 gives width 1600 with bars of
        // 200 left and 201 right.
        return {std::floor((w - vw) * 0.5f), 0, vw, h};
    }
    float vh = std::round(w / designAspect);
    return {0, std::floor((h - vh) * 0.5f), w, vh};
}

}  // namespace kezo::platform
