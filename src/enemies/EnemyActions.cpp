#include "enemies/EnemyActions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "audio/GlobalAudioPlayer.h"
#include "data/CombatGeometry.h"
#include "data/UnitState.h"
#include "enemies/EnemyAI.h"
#include "enemies/EnemyManager.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "player/HealthSystem.h"
#include "player/PlayerCombat.h"
#include "player/PlayerMovement.h"
#include "player/UnitAnimator.h"
#include "world/CamShake.h"
#include "world/CamSlowMotionDelay.h"
#include "world/HitStop.h"

namespace KEZO {

namespace kp = kezo::platform;

template <class T>
void EnemyActions::ReflectActions(kp::TypeBuilder<T>& t) {
    t.Field("pickupPos", &EnemyActions::pickupPos);
    t.Field("target", &EnemyActions::target);
    t.Field("animator", &EnemyActions::animator);
    t.Field("GFX", &EnemyActions::GFX);
    t.Field("rb", &EnemyActions::rb);
    t.Field("capsule", &EnemyActions::capsule);
    t.Field("SFX_Ahh", &EnemyActions::SFX_Ahh);
    t.Field("SFX_Deadth", &EnemyActions::SFX_Deadth);
    t.Field("AttackList", &EnemyActions::AttackList);
    t.Field("PickRandomAttack", &EnemyActions::PickRandomAttack);
    t.Field("hitZRange", &EnemyActions::hitZRange);
    t.Field("defendChance", &EnemyActions::defendChance);
    t.Field("hitRecoveryTime", &EnemyActions::hitRecoveryTime);
    t.Field("standUpTime", &EnemyActions::standUpTime);
    t.Field("canDefendDuringAttack", &EnemyActions::canDefendDuringAttack);
    t.Field("AttackPlayerAirborne", &EnemyActions::AttackPlayerAirborne);
    t.Field("lastAttack", &EnemyActions::lastAttack);
    t.Field("AttackCounter", &EnemyActions::AttackCounter);
    t.Field("canHitEnemies", &EnemyActions::canHitEnemies);
    t.Field("canHitDestroyableObjects", &EnemyActions::canHitDestroyableObjects);
    t.Field("lastAttackTime", &EnemyActions::lastAttackTime);
    t.Field("pickARandomName", &EnemyActions::pickARandomName);
    t.Field("enemyNamesList", &EnemyActions::enemyNamesList);
    t.Field("enemyName", &EnemyActions::enemyName);
    t.Field("attackRangeDistance", &EnemyActions::attackRangeDistance);
    t.Field("closeRangeDistance", &EnemyActions::closeRangeDistance);
    t.Field("midRangeDistance", &EnemyActions::midRangeDistance);
    t.Field("farRangeDistance", &EnemyActions::farRangeDistance);
    t.Field("RangeMarging", &EnemyActions::RangeMarging);
    t.Field("walkSpeed", &EnemyActions::walkSpeed);
    t.Field("walkBackwardSpeed", &EnemyActions::walkBackwardSpeed);
    t.Field("sightDistance", &EnemyActions::sightDistance);
    t.Field("attackInterval", &EnemyActions::attackInterval);
    t.Field("rotationSpeed", &EnemyActions::rotationSpeed);
    t.Field("lookaheadDistance", &EnemyActions::lookaheadDistance);
    t.Field("ignoreCliffs", &EnemyActions::ignoreCliffs);
    t.Field("KnockdownTimeout", &EnemyActions::KnockdownTimeout);
    t.Field("KnockdownUpForce", &EnemyActions::KnockdownUpForce);
    t.Field("KnockbackForce", &EnemyActions::KnockbackForce);
    t.Field("knockdownHitCount", &EnemyActions::knockdownHitCount);
    t.Field("_knockdownCount", &EnemyActions::_knockdownCount);
    t.Field("HitLayerMask", &EnemyActions::HitLayerMask);
    t.Field("CollisionLayer", &EnemyActions::CollisionLayer);
    t.Field("randomizeValues", &EnemyActions::randomizeValues);
    t.Field("zSpreadMultiplier", &EnemyActions::zSpreadMultiplier);
    t.Field("range", &EnemyActions::range);
    t.Field("enemyTactic", &EnemyActions::enemyTactic);
    t.Field("enemyState", &EnemyActions::enemyState);
    t.Field("currentDirection", &EnemyActions::currentDirection);
    t.Field("targetSpotted", &EnemyActions::targetSpotted);
    t.Field("cliffSpotted", &EnemyActions::cliffSpotted);
    t.Field("wallspotted", &EnemyActions::wallspotted);
    t.Field("isGrounded", &EnemyActions::isGrounded);
    t.Field("isDead", &EnemyActions::isDead);
    t.Field("moveDirection", &EnemyActions::moveDirection);
    t.Field("distance", &EnemyActions::distance);
    t.Field("fixedVelocity", &EnemyActions::fixedVelocity);
    t.Field("updateVelocity", &EnemyActions::updateVelocity);
    t.Field("isThrowMe_Push", &EnemyActions::isThrowMe_Push);
    t.Field("NoMovementStates", &EnemyActions::NoMovementStates);
    t.Field("HitableStates", &EnemyActions::HitableStates);
    t.Field("PickableState", &EnemyActions::PickableState);
    t.Field("ZSpread", &EnemyActions::ZSpread);
    t.Field("distanceToTarget", &EnemyActions::distanceToTarget);
    t.Field("defendableStates", &EnemyActions::defendableStates);
    t.Field("attackSide", &EnemyActions::attackSide);
    t.Method("Ready", &EnemyActions::Ready);
    t.Method("ModelReady", &EnemyActions::ModelReady);
    t.Method("ATTACK", &EnemyActions::ATTACK);
    t.Method("CheckForHit", &EnemyActions::CheckForHit);
    t.Method("Defend", &EnemyActions::Defend);
    t.Method("Throw_Me_Push", &EnemyActions::Throw_Me_Push);
    t.Method("DestroyUnit", &EnemyActions::DestroyUnit);
}
// EnemyAI, the unit type scenes place, registers these fields and methods as its own.
template void EnemyActions::ReflectActions<EnemyAI>(kp::TypeBuilder<EnemyAI>& t);

namespace {

bool Contains(const std::vector<UNITSTATE>& states, UNITSTATE s) {
    return std::find(states.begin(), states.end(), s) != states.end();
}

float DirectionSign(DIRECTION d) {
    return static_cast<int32_t>(d) < 0 ? -1.0f : 1.0f;
}

kp::GameObject* MainCamera() {
    return kp::FindWithTag("MainCamera");
}

// An engaged unit's attack position lies this fraction of its attack range from the target.
constexpr float kStandOff = 0.8f;
// Where an engaged unit looks for an open attack spot when neither side's is: stand-offs (of the
// attack range) and depths off the target's (of the attack's depth, inside its half), the unit
// looking again this often (seconds) while it goes for the one it found.
constexpr float kSpotStandOffs[] = {kStandOff, 0.6f};
constexpr float kSpotDepths[] = {0.0f, -0.25f, 0.25f, -0.4f, 0.4f};
constexpr float kSpotSearchInterval = 0.25f;
// A model's report of a block's end this soon (seconds of game time) after a block started is the
// end of the block it started over; no block clip is this short.
constexpr float kBlockRestartReport = 0.1f;
// A unit going round the target passes it this many of its radii off the target's depth.
constexpr float kRoundClearance = 3.0f;
// Within this distance (world units) of its attack position a unit has arrived.
constexpr float kArrive = 0.2f;
// Units keep apart to this multiple of the sum of their radii: about a body width.
constexpr float kKeepApart = 1.2f;
// A standing unit steps aside only when pushed at least this much: another stands within half
// the reach, two bodies run into one.
constexpr float kMinPush = 1.0f;

// The fighter's state as an enemy sees it: the UnitState its PlayerCombat holds, or the target's
// own UnitState. A target without one counts as fighting (a normal hit).
UNITSTATE TargetState(const kp::GameObject* target) {
    const UnitState* state = nullptr;
    if (const PlayerCombat* combat = target->GetComponent<PlayerCombat>()) state = combat->playerState.get();
    if (!state) state = target->GetComponent<UnitState>();
    return state ? state->currentState : UNITSTATE::ATTACK;
}

}  // namespace

// ---- Start-up ---------------------------------------------------------------------------------

void EnemyActions::OnStart() {
    // A template may leave the unit's own parts unassigned; they are found where they live.
    if (!rb) rb = GetComponent<kp::Rigidbody>();
    if (!capsule) capsule = GetComponent<kp::CapsuleCollider>();
    if (!animator) animator = GetComponentInChildren<UnitAnimator>();
    if (!GFX && animator) GFX = animator->gameObject();
    if (GFX) skeleton_ = GFX->GetComponent<kp::Animator>();
    if (skeleton_) skeleton_->SetPosesUnseen(false);

    if (pickARandomName) enemyName = GetRandomName();
    if (!target) target = kp::FindWithTag(TagName::Player);
    EnemyManager::getActiveEnemies();
    if (canDefendDuringAttack) defendableStates.push_back(UNITSTATE::ATTACK);
    HitLayerMask = kp::Layers::GetMask({LayerName::Player});
    if (canHitEnemies) HitLayerMask.value |= kp::Layers::GetMask({LayerName::Enemy}).value;
    if (canHitDestroyableObjects)
        HitLayerMask.value |= kp::Layers::GetMask({LayerName::DestroyableObject}).value;
}

void EnemyActions::SetRandomValues() {
    walkSpeed *= kp::Random::Range(0.8f, 1.2f);
    walkBackwardSpeed *= kp::Random::Range(0.8f, 1.2f);
    attackInterval *= kp::Random::Range(0.7f, 1.5f);
    KnockdownTimeout *= kp::Random::Range(0.7f, 1.5f);
    KnockdownUpForce *= kp::Random::Range(0.8f, 1.2f);
    KnockbackForce *= kp::Random::Range(0.7f, 1.5f);
}

// ---- Per frame and per physics step -----------------------------------------------------------

void EnemyActions::OnLateUpdate() {
    if (!animator || !animator->animator || !animator->animator->applyRootMotion) return;
    kp::Transform* model = animator->transform();
    const kp::Vec3 p = model->localPosition();
    if (glm::dot(p, p) < 1e-10f) return;
    model->SetLocalPosition({0, 0, 0});
    transform()->SetPosition(transform()->position() + p * DirectionSign(currentDirection));
}

void EnemyActions::OnFixedUpdate() {
    if (!updateVelocity) return;
    if (rb) rb->SetVelocity(fixedVelocity);
    updateVelocity = false;
}

// ---- Actions ----------------------------------------------------------------------------------

void EnemyActions::Move(const kp::Vec3& vector, float speed) {
    const float vy = rb ? rb->velocity().y : 0.0f;
    if (Contains(NoMovementStates, enemyState)) {
        // A stop is a horizontal one: a unit in the air keeps falling. Its walk stops with it, or
        // the model would walk on the spot once the clip it plays now (an attack) has ended.
        fixedVelocity = {0, vy, 0};
        if (animator) animator->SetAnimatorFloat("MovementSpeed", 0);
    } else {
        fixedVelocity = {vector.x * speed, vy + kp::Physics::gravity().y * kp::Time::fixedDeltaTime(),
                         vector.z * speed};
    }
    updateVelocity = true;
}

void EnemyActions::SetVelocity(const kp::Vec3& velocity) {
    fixedVelocity = velocity;
    updateVelocity = true;
}

namespace {
// Bit for bit (0 and -0 differ): what a pure function of the value may answer differently.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void EnemyActions::LookAtTarget(const kp::Transform* t) {
    if (!t) return;
    currentDirection = t->position().x < transform()->position().x ? DIRECTION::Right : DIRECTION::Left;
    if (animator) animator->currentDirection = currentDirection;
    const kp::Vec3 wanted(0, 0, DirectionSign(currentDirection));
    const float step = rotationSpeed * kp::Time::deltaTime();
    kp::Vec3 forward = transform()->forward();
    // A unit that has finished turning asks the same turn every frame: the answer is kept.
    if (SameBits(forward, turn_.forward) && SameBits(wanted, turn_.wanted) && SameBits(step, turn_.step)) {
        transform()->SetRotation(turn_.rotation);
        return;
    }
    kp::Vec3 turned;
    if (glm::dot(glm::normalize(forward), wanted) < -0.9999f) {
        // Facing exactly away: turn about the vertical, so the unit never tips over on the way.
        turned = kp::AngleAxis(step * kp::kRad2Deg, {0, 1, 0}) * forward;
    } else {
        turned = kp::RotateTowards(forward, wanted, step, 0);
    }
    turn_ = {forward, wanted, step, kp::LookRotation(turned, {0, 1, 0})};
    transform()->SetRotation(turn_.rotation);
}

void EnemyActions::TurnToDir(DIRECTION dir) {
    transform()->SetRotation(kp::LookRotation({0, 0, DirectionSign(dir)}, {0, 1, 0}));
}

void EnemyActions::SetEnemyState(UNITSTATE state) {
    if (isDead && state != UNITSTATE::DEATH) return;
    enemyState = state;
}

void EnemyActions::Ready() {
    if (isDead) return;  // the dead stay as they fell
    SetEnemyState(UNITSTATE::IDLE);
    if (animator) {
        animator->SetAnimatorTrigger("Idle");
        animator->SetAnimatorFloat("MovementSpeed", 0);
    }
    Move({0, 0, 0}, 0);
}

void EnemyActions::ModelReady() {
    // A reaction (hit, knock-down, ground hit, stand-up, being carried) ends on its own clock.
    // The model reports the end of a state also when a new reaction cuts that state short: the
    // end of a block that a knock-down interrupts must not end the knock-down.
    switch (enemyState) {
        case UNITSTATE::DEFEND:
            // A second block starts the clip over, and the model reports the end of the first
            // one as it does: that end is not this block's, which comes a whole clip later.
            if (kp::Time::time() - blockStarted_ < kBlockRestartReport) break;
            Ready();
            break;
        case UNITSTATE::IDLE:
        case UNITSTATE::WALK:
        case UNITSTATE::ATTACK:
            Ready();
            break;
        default:
            break;
    }
}

void EnemyActions::ATTACK() {
    if (!AttackPlayerAirborne && target) {
        const PlayerMovement* movement = target->GetComponent<PlayerMovement>();
        if (movement && movement->jumpInProgress) return;
    }
    if (AttackList.empty()) {
        kp::Log::Error("Enemy '" + gameObject()->name() + "' has no attack in its AttackList");
        return;
    }
    SetEnemyState(UNITSTATE::ATTACK);
    Move({0, 0, 0}, 0);
    LookAtTarget(target ? target->transform() : nullptr);
    TurnToDir(currentDirection);
    const int count = static_cast<int>(AttackList.size());
    if (PickRandomAttack) AttackCounter = kp::Random::Range(0, count);
    AttackCounter = std::clamp(AttackCounter, 0, count - 1);
    DamageObject& a = AttackList[static_cast<size_t>(AttackCounter)];
    if (animator) animator->SetAnimatorTrigger(a.animTrigger);
    if (!PickRandomAttack) AttackCounter = (AttackCounter + 1) % count;
    lastAttackTime = kp::Time::time();
    a.inflictor = gameObject();
    lastAttack = a;
    Invoke("Ready", a.duration);
}

void EnemyActions::CheckForHit() {
    kp::Log::Info("Enemy Checkforhit");
    const std::vector<kp::Collider*> found =
        QueryHitBox(transform()->position(), currentDirection, lastAttack, hitZRange, HitLayerMask);
    const IDamagable* self = this;
    for (kp::Collider* c : found) {
        IDamagable* receiver = FindDamagable(c->gameObject());
        if (receiver && receiver != self) receiver->Hit(lastAttack);
    }
}

void EnemyActions::WalkTo(float proximityRange, float movementMargin) {
    if (!target) return;
    LookAtTarget(target->transform());
    SetEnemyState(UNITSTATE::WALK);
    if (enemyTactic == ENEMYTACTIC::ENGAGE) {
        ChooseAttackSide();
        if (!WalkToAttackPosition()) {
            Move({0, 0, 0}, 0);
            if (animator) animator->SetAnimatorFloat("MovementSpeed", 0);
        }
        return;
    }
    attackSide = 0;
    const float z0 = ZSpread;
    const kp::Vec3 own = transform()->position();
    const kp::Vec3 aim = target->transform()->position();
    const float dx = aim.x - own.x;
    const float dz = aim.z - (own.z + z0);

    if (distance >= proximityRange) {
        if (Steer(kp::Vec3(dx, 0, dz), walkSpeed)) return;
    } else if (distance <= proximityRange - movementMargin) {
        if (Steer(kp::Vec3(-dx, 0, 0), walkBackwardSpeed, true)) return;
    }
    Move({0, 0, 0}, 0);
    if (animator) animator->SetAnimatorFloat("MovementSpeed", 0);
}

bool EnemyActions::Step(const kp::Vec3& direction, float speed, bool backwards) {
    moveDirection = {direction.x, 0, direction.z};
    if (!IsGrounded() || WallSpotted()) return false;
    if (PitfallSpotted() && !DetourAroundPit()) return false;
    // The speed the animator gets is the body's at the time of the call, before the new velocity.
    const float bodySpeed = rb ? glm::dot(rb->velocity(), rb->velocity()) : 0.0f;
    Move(kp::NormalizedOrZero(moveDirection), speed);
    if (animator) animator->SetAnimatorFloat("MovementSpeed", backwards ? -bodySpeed : bodySpeed);
    return true;
}

bool EnemyActions::Steer(const kp::Vec3& toward, float speed, bool backwards) {
    return Step(kp::NormalizedOrZero(toward) + Separation(), speed, backwards);
}

int EnemyActions::ChooseAttackSide() {
    if (!target) return attackSide;
    const int here = transform()->position().x >= target->transform()->position().x ? 1 : -1;
    int plusSide = 0;
    int minusSide = 0;
    EnemyManager::CountAttackSides(this, plusSide, minusSide);
    const int sameSide = here > 0 ? plusSide : minusSide;
    const int otherSide = here > 0 ? minusSide : plusSide;
    const int before = attackSide;
    attackSide = sameSide > otherSide ? -here : here;
    OpenAttackSpot();
    if (attackSide != before) EnemyManager::AttackSideChanged(before, attackSide);
    return attackSide;
}

void EnemyActions::OpenAttackSpot() {
    // A spot past a closed gate, inside a wall or so close to one that the wall probe stops every
    // step toward it kept a unit walking on the spot for good (a player met it frozen beside the
    // fighter): it is not taken.
    spotShift_ = kp::Vec3(0);
    if (!capsule || attackSide == 0 || AttackSpotOpen(AttackPosition())) return;
    const int wanted = attackSide;
    attackSide = -wanted;
    if (AttackSpotOpen(AttackPosition())) return;
    attackSide = wanted;
    // Neither side's: the open spot nearest the unit, among spots in reach of the target on
    // either side at depths across the attack's band. Searched a few times a second; the spot
    // found is held in between, as it follows the target.
    const float now = kp::Time::time();
    if (spotSearchAt_ >= 0 && now - spotSearchAt_ < kSpotSearchInterval) {
        attackSide = heldSide_;
        spotShift_ = heldShift_;
        return;
    }
    spotSearchAt_ = now;
    heldSide_ = wanted;
    heldShift_ = kp::Vec3(0);
    const kp::Vec3 own = transform()->position();
    const kp::Vec3 aim = target->transform()->position();
    // The spots nearest first (the earlier listed of two as near), so that the first open one is
    // the one taken and the farther ones need no probing.
    struct Candidate {
        float d2;
        int side;
        kp::Vec3 spot;
        kp::Vec3 from;
    };
    constexpr size_t kCandidates = 2 * std::size(kSpotStandOffs) * std::size(kSpotDepths);
    std::array<Candidate, kCandidates> candidates;
    size_t count = 0;
    for (const int side : {wanted, -wanted}) {
        attackSide = side;
        const kp::Vec3 from = AttackPosition();
        for (const float standOff : kSpotStandOffs) {
            for (const float depth : kSpotDepths) {
                const kp::Vec3 spot(aim.x + static_cast<float>(side) * standOff * attackRangeDistance, from.y,
                                    aim.z + depth * hitZRange);
                const float d2 = (spot.x - own.x) * (spot.x - own.x) + (spot.z - own.z) * (spot.z - own.z);
                candidates[count++] = {d2, side, spot, from};
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.d2 < b.d2; });
    for (const Candidate& c : candidates) {
        if (!AttackSpotOpen(c.spot)) continue;
        heldSide_ = c.side;
        heldShift_ = {c.spot.x - c.from.x, 0, c.spot.z - c.from.z};
        break;
    }
    // Nowhere open: the spot it wanted, from which a blocked unit in reach fights where it stands.
    attackSide = heldSide_;
    spotShift_ = heldShift_;
}

bool EnemyActions::AttackSpotOpen(const kp::Vec3& spot) const {
    if (!capsule || !target) return true;
    const float radius = CapsuleRadius();
    // The last step in starts kArrive short of the spot, and the wall and pit probes reach
    // lookaheadDistance ahead of the body from there, whichever way it comes in.
    const float reach = radius + std::max(lookaheadDistance - kArrive, 0.0f);
    const kp::Vec3 centre = spot + capsule->center;
    if (kp::Physics::CheckSphere(centre, reach, CollisionLayer)) return false;
    // Ground under the spot, and where the pit probe looks along x on the last step in.
    if (!ignoreCliffs) {
        const float dx = spot.x - transform()->position().x;
        const float ahead = std::abs(dx) > 1e-4f ? (dx > 0 ? reach : -reach) : 0.0f;
        for (const float x : {0.0f, ahead})
            if (!GroundUnder(spot + kp::Vec3(x, 0.3f, 0))) return false;
    }
    // On the target's side of every wall and closed gate, the body's width and all: a straight
    // way at body height from the target. A closed gate lies on no layer the probes look at, so
    // the unit would walk into it for good. Breakables are left out (the probes see them), and so
    // is a body that moves on (a unit lying dead).
    const kp::LayerMask walls = WallLayers();
    const kp::Vec3 from = target->transform()->position() + kp::Vec3(0, capsule->center.y, 0);
    const kp::Vec3 way(centre.x - from.x, 0, centre.z - from.z);
    const float length = glm::length(way);
    if (length < 1e-4f) return true;
    kp::RaycastHit hit;
    if (!kp::Physics::Raycast(from, way / length, hit, length + radius, walls)) return true;
    const kp::Rigidbody* body = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
    return body && !body->isKinematic;
}

kp::Vec3 EnemyActions::AttackPosition() const {
    const kp::Vec3 aim = target ? target->transform()->position() : transform()->position();
    // Well inside reach along x, and inside the depth band of the attack range (hitZRange / 2) by
    // half of it, so that the unit standing there is in attack range.
    const float band = hitZRange * 0.25f;
    const float depth = std::clamp(ZSpread, -band, band);
    return {aim.x + static_cast<float>(attackSide) * kStandOff * attackRangeDistance + spotShift_.x,
            transform()->position().y, aim.z - depth + spotShift_.z};
}

bool EnemyActions::WalkToAttackPosition() {
    if (!target) return false;
    const kp::Vec3 own = transform()->position();
    const kp::Vec3 aim = target->transform()->position();
    kp::Vec3 goal = AttackPosition();
    // A unit that attacks from the far side goes round the target, a few body widths off its
    // line, instead of walking through it: toward its attack position's x at that depth, until
    // it has passed the target.
    const float clearance = kRoundClearance * CapsuleRadius();
    const bool farSide = (own.x - aim.x) * static_cast<float>(attackSide) < 0;
    if (farSide && std::abs(own.z - aim.z) < clearance) {
        const float away = own.z != aim.z ? own.z - aim.z : aim.z - goal.z;
        goal.z = aim.z + (away < 0 ? -clearance : clearance);
    }
    const kp::Vec3 to(goal.x - own.x, 0, goal.z - own.z);
    if (glm::dot(to, to) <= kArrive * kArrive) return KeepApart();
    // Another unit stands on the spot: this one waits its turn where it is.
    if (!farSide && Taken(goal)) return KeepApart();
    return Steer(to, walkSpeed);
}

bool EnemyActions::Taken(const kp::Vec3& spot) const {
    const float radius = CapsuleRadius();
    const float look = kKeepApart * (radius + EnemyManager::CrowdWidestRadius());
    for (const CrowdMember& other : EnemyManager::CrowdNear(spot.x, look)) {
        if (other.unit == this) continue;
        const float reach = 0.5f * kKeepApart * (radius + other.radius);
        const float dx = spot.x - other.position.x;
        const float dz = spot.z - other.position.z;
        if (dx * dx + dz * dz < reach * reach) return true;
    }
    return false;
}

kp::Vec3 EnemyActions::Separation() const {
    const kp::Vec3 own = transform()->position();
    const float radius = CapsuleRadius();
    // A wider unit keeps a wider berth: look as far as the widest one's.
    const float look = kKeepApart * (radius + EnemyManager::CrowdWidestRadius());
    kp::Vec3 push(0);
    for (const CrowdMember& other : EnemyManager::CrowdNear(own.x, look)) {
        if (other.unit == this) continue;
        const float reach = kKeepApart * (radius + other.radius);
        const float dx = own.x - other.position.x;
        const float dz = own.z - other.position.z;
        const float d2 = dx * dx + dz * dz;
        if (d2 >= reach * reach) continue;
        const float d = std::sqrt(d2);
        kp::Vec3 away;
        if (d > 1e-4f) {
            away = {dx / d, 0, dz / d};
        } else {
            // Two units on the very same spot part along depth, the earlier-made one toward +z.
            const bool first = gameObject()->handleIndex() < other.unit->gameObject()->handleIndex();
            away = {0, 0, first ? 1.0f : -1.0f};
        }
        push += away * (2 * (1 - d / reach));
    }
    return push;
}

bool EnemyActions::KeepApart() {
    const kp::Vec3 push = Separation();
    if (glm::dot(push, push) < kMinPush * kMinPush) return false;
    SetEnemyState(UNITSTATE::WALK);
    return Step(push, walkSpeed * 0.5f);
}

// ---- Probes -----------------------------------------------------------------------------------

float EnemyActions::CapsuleRadius() const {
    // Asked by every probe and by the steering, several times a frame: worked out once a frame.
    const int64_t frame = kp::Time::frameCount();
    if (radiusFrame_ == frame) return radius_;
    radiusFrame_ = frame;
    radius_ = 0;
    if (const kp::CapsuleCollider* c = capsule.get()) {
        const kp::Vec3 s = c->transform()->lossyScale();
        radius_ = c->radius * std::max(std::abs(s.x), std::abs(s.z));
    }
    return radius_;
}

bool EnemyActions::IsGrounded() {
    if (!capsule) {
        isGrounded = false;
        return false;
    }
    // Ground is what lies under the feet. A probe as wide as the body would also find every wall
    // the body's side rests against: a unit knocked into a wall would count as still on the
    // ground, keep being launched, and climb it. So the probe is narrower than the body by a
    // fifth of its radius, which a wall would have to sink into the body to reach (the solver
    // keeps resting and pushed contacts far shallower). Its lower cap drops by the same amount,
    // so the probe still reaches exactly as far below the feet as the body-wide one, and a ledge
    // under part of the footprint still counts. Nothing else about the probe changes.
    const kp::Bounds b = capsule->bounds();
    const kp::Vec3 c = b.center;
    const float radius = CapsuleRadius();
    const float inset = 0.2f * radius;
    const kp::Vec3 foot = c - kp::Vec3(0, b.extents.y - 0.1f + inset, 0);
    const float probe = radius - inset;
    // Certain, and told from the box itself, where the probe's axis down to its lowest point runs
    // deep into a floor box: on a unit standing on one the probe reaches its radius less 0.1 below
    // the feet. The capsule test costs a few microseconds against a long box, every step.
    isGrounded = kp::Physics::CheckSegmentInsideBox(c, foot - kp::Vec3(0, probe, 0), kGroundCertainInset,
                                                    CollisionLayer) ||
                 kp::Physics::CheckCapsule(c, foot, probe, CollisionLayer) || IsGround_Dead();
    return isGrounded;
}

bool EnemyActions::IsGround_Dead() {
    if (!capsule || !GameManager::instance) return false;
    const kp::Bounds b = capsule->bounds();
    return kp::Physics::CheckCapsule(b.center, b.center - kp::Vec3(0, b.extents.y, 0), CapsuleRadius(),
                                     GameManager::instance->DeadGround_Layer);
}

bool EnemyActions::WallSpotted() {
    wallspotted = false;
    if (capsule) {
        // The check keeps only colliders whose object is still on a CollisionLayer layer, the
        // same test as going through the overlap's list, without building the list.
        const kp::Vec3 at = transform()->position() + capsule->center +
                            kp::NormalizedOrZero(moveDirection) * lookaheadDistance;
        wallspotted = kp::Physics::CheckSphere(at, CapsuleRadius(), CollisionLayer);
    }
    return wallspotted;
}

bool EnemyActions::PitfallSpotted() {
    if (ignoreCliffs) {
        cliffSpotted = false;
        return false;
    }
    const float ahead = (CapsuleRadius() + lookaheadDistance) * kp::NormalizedOrZero(moveDirection).x;
    const kp::Vec3 origin = transform()->position() + kp::Vec3(ahead, 0.3f, 0);
    // Ground a step lower is no pit: a unit knocked onto a crate steps down off it again, where
    // looking only 0.7 below its feet kept it walking on the spot up there for good.
    cliffSpotted = !GroundUnder(origin);
    return cliffSpotted;
}

bool EnemyActions::GroundUnder(const kp::Vec3& origin) const {
    // Ground is certain where the segment runs through a floor box well inside its faces, which
    // is told from the box itself; the tests below cost about a microsecond each against a long
    // box, and engaged units ask several a frame.
    const kp::Vec3 end = origin - kp::Vec3(0, kPitProbeLength, 0);
    if (kp::Physics::CheckSegmentInsideBox(origin, end, kGroundCertainInset, CollisionLayer)) return true;
    if (kp::Physics::Raycast(origin, {0, -1, 0}, kPitProbeLength, CollisionLayer)) return true;
    // The ray test misses the top of a long floor box at some rare points (about one in 18000 on
    // the Yard's 96-long back gravel), where a unit would see a pit in the open and could stand
    // refusing its step for good. A pit is confirmed by a thin capsule along the same segment,
    // which is tested against the box's faces directly.
    return kp::Physics::CheckCapsule(origin, end, kPitProbeGauge, CollisionLayer);
}

kp::LayerMask EnemyActions::SolidLayers() const {
    return kp::Physics::GetLayerCollisionMask(gameObject()->layer());
}

kp::LayerMask EnemyActions::WallLayers() const {
    kp::LayerMask walls = SolidLayers();
    const int breakable = kp::Layers::NameToLayer("DestroyableObject");
    if (breakable >= 0) walls.value &= ~(1u << breakable);
    return walls;
}

bool EnemyActions::DetourAroundPit() {
    // A pit across the way (a skylight, a trench) that ends in a lane beside this one: step into
    // that lane, the one nearer the target first, and go round. Without it a unit and a fighter on
    // the two sides of a pit each waited for the other. (A step straight along z looks for a pit
    // under the unit itself, where the ground is.)
    if (std::abs(moveDirection.x) < 1e-4f) return false;
    const kp::Vec3 wanted = moveDirection;
    const kp::Vec3 own = transform()->position();
    const float ahead = (CapsuleRadius() + lookaheadDistance) * (moveDirection.x > 0 ? 1.0f : -1.0f);
    const float towardTarget = target && target->transform()->position().z < own.z ? -1.0f : 1.0f;
    for (const float side : {towardTarget, -towardTarget}) {
        const float dz = side * kDetourLane;
        if (!GroundUnder(own + kp::Vec3(0, 0.3f, dz)) || !GroundUnder(own + kp::Vec3(ahead, 0.3f, dz)))
            continue;
        moveDirection = {0, 0, side};
        if (WallSpotted()) continue;
        cliffSpotted = false;
        return true;
    }
    moveDirection = wanted;
    return false;
}

// ---- Being hit --------------------------------------------------------------------------------

void EnemyActions::StopUnitSequences() {
    ++reaction_;
    StopAllSequences();
    if (animator) animator->StopAllSequences();
}

int EnemyActions::StartReaction() {
    CancelInvoke("Ready");
    return ++reaction_;
}

void EnemyActions::ShakeCamera(float intensity) {
    kp::GameObject* camera = MainCamera();
    if (auto* shake = camera ? camera->GetComponent<CamShake>() : nullptr) shake->Shake(intensity);
}

void EnemyActions::Hit(DamageObject& d) {
    if (!target) return;
    const UNITSTATE playerState = TargetState(target.get());

    if (playerState == UNITSTATE::PK_PICKUP) {
        if (!Contains(PickableState, enemyState)) return;
        CancelInvoke();
        StopUnitSequences();
        Move({0, 0, 0}, 0);
        SetEnemyState(UNITSTATE::PK_BePICKUP);
        if (animator) animator->SetAnimatorTrigger("PickedUp");
        const PlayerCombat* carrier = target->GetComponent<PlayerCombat>();
        if (carrier && carrier->weaponBone) {
            if (skeleton_) skeleton_->PoseBones();
            const kp::Vec3 grip = pickupPos ? pickupPos->localPosition() : kp::Vec3(0, 1, 0);
            transform()->SetParent(carrier->weaponBone.get(), true);
            transform()->SetLocalPosition(kp::Vec3(0, 0.62f, 0) - grip);
            transform()->SetLocalEulerAngles({0, 0, 0});
        } else {
            kp::Log::Warning("Enemy '" + gameObject()->name() +
                             "' is lifted by a fighter without a weaponBone");
        }
        if (capsule) capsule->SetEnabled(false);
        if (rb) rb->isKinematic = true;
        if (auto* health = GetComponent<HealthSystem>()) health->invulnerable = true;
        if (kp::Transform* shadow = transform()->Find("BlobShadow")) shadow->gameObject()->SetActive(false);
        return;
    }

    // A stale contact of the fighter's own melee attack is dropped by the fighter (its hit test
    // runs only while that attack plays), so every hit that reaches here counts: a knife that
    // lands after the throw has ended, a thrown unit, a hazard.
    if (playerState == UNITSTATE::IDLE && enemyState == UNITSTATE::PK_BePICKUP) {
        kp::Log::Info("he throwed me!");
        GlobalAudioPlayer::PlaySFX(ToString(SFX_Ahh));
        return;
    }

    // 1. Only the hittable states take a hit, and a lying unit only a ground attack.
    if (!Contains(HitableStates, enemyState)) return;
    if (enemyState == UNITSTATE::KNOCKDOWNGROUNDED && !d.isGroundAttack) return;

    // 2. Whatever the unit was doing ends here.
    CancelInvoke();
    StopUnitSequences();
    Move({0, 0, 0}, 0);
    lastAttackTime = kp::Time::time();

    // 3. Block.
    if (!d.DefenceOverride && Contains(defendableStates, enemyState) &&
        defendChance > static_cast<float>(kp::Random::Range(0, 100))) {
        Defend();
        return;
    }

    if (OnUnitHit.HasSubscribers()) OnUnitHit.Raise(gameObject(), d.inflictor.get());

    // 4. Sound, flash, shake, slow motion, hit stop.
    const kp::Vec3 own = transform()->position();
    GlobalAudioPlayer::PlaySFXAtPosition(d.hitSFX, own);
    const float attackerY = d.inflictor ? d.inflictor->transform()->position().y : own.y;
    ShowHitEffectAtPosition({own.x, attackerY + d.collHeight, own.z});
    ShakeCamera(0.1f);
    kp::GameObject* camera = MainCamera();
    if (d.slowMotionEffect)
        if (auto* slow = camera ? camera->GetComponent<CamSlowMotionDelay>() : nullptr)
            slow->StartSlowMotionDelay(0.2f);
    HitStop::Landed(d, gameObject());

    // 5. Damage; at 0 the health system's "Death" message has taken over.
    if (auto* health = GetComponent<HealthSystem>()) {
        health->SubstractHealth(d.damage);
        if (health->CurrentHp == 0) return;
    }

    // 6. A lying unit is struck on the ground.
    if (enemyState == UNITSTATE::KNOCKDOWNGROUNDED) {
        StopAllSequences();
        SetEnemyState(UNITSTATE::GROUNDHIT);
        StartSequence(GroundHit());
        return;
    }

    // 7. Face the attacker.
    const float attackerX = d.inflictor ? d.inflictor->transform()->position().x : own.x;
    TurnToDir(attackerX > own.x ? DIRECTION::Left : DIRECTION::Right);

    // 8. Knock-down by count or by the attack itself.
    _knockdownCount += 1;
    if (_knockdownCount >= knockdownHitCount) {
        _knockdownCount = 0;
        StartSequence(KnockDownSequence(d.inflictor));
        return;
    }
    if (d.knockDown) {
        StartSequence(KnockDownSequence(d.inflictor));
        return;
    }

    // 9. Plain hit.
    if (animator) animator->SetAnimatorTrigger("Hit" + std::to_string(kp::Random::Range(1, 3)));
    SetEnemyState(UNITSTATE::HIT);
    LookAtTarget(d.inflictor ? d.inflictor->transform() : nullptr);
    if (animator) animator->AddForce(-KnockbackForce);
    if (enemyTactic != ENEMYTACTIC::ENGAGE) EnemyManager::setAgressive(gameObject());
    Invoke("Ready", hitRecoveryTime);
}

void EnemyActions::Defend() {
    SetEnemyState(UNITSTATE::DEFEND);
    blockStarted_ = kp::Time::time();
    if (animator) {
        animator->ShowDefendEffect();
        animator->SetAnimatorTrigger("Defend");
    }
    GlobalAudioPlayer::PlaySFX(ToString(SFX_Clip::DefendHit));
    if (animator) animator->currentDirection = currentDirection;
}

// ---- Odds and ends ----------------------------------------------------------------------------

void EnemyActions::ShowHitEffectAtPosition(const kp::Vec3& position) {
    kp::GameObject* effect = kp::Resources::LoadTemplate("HitEffect");
    if (effect) kp::Instantiate(effect, position, kp::IdentityQuat());
}

std::string EnemyActions::GetRandomName() {
    if (!enemyNamesList) {
        kp::Log::Info(
            "no list of names was found, please create 'EnemyNames.txt' that contains a list of enemy names "
            "and "
            "put it in the 'Resources' folder.");
        return "";
    }
    // Split at line feeds and carriage returns (the platform's line separator is the line feed).
    std::vector<std::string> lines(1);
    for (char ch : enemyNamesList->text) {
        if (ch == '\n' || ch == '\r')
            lines.emplace_back();
        else
            lines.back() += ch;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string& line =
            lines[static_cast<size_t>(kp::Random::Range(0, static_cast<int>(lines.size())))];
        if (!line.empty()) return line;
    }
    return "";
}

void EnemyActions::DestroyUnit() {
    if (OnUnitDestroy.HasSubscribers()) OnUnitDestroy.Raise(gameObject());
}

}  // namespace KEZO
