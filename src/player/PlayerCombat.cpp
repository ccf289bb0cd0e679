#include "player/PlayerCombat.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "player/UnitAnimator.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(PlayerCombat) {
    t.Field("weaponBone", &PlayerCombat::weaponBone);
    t.Field("animator", &PlayerCombat::animator);
    t.Field("rb", &PlayerCombat::rb);
    t.Field("currentDirection", &PlayerCombat::currentDirection);
    t.Method("Victory", &PlayerCombat::Victory);
}

void PlayerCombat::Awake() {
    instance = this;
}

void PlayerCombat::Start() {
    animator = GetComponentInChildren<UnitAnimator>();
    rb = GetComponent<kp::Rigidbody>();
    if (!animator) kp::Log::Error("No player animator found inside " + gameObject()->name());
    if (!rb) kp::Log::Error("No rigidbody component found on " + gameObject()->name());
}

void PlayerCombat::FixedUpdate() {
    if (updateVelocity && rb) {
        rb->SetVelocity(fixedVelocity);
        updateVelocity = false;
    }
}

void PlayerCombat::SetVelocity(const kp::Vec3& velocity) {
    fixedVelocity = velocity;
    updateVelocity = true;
}

void PlayerCombat::Victory() {
    StopAllSequences();
    if (animator) animator->StopAllSequences();
    CancelInvoke();
    SetVelocity({0, 0, 0});
    if (animator) animator->SetAnimatorTrigger("Victory");
}

}  // namespace KEZO
