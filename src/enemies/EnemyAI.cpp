#include "enemies/EnemyAI.h"

#include <algorithm>
#include <cmath>

#include "audio/GlobalAudioPlayer.h"
#include "enemies/EnemyManager.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "player/HealthSystem.h"
#include "player/UnitAnimator.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {
// An engaged unit closer to the target than this fraction of its attack range, along x on its
// side, steps back to its attack position (which lies at 0.8 of the range) before it strikes.
constexpr float kMinStandOff = 0.6f;
}  // namespace

KEZO_REGISTER(EnemyAI) {
    EnemyActions::ReflectActions(t);
    t.Field("enableAI", &EnemyAI::enableAI);
    t.Field("ActiveAIStates", &EnemyAI::ActiveAIStates);
    t.Field("myName", &EnemyAI::myName);
    t.Method("Init_Parameter_Ix", &EnemyAI::Init_Parameter_Ix);
    t.Method("AI", &EnemyAI::AI);
    t.Method("Fix_Pickup_RunOut_Die", &EnemyAI::Fix_Pickup_RunOut_Die);
    t.Method("SetZSpread", &EnemyAI::SetZSpread);
    t.Method("Death", &EnemyAI::Death);
}

void EnemyAI::Start() {
    EnemyManager::enemyList.emplace_back(gameObject());
    ZSpread = static_cast<float>(EnemyManager::enemyList.size()) - 1;
    Invoke("SetZSpread", 0.1f);
    if (randomizeValues) SetRandomValues();
    OnStart();
    Init_Parameter_Ix();
}

void EnemyAI::Init_Parameter_Ix() {
    const GameManager* level = GameManager::instance.get();
    if (!level || !level->isPickupGame) return;
    knockdownHitCount = level->KnockDown_Hit_Enemy;
    KnockdownUpForce = level->KnockDown_UP_Enemy;
    KnockbackForce = level->KnockDown_Force_Enemy;
}

void EnemyAI::Update() {
    if (!target) target = kp::FindWithTag(TagName::Player);
    if (!target || !enableAI) {
        // A mind that is off keeps the unit standing, but whatever the unit plays (an attack, a
        // reaction, a knock-down, a thrown flight) ends by itself, and the dead stay dead.
        if (IsActiveState()) Ready();
        return;
    }
    range = GetDistanceToTarget();
    Fix_Pickup_RunOut_Die();
    if (!isDead) {
        if (IsActiveState() && targetSpotted) {
            AI();
        } else if (glm::length(distanceToTarget) < sightDistance) {
            targetSpotted = true;
        }
    }
    if (!isDead && IsGround_Dead())
        if (auto* health = GetComponent<HealthSystem>()) health->SubstractHealth(1000);
}

RANGE EnemyAI::GetDistanceToTarget() {
    if (!target) return RANGE::FARRANGE;
    distanceToTarget = target->transform()->position() - transform()->position();
    distance = glm::length(distanceToTarget);
    const float ax = std::abs(distanceToTarget.x);
    const float az = std::abs(distanceToTarget.z);
    if (ax <= attackRangeDistance) return az < hitZRange / 2 ? RANGE::ATTACKRANGE : RANGE::CLOSERANGE;
    if (ax < midRangeDistance) return RANGE::CLOSERANGE;
    if (ax > closeRangeDistance && distance < farRangeDistance) return RANGE::MIDRANGE;
    return RANGE::FARRANGE;
}

bool EnemyAI::IsActiveState() const {
    return std::find(ActiveAIStates.begin(), ActiveAIStates.end(), enemyState) != ActiveAIStates.end();
}

void EnemyAI::Fix_Pickup_RunOut_Die() {
    if (distance >= 3000 && rb && rb->velocity().y < 0) Death();
}

void EnemyAI::AI() {
    LookAtTarget(target ? target->transform() : nullptr);
    const auto byTactic = [this] {
        switch (enemyTactic) {
            case ENEMYTACTIC::ENGAGE:
                WalkTo(attackRangeDistance, 0);
                break;
            case ENEMYTACTIC::KEEPCLOSEDISTANCE:
                WalkTo(closeRangeDistance, RangeMarging);
                break;
            case ENEMYTACTIC::KEEPMEDIUMDISTANCE:
                WalkTo(midRangeDistance, RangeMarging);
                break;
            case ENEMYTACTIC::KEEPFARDISTANCE:
                WalkTo(farRangeDistance, RangeMarging);
                break;
            case ENEMYTACTIC::STANDSTILL:
                Ready();
                break;
        }
    };
    if (range != RANGE::ATTACKRANGE) {
        byTactic();
        return;
    }
    // An engaged unit strikes from its side of the target, not from beside it: one on the side
    // the others crowd, or one that stands too close along x, walks to its attack position first,
    // unless the way is blocked; then it fights from where it stands.
    bool blocked = false;
    if (enemyTactic == ENEMYTACTIC::ENGAGE && target) {
        const float fromTarget = transform()->position().x - target->transform()->position().x;
        if (fromTarget * static_cast<float>(ChooseAttackSide()) < kMinStandOff * attackRangeDistance) {
            SetEnemyState(UNITSTATE::WALK);
            if (WalkToAttackPosition()) return;
            blocked = true;
        }
    }
    if (!cliffSpotted || blocked) {
        if (kp::Time::time() - lastAttackTime > attackInterval)
            ATTACK();
        else if (!KeepApart())
            Ready();
        return;
    }
    // A pit ahead: only the waiting tactics move, keeping their distance.
    if (enemyTactic == ENEMYTACTIC::KEEPCLOSEDISTANCE)
        WalkTo(closeRangeDistance, 0);
    else if (enemyTactic != ENEMYTACTIC::ENGAGE)
        byTactic();
}

void EnemyAI::SetZSpread() {
    const float n = static_cast<float>(EnemyManager::enemyList.size());
    const float r = CapsuleRadius();
    ZSpread = zSpreadMultiplier * 2 * r * (ZSpread - (n - 1) * 0.5f);
    if (ZSpread > attackRangeDistance) ZSpread = attackRangeDistance - 0.1f;
}

void EnemyAI::Death() {
    if (isDead) return;
    StopAllSequences();
    CancelInvoke();
    enableAI = false;
    isDead = true;
    if (animator) animator->SetAnimatorBool("isDead", true);
    Move({0, 0, 0}, 0);
    EnemyManager::RemoveEnemyFromList(gameObject());
    gameObject()->SetLayer(kp::Layers::Default);
    if (enemyState == UNITSTATE::KNOCKDOWNGROUNDED)
        StartSequence(GroundHit());
    else if (animator)
        animator->SetAnimatorTrigger("Death");
    GlobalAudioPlayer::PlaySFXAtPosition(ToString(SFX_Deadth), transform()->position());
    if (animator) animator->StartSequence(animator->Flicker(2.0f));
    SetEnemyState(UNITSTATE::DEATH);
    DestroyUnit();
}

}  // namespace KEZO
