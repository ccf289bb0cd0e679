#pragma once
// The round shadow under a unit: a flat mesh (lying in the XZ plane) that sits on the ground
// below the unit's bone, grows as the unit rises and hides when there is no ground in reach.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/TypeInfo.h"

namespace KEZO {

class SimpleBlobShadow : public kp::Component {
    KEZO_COMPONENT(SimpleBlobShadow)
  public:
    kp::Ref<kp::Transform> FollowBone;  // the parent when empty
    float BlobShadowSize = 1.0f;        // scale on the ground
    float DistanceScale = 2.0f;         // height (world units) that adds 1 to the scale
    float Yoffset = 0;                  // lift above the ground, world units
    kp::LayerMask GroundLayerMask;
    bool followTerrainRotation = true;  // tilt with the ground's slope
    float rayDist = 10.0f;              // how far below the bone ground is looked for

    void Awake() override;
    void Update() override;
};

}  // namespace KEZO
