/*
 * Moves a surface's texture and pushes the fighter on it, as two independent halves. Update
 * advances and applies the texture offset under isEnable, while OnTriggerStay applies the force
 * under isMoveEnable. Neither reads the other's values, so the visible scroll and the push have to
 * be tuned to match by hand.
 */
#include "world/MaterialRunning.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "player/PlayerMovement.h"
#include "world/FindPlayers.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(MaterialRunning) {
    t.Field("isEnable", &MaterialRunning::isEnable);
    t.Field("myMeshRender", &MaterialRunning::myMeshRender);
    t.Field("moveVector", &MaterialRunning::moveVector);
    t.Field("moveSpeed", &MaterialRunning::moveSpeed);
    t.Field("moveOffset", &MaterialRunning::moveOffset);
    t.Field("isMoveEnable", &MaterialRunning::isMoveEnable);
    t.Field("forcePush", &MaterialRunning::forcePush);
}

void MaterialRunning::Awake() {
    if (!myMeshRender) myMeshRender = GetComponent<kp::MeshRenderer>();
}

void MaterialRunning::Update() {
    kp::MeshRenderer* renderer = myMeshRender.get();
    if (!isEnable || !renderer) return;
    // The offset accumulates from its registered starting value: direction (1, 0) at speed 0.5
    // over a 0.02 second frame adds 0.01 to x.
    moveOffset += moveVector * moveSpeed * kp::Time::deltaTime();
    if (kp::Material* material = renderer->material())
        material->SetTextureOffset(kp::Material::kMainTex, moveOffset);
}

void MaterialRunning::OnTriggerStay(kp::Collider& other) {
    if (!isMoveEnable) return;
    kp::Rigidbody* body = other.attachedRigidbody();
    // The player test is made on the body's object, since the touching collider may belong to a
    // child of it.
    if (!body || !IsPlayer(body->gameObject())) return;
    // The belt carries what stands on it; a fighter jumping over it is not touched.
    const PlayerMovement* movement = body->gameObject()->GetComponent<PlayerMovement>();
    if (!movement || !movement->isGrounded) return;
    body->AddForce({forcePush, 0, 0});
}

}  // namespace KEZO
