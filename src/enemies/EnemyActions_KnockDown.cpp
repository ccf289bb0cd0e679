// The timed sequences that take an enemy off its feet and back: the knock-down, the ground hit
// and the thrown flight of the pick-up game.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/GlobalAudioPlayer.h"
#include "enemies/EnemyActions.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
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
    const kp::Vec3 landed = own;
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
    if (target && capsule) {
        const kp::Vec3 spot = ClearLandingSpot(own, landed, target->transform()->position());
        if (spot != own) {
            own = spot;
            transform()->SetPosition(own);
            kp::Log::Info("Check_Teleport_OnGround, blocked there, lands at " + PositionText(own));
        }
    }
    if (rb) rb->SetPosition(own);
}

bool EnemyActions::FreeGroundAt(const kp::Vec3& feet, const kp::Vec3& from) const {
    // The capsule's bounds are of the body's pose, which a placement moves only at its end.
    const kp::Bounds b = capsule->bounds();
    const kp::Vec3 offset = b.center - (rb ? rb->position() : transform()->position());
    const float radius = CapsuleRadius();
    // Slimmer than the body by the ground probe's inset and lifted off the floor by the landing
    // probe's reach, so the floor it stands on and a wall it rests against are not "inside".
    const float inset = 0.2f * radius;
    const float lift = 0.2f;
    const float half = std::max(b.extents.y - radius, 0.0f);
    const kp::Vec3 centre = feet + offset;
    const kp::Vec3 top = centre + kp::Vec3(0, half, 0);
    kp::Vec3 bottom = centre - kp::Vec3(0, half, 0) + kp::Vec3(0, lift, 0);
    if (bottom.y > top.y) bottom = top;
    if (kp::Physics::CheckCapsule(bottom, top, radius - inset, SolidLayers())) return false;

    // Ground within a step's drop under the feet, and not dead ground (a pit, water).
    kp::LayerMask dead;
    if (GameManager::instance) dead = GameManager::instance->DeadGround_Layer;
    kp::RaycastHit hit;
    const kp::LayerMask ground{CollisionLayer.value | dead.value};
    if (!kp::Physics::Raycast(feet + kp::Vec3(0, kLandingProbeUp, 0), {0, -1, 0}, hit,
                              kLandingProbeUp + kPitProbeLength, ground))
        return false;
    if (hit.collider && dead.Contains(hit.collider->gameObject()->layer())) return false;

    // On the thrower's side of every wall and closed gate: a straight way at body height from the
    // thrower. Breakables are left out of it: a body flies over a crate, and lands beside it.
    const kp::Vec3 a = from + kp::Vec3(0, offset.y, 0), z = centre;
    const float length = glm::length(z - a);
    return length < 1e-4f || !kp::Physics::Raycast(a, (z - a) / length, length, WallLayers());
}

kp::Vec3 EnemyActions::ClearLandingSpot(const kp::Vec3& spot, const kp::Vec3& landed,
                                        const kp::Vec3& from) const {
    if (FreeGroundAt(spot, from)) return spot;
    // Along the fight's line at the spot's depth: on the same side of the thrower ever closer to
    // it, down to a body's width from it, then the other side likewise, each on the ground found
    // under it.
    const float nearest = 2 * CapsuleRadius();
    const float reach = std::max(std::abs(spot.x - from.x), nearest);
    const float side = spot.x >= from.x ? 1.0f : -1.0f;
    const float probeTop = std::max(spot.y, from.y) + kLandingProbeUp;
    for (float s : {side, -side}) {
        for (int i = 0;; ++i) {
            float d = reach - kLandingSearchStep * static_cast<float>(i);
            if (d <= nearest - kLandingSearchStep) break;
            d = std::max(d, nearest);
            kp::Vec3 feet(from.x + s * d, probeTop, spot.z);
            kp::RaycastHit hit;
            if (!kp::Physics::Raycast(feet, {0, -1, 0}, hit, probeTop - from.y + kPitProbeLength,
                                      CollisionLayer))
                continue;
            feet.y = hit.point.y;
            if (FreeGroundAt(feet, from)) return feet;
        }
    }
    // Nowhere near the thrower: where the flight put it, which the bodies' contacts keep clear.
    return landed;
}

}  // namespace KEZO
