#include "world/CameraFollow.h"

#include <algorithm>

#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(CameraFollow) {
    t.Field("target", &CameraFollow::target);
    t.Field("distanceToTarget", &CameraFollow::distanceToTarget);
    t.Field("heightOffset", &CameraFollow::heightOffset);
    t.Field("viewAngle", &CameraFollow::viewAngle);
    t.Field("AdditionalOffset", &CameraFollow::AdditionalOffset);
    t.Field("FollowZAxis", &CameraFollow::FollowZAxis);
    t.Field("heightOffset_PG", &CameraFollow::heightOffset_PG);
    t.Field("DampX", &CameraFollow::DampX);
    t.Field("DampY", &CameraFollow::DampY);
    t.Field("DampZ", &CameraFollow::DampZ);
    t.Field("MinLeft", &CameraFollow::MinLeft);
    t.Field("MaxRight", &CameraFollow::MaxRight);
    t.Field("UseWaveAreaCollider", &CameraFollow::UseWaveAreaCollider);
    t.Field("CurrentAreaCollider", &CameraFollow::CurrentAreaCollider);
    t.Field("AreaColliderViewOffset", &CameraFollow::AreaColliderViewOffset);
    t.Field("speedRotate_Victory", &CameraFollow::speedRotate_Victory);
    t.Field("isVictory", &CameraFollow::isVictory);
    t.Field("target_Victory", &CameraFollow::target_Victory);
    t.Method("InitCamera", &CameraFollow::InitCamera);
    t.Method("SetPlayerAsTarget", &CameraFollow::SetPlayerAsTarget);
    t.Method("Victory", &CameraFollow::Victory);
}

void CameraFollow::Awake() {
    instance = this;
}

void CameraFollow::Start() {
    InitCamera();
}

void CameraFollow::InitCamera() {
    if (!target) SetPlayerAsTarget();
    if (target) PlaceAtTarget();
}

void CameraFollow::SetPlayerAsTarget() {
    if (kp::GameObject* player = kp::FindWithTag("Player")) target = player->transform();
}

void CameraFollow::PlaceAtTarget() {
    const kp::Vec3 p = target->position();
    transform()->SetPosition({p.x, p.y - heightOffset, p.z + distanceToTarget});
}

void CameraFollow::Victory() {
    if (!target) return;
    const kp::Vec3 p = target->position();
    transform()->SetPosition({p.x, p.y - heightOffset + 2.5f, p.z + distanceToTarget});
    target_Victory = {p.x, p.y + 1.3f, p.z};
    isVictory = true;
}

void CameraFollow::Update() {
    kp::Transform* rig = transform();
    if (isVictory) {
        // Looking at the point again every frame bends the sideways drift into an orbit.
        rig->LookAt(target_Victory, kp::Vec3(0, 1, 0));
        rig->Translate(rig->right() * (speedRotate_Victory * kp::Time::deltaTime()));
        return;
    }
    const int variant = GameManager::instance ? GameManager::instance->CameraPos : 0;
    if (variant == 0 || variant == 1) Follow(variant == 1);
    if (!target) {
        SetPlayerAsTarget();
        if (target) PlaceAtTarget();
    }
}

void CameraFollow::Follow(bool pickupGame) {
    if (!target) return;
    kp::Transform* rig = transform();
    const kp::Vec3 c = rig->position();
    const kp::Vec3 p = target->position();
    const float dt = kp::Time::deltaTime();
    const float kx = std::clamp(DampX * dt, 0.0f, 1.0f);
    const float ky = std::clamp(DampY * dt, 0.0f, 1.0f);
    const float kz = std::clamp(DampZ * dt, 0.0f, 1.0f);

    float x = c.x + (p.x - c.x) * kx;
    float rightLimit = MaxRight;
    if (!CurrentAreaCollider) {
        UseWaveAreaCollider = false;
    } else if (UseWaveAreaCollider) {
        rightLimit = CurrentAreaCollider->transform()->position().x + AreaColliderViewOffset;
    }
    if (x < rightLimit)
        x = rightLimit;
    else if (x > MinLeft)
        x = MinLeft;

    float goalY = p.y - heightOffset;
    if (pickupGame) goalY += heightOffset_PG;
    const float y = c.y + (goalY - c.y) * ky;
    const float z = FollowZAxis ? c.z + ((p.z + distanceToTarget) - c.z) * kz : distanceToTarget;
    rig->SetPosition(kp::Vec3(x, y, z) + AdditionalOffset);
    if (!pickupGame) {
        // A half turn about (0, 180, viewAngle): looks down -z, pitched up by twice atan(viewAngle / 180).
        rig->SetRotation(glm::normalize(kp::Quat(0.0f, 0.0f, 180.0f, viewAngle)));
    }
}

}  // namespace KEZO
