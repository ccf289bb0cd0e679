#pragma once
// A conveyor surface: scrolls its renderer's main texture every frame and, as a trigger
// volume, pushes the fighter standing on it (grounded) along +x.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/MeshRenderer.h"

namespace KEZO {

class MaterialRunning : public kp::Component {
    KEZO_COMPONENT(MaterialRunning)
  public:
    bool isEnable = true;                    // scroll the texture
    kp::Ref<kp::MeshRenderer> myMeshRender;  // its own when empty
    kp::Vec2 moveVector{0, 0};               // scroll direction
    float moveSpeed = 0.5f;                  // texture units per second along moveVector
    kp::Vec2 moveOffset{0, 0};               // current offset of "_MainTex"
    bool isMoveEnable = true;                // push the fighter
    float forcePush = 0;                     // newtons along +x, each physics step

    void Awake() override;
    void Update() override;
    void OnTriggerStay(kp::Collider& other) override;
};

}  // namespace KEZO
