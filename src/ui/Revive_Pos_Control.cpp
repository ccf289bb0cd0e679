/*
 * Lets an object be dragged with the pointer: a press stores the gap between the object and the
 * pointer's world position, and each drag adds that gap back so the object does not jump to the
 * pointer.
 */
#include "ui/Revive_Pos_Control.h"

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Revive_Pos_Control) {
    t.Field("mousePos", &Revive_Pos_Control::mousePos);
    t.Field("offset", &Revive_Pos_Control::offset);
}

kp::Vec3 Revive_Pos_Control::PointerWorld(const kp::Vec2& screen) const {
    kp::Camera* camera = kp::Camera::main();
    if (!camera) return transform()->position();
    const kp::Vec3 position = transform()->position();
    // Depth is measured along the camera's forward axis, not as straight-line distance: a camera
    // at z -10 facing +z gives 10 for an object at z 0.
    const float depth = glm::dot(position - camera->transform()->position(), camera->transform()->forward());
    kp::Vec3 world = camera->ScreenToWorldPoint(kp::Vec3(screen, depth));
    world.z = position.z;
    return world;
}

void Revive_Pos_Control::OnPointerDown(const kp::PointerEventData& eventData) {
    mousePos = PointerWorld(eventData.position);
    offset = transform()->position() - mousePos;
}

void Revive_Pos_Control::OnDrag(const kp::PointerEventData& eventData) {
    kp::Vec3 target = PointerWorld(eventData.position) + offset;
    target.z = transform()->position().z;
    transform()->SetPosition(target);
}

}  // namespace KEZO
