/*
 * Each frame casts a ray straight down from the followed bone and places, scales and tilts this
 * object from the hit. Awake must have settled FollowBone first, as Update does nothing without
 * one.
 */
#include "world/SimpleBlobShadow.h"

#include <glm/gtx/quaternion.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(SimpleBlobShadow) {
    t.Field("FollowBone", &SimpleBlobShadow::FollowBone);
    t.Field("BlobShadowSize", &SimpleBlobShadow::BlobShadowSize);
    t.Field("DistanceScale", &SimpleBlobShadow::DistanceScale);
    t.Field("Yoffset", &SimpleBlobShadow::Yoffset);
    t.Field("GroundLayerMask", &SimpleBlobShadow::GroundLayerMask);
    t.Field("followTerrainRotation", &SimpleBlobShadow::followTerrainRotation);
    t.Field("rayDist", &SimpleBlobShadow::rayDist);
}

void SimpleBlobShadow::Awake() {
    if (!FollowBone) FollowBone = transform()->parent();
}

void SimpleBlobShadow::Update() {
    kp::Transform* bone = FollowBone.get();
    // Only the picture has the shadow: a run nobody sees saves each unit its probe.
    if (!bone || !kp::Screen::drawsPictures()) return;
    kp::Renderer* renderer = GetComponent<kp::Renderer>();
    const kp::Vec3 origin = bone->position();
    kp::RaycastHit hit;
    if (!kp::Physics::Raycast(origin, kp::Vec3(0, -1, 0), hit, rayDist, GroundLayerMask)) {
        // Only the renderer is switched off, not the object, so Update keeps running and can show
        // the shadow again once ground is found.
        if (renderer) renderer->SetEnabled(false);
        return;
    }
    if (renderer) renderer->SetEnabled(true);
    transform()->SetPosition(hit.point + kp::Vec3(0, Yoffset, 0));
    // The height is measured from the bone, not from the unit's feet. With size 1 and
    // DistanceScale 2, a bone 3 units above the ground gives 1 + 3 / 2 = 2.5. DistanceScale must
    // not be zero.
    const float scale = BlobShadowSize + (origin.y - hit.point.y) / DistanceScale;
    transform()->SetLocalScale(kp::Vec3(scale));
    // The shortest turn from straight up to the ground normal replaces the whole rotation; with
    // the flag off, the rotation is left as it was.
    if (followTerrainRotation) transform()->SetRotation(glm::rotation(kp::Vec3(0, 1, 0), hit.normal));
}

}  // namespace KEZO
