// The timed sequences that take an enemy off its feet and back: the knock-down, the ground hit
// and the thrown flight of the pick-up game.
#include <algorithm>
#include <cstdio>

#include "audio/GlobalAudioPlayer.h"
#include "enemies/EnemyActions.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "player/HealthSystem.h"
#include "player/UnitAnimator.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {

DIRECTION Facing(int dir) {
    return dir < 0 ? DIRECTION::Right : DIRECTION::Left;
}

std::string PositionText(const kp::Vec3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

}  // namespace

kp::Sequence EnemyActions::KnockDownSequence(kp::Ref<kp::GameObject> inflictor) {
    kp::Ref<EnemyActions> self(this);
    const int reaction = StartReaction();
    SetEnemyState(UNITSTATE::KNOCKDOWN);
    co_await kp::NextPhysicsStep();

    int dir = 1;
    if (inflictor) dir = inflictor->transform()->position().x <= transform()->position().x ? -1 : 1;
    currentDirection = Facing(dir);
    if (animator) animator->currentDirection = currentDirection;
    TurnToDir(currentDirection);
    if (animator) animator->SetAnimatorTrigger("KnockDown_Up");

    // Launch away from the attacker, again every step until the feet leave the ground.
    while (IsGrounded()) {
        SetVelocity({static_cast<float>(-dir) * KnockbackForce, KnockdownUpForce, 0});
        co_await kp::NextPhysicsStep();
    }
    while (rb && rb->velocity().y >= 0)
        co_await kp::NextPhysicsStep();

    if (animator) animator->SetAnimatorTrigger("KnockDown_Down");
    while (!IsGrounded())
        co_await kp::NextPhysicsStep();

    Land(false);
    co_await SlideLieAndStandUp(self, reaction);
}

kp::Sequence EnemyActions::ModelTakesKnockDown() {
    // The fall's and the landing's triggers lead on from the knock-down's first state. Set before
    // the model has entered that state, each would withdraw the trigger still pending before it
    // (the unit's model takes one trigger at a time) and leave the model in what it played
    // before, held in the hands say, for the whole knock-down: a throw can land at once.
    co_await kp::NextFrame();
}

void EnemyActions::Land(bool thrown) {
    if (animator) animator->SetAnimatorTrigger("KnockDown_End");
    GlobalAudioPlayer::PlaySFXAtPosition(ToString(SFX_Clip::Drop), transform()->position());
    if (animator) {
        animator->SetAnimatorFloat("MovementSpeed", 0);
        animator->ShowDustEffectLand();
    }
    SetEnemyState(UNITSTATE::KNOCKDOWNGROUNDED);
    Move({0, 0, 0}, 0);
    if (thrown) {
        if (auto* health = GetComponent<HealthSystem>()) health->SubstractHealth(12);
        kp::Log::Info("Enemy be Throwed _HitGround");
    }
    ShakeCamera(0.3f);
    if (animator) animator->ShowDustEffectLand();
}

kp::Sequence EnemyActions::SlideLieAndStandUp(kp::Ref<EnemyActions> self, int reaction) {
    if (!self || reaction_ != reaction) co_return;
    float t = 0;
    const float speed = 2;
    const kp::Vec3 fromVelocity = rb ? rb->velocity() : kp::Vec3(0);
    while (t < 1) {
        const float vy = rb ? rb->velocity().y : 0.0f;
        const kp::Vec3 from(fromVelocity.x, vy + kp::Physics::gravity().y * kp::Time::fixedDeltaTime(),
                            fromVelocity.z);
        const kp::Vec3 to(0, vy, 0);
        SetVelocity(from + (to - from) * std::clamp(t, 0.0f, 1.0f));
        t += kp::Time::deltaTime() * speed;
        co_await kp::NextPhysicsStep();
        if (!self || reaction_ != reaction) co_return;
    }
    Move({0, 0, 0}, 0);
    co_await kp::Seconds(KnockdownTimeout);
    // A unit that died on landing (or while lying) stays down; one lifted or struck meanwhile
    // belongs to that.
    if (!self || isDead || reaction_ != reaction) co_return;
    SetEnemyState(UNITSTATE::STANDUP);
    if (animator) animator->SetAnimatorTrigger("StandUp");
    Invoke("Ready", standUpTime);
}

kp::Sequence EnemyActions::GroundHit() {
    CancelInvoke();
    GlobalAudioPlayer::PlaySFXAtPosition(ToString(SFX_Clip::EnemyGroundPunchHit), transform()->position());
    if (animator) animator->SetAnimatorTrigger("GroundHit");
    co_await kp::Seconds(KnockdownTimeout);
    if (!isDead && animator) animator->SetAnimatorTrigger("StandUp");
    Invoke("Ready", standUpTime);
}

void EnemyActions::Throw_Me_Push(float _forPush) {
    (void)_forPush;  // the thrower applies the push itself
    kp::Log::Info("Throwed " + gameObject()->name());
    isThrowMe_Push = true;
}

kp::Sequence EnemyActions::SoundAhh() {
    // Runs on the thrower's component: the unit may be gone when the wait ends.
    kp::Ref<EnemyActions> self(this);
    co_await kp::Seconds(0.2f);
    if (!self) co_return;
    GlobalAudioPlayer::PlaySFXAtPosition(ToString(SFX_Ahh), transform()->position());
}

kp::Sequence EnemyActions::KnockDownSequence_Ix(kp::Ref<kp::GameObject> inflictor) {
    // Runs on the thrower's component, so hits on the unit do not end it; the unit may be
    // removed meanwhile, which ends it after the next wait.
    kp::Ref<EnemyActions> self(this);
    const float Pos_Z = transform()->position().z;
    kp::Log::Info("KnockDownSequence_Ix");
    const int reaction = StartReaction();
    SetEnemyState(UNITSTATE::KNOCKDOWN);
    co_await kp::NextPhysicsStep();
    if (!self) co_return;

    const int dir = !inflictor || inflictor->transform()->position().x > transform()->position().x ? 1 : -1;
    currentDirection = Facing(dir);
    if (animator) animator->currentDirection = currentDirection;
    TurnToDir(currentDirection);
    if (animator) animator->SetAnimatorTrigger("KnockDown_Up");
    co_await ModelTakesKnockDown();

    for (;;) {
        if (!self) co_return;
        if (!rb || rb->velocity().y < 0) break;
        co_await kp::NextPhysicsStep();
    }
    if (animator) animator->SetAnimatorTrigger("KnockDown_Down");
    for (;;) {
        if (!self) co_return;
        if (IsGrounded()) break;
        co_await kp::NextPhysicsStep();
    }

    Check_Teleport_OnGround(3.6f, Pos_Z);
    Land(true);
    if (!self) co_return;
    co_await SlideLieAndStandUp(self, reaction);
}

void EnemyActions::Check_Teleport_OnGround(float _DisMax, float _PosZ) {
    kp::Vec3 own = transform()->position();
    if (target) {
        // The AI refreshes the distance each frame only while it thinks; the landing needs it now.
        const kp::Vec3 aim = target->transform()->position();
        distance = glm::length(aim - own);
        if (distance > _DisMax) {
            own = aim + kp::NormalizedOrZero(own - aim) * _DisMax;
            transform()->SetPosition(own);
            kp::Log::Info("Check_Teleport_OnGround, newPos = " + PositionText(own));
        }
    }
    if (own.z != _PosZ) {
        own.z = _PosZ;
        transform()->SetPosition(own);
    }
    if (rb) rb->SetPosition(own);
}

}  // namespace KEZO
