#include "enemies/AreaColliderTrigger.h"

#include "enemies/EnemyWaveSystem.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "world/FindPlayers.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(AreaColliderTrigger) {
    t.Field("EnemyWaveSystem", &AreaColliderTrigger::EnemyWaveSystem);
}

namespace {

// The body behind a collider: the object of its rigid body, or its own object.
kp::GameObject* BodyObject(kp::Collider& c) {
    kp::Rigidbody* body = c.attachedRigidbody();
    return body ? body->gameObject() : c.gameObject();
}

}  // namespace

void AreaColliderTrigger::OnTriggerEnter(kp::Collider& other) {
    if (!IsPlayer(BodyObject(other))) return;
    if (EnemyWaveSystem) EnemyWaveSystem->StartNewWave();
    kp::Destroy(gameObject());
}

}  // namespace KEZO
