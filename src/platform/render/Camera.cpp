/*
 * Keeps a process-wide list of the enabled cameras and answers camera questions for game code.
 * Enabling a component adds it to the list; disabling or destroying it takes it out, and the
 * main-camera search walks what remains. The conversions pack the current transform and lens
 * fields into parameters, ask the screen device for a view and let that do the math, so they
 * follow the current screen.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"

namespace kezo::platform {
namespace {

// The pointers are not owned, so a camera has to leave the list before its memory goes.
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

}  // namespace

KEZO_REGISTER(Camera) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask);
}

Camera::~Camera() {
    // Repeats the removal of OnDisable, so that a camera destroyed while still listed leaves no
    // dangling pointer; erasing an absent one does nothing.
    std::erase(EnabledCameras(), this);
}

void Camera::OnEnable() {
    auto& all = EnabledCameras();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
}

void Camera::OnDisable() {
    std::erase(EnabledCameras(), this);
}

Camera* Camera::main() {
    for (Camera* c : EnabledCameras())
        if (c->gameObject() && c->gameObject()->CompareTag("MainCamera") && c->isActiveAndEnabled()) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() {
    // This is the live list: enabling or disabling a camera while iterating over it invalidates
    // the iterators.
    return EnabledCameras();
}

CameraParams Camera::params() const {
    CameraParams p;
    p.position = transform()->position();
    p.rotation = transform()->rotation();
    p.fieldOfView = fieldOfView;
    p.nearClip = nearClipPlane;
    p.farClip = farClipPlane;
    return p;
}

CameraView Camera::view() const {
    return RenderSystem::ScreenDevice().MakeView(params());
}

FrustumPlanes Camera::CalculateFrustumPlanes() const {
    return view().CalculateFrustumPlanes();
}

bool Camera::TestPlanesAABB(const FrustumPlanes& planes, const Bounds& box) {
    // The qualifier is needed, since the unqualified name would find this member and recurse
    // forever.
    return platform::TestPlanesAABB(planes, box);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    return view().WorldToScreenPoint(world);
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    return view().ScreenToWorldPoint(screen);
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    return view().ScreenPointToRay(screen);
}

int Camera::pixelWidth() const {
    return static_cast<int>(view().viewport().width);
}

int Camera::pixelHeight() const {
    return static_cast<int>(view().viewport().height);
}

}  // namespace kezo::platform
