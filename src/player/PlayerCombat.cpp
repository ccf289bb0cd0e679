/*
 * Runs the player's fighting: turns combat events into attack steps, finds what they strike, and
 * takes hits, blocks, knock-downs and death. The current UnitState is the gate, since inputs and
 * incoming hits are checked against lists of states. A step starts in doAttack() or
 * useCurrentWeapon(), which record it in lastAttack and attackState_; CheckForHit() or the
 * jump-kick sequence deals damage from that record, and Ready() ends the step or starts a buffered
 * one. Velocity changes wait for the next physics step, while timed work runs as named invokes or
 * as sequences that later events may cancel.
 */
#include "player/PlayerCombat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/GlobalAudioPlayer.h"
#include "data/CombatGeometry.h"
#include "data/UnitState.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyManager.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "player/HealthSystem.h"
#include "player/InputManager.h"
#include "player/PlayerMovement.h"
#include "player/UnitAnimator.h"
#include "ui/UIManager.h"
#include "world/CamShake.h"

namespace KEZO {

namespace kp = kezo::platform;

// The strings "Ready" and "pickupItem" are also what Invoke and CancelInvoke are given further
// down, so a rename here has to be made there as well.
KEZO_REGISTER(PlayerCombat) {
    t.Field("weaponBone", &PlayerCombat::weaponBone);
    t.Field("animator", &PlayerCombat::animator);
    t.Field("playerState", &PlayerCombat::playerState);
    t.Field("rb", &PlayerCombat::rb);
    t.Field("hitZRange", &PlayerCombat::hitZRange);
    t.Field("attackNum", &PlayerCombat::attackNum);
    t.Field("PunchCombo", &PlayerCombat::PunchCombo);
    t.Field("KickCombo", &PlayerCombat::KickCombo);
    t.Field("JumpKickData", &PlayerCombat::JumpKickData);
    t.Field("GroundPunchData", &PlayerCombat::GroundPunchData);
    t.Field("GroundKickData", &PlayerCombat::GroundKickData);
    t.Field("PK_Picking", &PlayerCombat::PK_Picking);
    t.Field("PK_Throw", &PlayerCombat::PK_Throw);
    t.Field("blockAttacksFromBehind", &PlayerCombat::blockAttacksFromBehind);
    t.Field("comboContinueOnHit", &PlayerCombat::comboContinueOnHit);
    t.Field("resetComboChainOnChangeCombo", &PlayerCombat::resetComboChainOnChangeCombo);
    t.Field("invulnerableDuringJump", &PlayerCombat::invulnerableDuringJump);
    t.Field("canTurnWhileDefending", &PlayerCombat::canTurnWhileDefending);
    t.Field("hitRecoveryTime", &PlayerCombat::hitRecoveryTime);
    t.Field("hitThreshold", &PlayerCombat::hitThreshold);
    t.Field("hitKnockBackForce", &PlayerCombat::hitKnockBackForce);
    t.Field("GroundAttackDistance", &PlayerCombat::GroundAttackDistance);
    t.Field("knockdownHitCount", &PlayerCombat::knockdownHitCount);
    t.Field("KnockdownTimeout", &PlayerCombat::KnockdownTimeout);
    t.Field("KnockdownUpForce", &PlayerCombat::KnockdownUpForce);
    t.Field("KnockbackForce", &PlayerCombat::KnockbackForce);
    t.Field("KnockdownStandUpTime", &PlayerCombat::KnockdownStandUpTime);
    t.Field("knockdownVoiceSFX", &PlayerCombat::knockdownVoiceSFX);
    t.Field("hitVoiceSFX", &PlayerCombat::hitVoiceSFX);
    t.Field("DeathVoiceSFX", &PlayerCombat::DeathVoiceSFX);
    t.Field("defenceHitSFX", &PlayerCombat::defenceHitSFX);
    t.Field("currentDirection", &PlayerCombat::currentDirection);
    t.Field("hitKnockDownResetTime", &PlayerCombat::hitKnockDownResetTime);
    t.Field("AttackStates", &PlayerCombat::AttackStates);
    t.Field("HitableStates", &PlayerCombat::HitableStates);
    t.Field("DefendStates", &PlayerCombat::DefendStates);
    t.Field("PickUpStates", &PlayerCombat::PickUpStates);
    t.Method("Ready", &PlayerCombat::Ready);
    t.Method("CheckForHit", &PlayerCombat::CheckForHit);
    t.Method("ItemInRange", &PlayerCombat::ItemInRange);
    t.Method("ItemOutOfRange", &PlayerCombat::ItemOutOfRange);
    t.Method("interactWithItem", &PlayerCombat::interactWithItem);
    t.Method("pickupItem", &PlayerCombat::pickupItem);
    t.Method("Death", &PlayerCombat::Death);
    t.Method("Victory", &PlayerCombat::Victory);
    t.Method("Release_Enemy_Throw", &PlayerCombat::Release_Enemy_Throw);
    t.Method("Check4PickUp", &PlayerCombat::Check4PickUp);
    t.Method("Check4Throw", &PlayerCombat::Check4Throw);
}

namespace {

constexpr float kHitPush = 1.5f;  // push of a plain hit, units per second, away from the attacker

bool Contains(const std::vector<UNITSTATE>& states, UNITSTATE s) {
    return std::find(states.begin(), states.end(), s) != states.end();
}

// Without a level manager the level counts as not won, so input, dying and the dead-ground check
// keep working in a scene that has none.
bool LevelWon() {
    return GameManager::instance && GameManager::instance->isVictory;
}

// A number as the log shows it: whole numbers without a fraction ("20"), others shortest ("0.5").
std::string NumberText(float v) {
    // The 1e9 bound keeps the cast inside the range of long long; infinity passes the floor test
    // but fails the bound, and NaN fails the floor test, so both go to the %g branch.
    if (v == std::floor(v) && std::fabs(v) < 1e9f) return std::to_string(static_cast<long long>(v));
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Filters out directions that have no sideways facing, so that TurnToDir() leaves the body as it
// is for them.
bool IsFacing(DIRECTION d) {
    return d == DIRECTION::Left || d == DIRECTION::Right;
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------------------------

void PlayerCombat::Awake() {
    instance = this;
}

// The two events are static and outlive this component, so each subscription made here has its
// removal in OnDisable(). A disabled fighter therefore hears no input.
void PlayerCombat::OnEnable() {
    InputManager::onInputEvent.Add(this, &PlayerCombat::MovementInputEvent);
    InputManager::onCombatInputEvent.Add(this, &PlayerCombat::CombatInputEvent);
}

void PlayerCombat::OnDisable() {
    InputManager::onInputEvent.Remove(this, &PlayerCombat::MovementInputEvent);
    InputManager::onCombatInputEvent.Remove(this, &PlayerCombat::CombatInputEvent);
}

void PlayerCombat::Start() {
    animator = GetComponentInChildren<UnitAnimator>();
    playerState = GetComponent<UnitState>();
    rb = GetComponent<kp::Rigidbody>();
    inputManager = kp::FindObjectOfType<InputManager>();
    EnemyLayer = kp::Layers::NameToLayer(LayerName::Enemy);
    DestroyableObjectLayer = kp::Layers::NameToLayer(LayerName::DestroyableObject);
    EnvironmentLayer = kp::Layers::NameToLayer(LayerName::Environment);
    HitLayerMask = kp::Layers::GetMask({LayerName::DestroyableObject, LayerName::Enemy});
    const std::string& who = gameObject()->name();
    if (!animator) kp::Log::Error("No player animator found inside " + who);
    if (!playerState) kp::Log::Error("No playerState component found on " + who);
    if (!rb) kp::Log::Error("No rigidbody component found on " + who);
    // Hit() ignores a hit in a state missing from HitableStates, so adding the two airborne states
    // is what makes a jumping fighter vulnerable. It changes the authored list itself and belongs
    // in code that runs once.
    if (!invulnerableDuringJump) {
        HitableStates.push_back(UNITSTATE::JUMPING);
        HitableStates.push_back(UNITSTATE::JUMPKICK);
    }

    // In a pick-up level the level's own knock-down numbers replace the ones authored on the
    // fighter, so tuning the fighter's fields has no effect there.
    if (GameManager* level = GameManager::instance.get(); level && level->isPickupGame) {
        knockdownHitCount = level->KnockDown_Hit_Player;
        KnockdownUpForce = level->KnockDown_UP_Player;
        KnockbackForce = level->KnockDown_Force_Player;
    }

    // Held weapons are authored at world size: undo the skeleton's scale at the hand.
    if (kp::Transform* bone = weaponBone.get()) {
        const kp::Vec3 world = bone->lossyScale();
        kp::Vec3 local = bone->localScale();
        // Dividing the local scale by the world scale brings the world scale to 1: a bone with
        // local scale 1 under a skeleton scaled to 0.01 gets local scale 100. An axis with world
        // scale 0 is left alone to avoid dividing by zero.
        for (int i = 0; i < 3; ++i)
            if (world[i] != 0) local[i] /= world[i];
        bone->SetLocalScale(local);
    }
}

void PlayerCombat::FixedUpdate() {
    // The queued velocity is written once and the flag cleared, so gravity and collisions shape
    // the motion afterwards. Code that wants to hold a speed has to call SetVelocity() again for
    // each step, as the knock-down launch does.
    if (updateVelocity && rb) {
        rb->SetVelocity(fixedVelocity);
        updateVelocity = false;
    }
    UpdatePickupButton();
}

void PlayerCombat::Update() {
    // The animator's flag wins over the movement component's; with neither present the last value
    // stays. This cached isGrounded gates inputs and defending, while the hit and knock-down code
    // casts its own ray through IsGrounded().
    if (animator && animator->animator) {
        isGrounded = animator->animator->GetBool("isGrounded");
    } else if (auto* movement = GetComponent<PlayerMovement>()) {
        isGrounded = movement->isGrounded;
    }

    // Polled each frame, not driven by an event: in a state from DefendStates a held control gives
    // DEFEND and a released one gives IDLE. A state added to that list is therefore overwritten
    // here on the next grounded frame.
    if (!isDead && isGrounded && InStates(DefendStates)) Defend(InputManager::isDefendKeyDown());

    // Dead ground takes 1000 health in one go through the normal health path, so dying there ends
    // in the same Death() as a lost fight. The isDead test stops the damage from repeating once
    // Death() has run.
    if (IsGround_Dead() && !isDead && !LevelWon()) {
        kp::Log::Info("Player touch ground and dead");
        if (auto* health = GetComponent<HealthSystem>()) health->SubstractHealth(1000);
    }
}

// Animation steps move the model; the whole fighter follows, forward along its facing.
void PlayerCombat::LateUpdate() {
    if (!animator || !animator->animator || !animator->animator->applyRootMotion) return;
    kp::Transform* model = animator->transform();
    const kp::Vec3 p = model->localPosition();
    // The squared length is compared, so 1e-10 means an offset shorter than 0.00001 units, which
    // is treated as no movement.
    if (glm::dot(p, p) < 1e-10f) return;
    // The offset is cleared from the model before the root takes it over; left in place it would
    // be added to the root again next frame.
    model->SetLocalPosition(kp::Vec3(0));
    transform()->SetPosition(transform()->position() + p * -FacingFactor(currentDirection));
}

// ---- Helpers ----------------------------------------------------------------------------------

UNITSTATE PlayerCombat::State() const {
    return playerState ? playerState->currentState : UNITSTATE::IDLE;
}

void PlayerCombat::SetState(UNITSTATE state) {
    if (playerState) playerState->SetState(state);
}

// False without a UnitState component, even for a list that holds IDLE, whereas State() reports
// IDLE in that case.
bool PlayerCombat::InStates(const std::vector<UNITSTATE>& states) const {
    return playerState && Contains(states, playerState->currentState);
}

// Only queues the velocity: FixedUpdate() hands it to the rigidbody, the last call before that
// step wins, and rb->velocity() still shows the old value until then.
void PlayerCombat::SetVelocity(const kp::Vec3& velocity) {
    fixedVelocity = velocity;
    updateVelocity = true;
}

void PlayerCombat::ShakeCamera(float intensity) const {
    kp::Camera* camera = kp::Camera::main();
    // With no main camera the object tagged MainCamera is tried instead; if neither carries a
    // CamShake the shake is silently skipped.
    kp::GameObject* holder = camera ? camera->gameObject() : kp::FindWithTag("MainCamera");
    if (auto* shake = holder ? holder->GetComponent<CamShake>() : nullptr) shake->Shake(intensity);
}

void PlayerCombat::PlayAtChest(const std::string& sfx) const {
    if (!sfx.empty()) GlobalAudioPlayer::PlaySFXAtPosition(sfx, transform()->position() + kp::Vec3(0, 1, 0));
}

// Turns the body but leaves currentDirection alone, so callers set that field themselves when the
// logical facing should change too.
void PlayerCombat::TurnToDir(DIRECTION dir) {
    if (!IsFacing(dir)) return;
    transform()->SetRotation(kp::LookRotation(kp::Vec3(0, 0, -FacingFactor(dir)), kp::Vec3(0, 1, 0)));
}

bool PlayerCombat::isFacingTarget(const kp::GameObject* g) const {
    return IsFacingTarget(transform()->position(), currentDirection, g);
}

// ---- Attacks ----------------------------------------------------------------------------------

void PlayerCombat::MovementInputEvent(kp::Vec2 dir) {
    // A purely vertical or zero direction keeps the last facing. This also runs during an attack,
    // which is why doAttack() stores lastAttackDirection: turning the stick mid-swing must not
    // move the box that CheckForHit() tests.
    if (dir.x != 0) currentDirection = dir.x > 0 ? DIRECTION::Right : DIRECTION::Left;
}

// Picks the step for a press made while no step of that combo runs. With three steps, attackNum 0,
// a start at 10.0, duration 0.5 and comboResetTime 0.3, a press at 10.6 gives step 1, and one at
// 10.9 gives step 0. After the last step it wraps to 0. The result is a valid index only when
// length is above 0, which the callers check.
int PlayerCombat::NextComboStep(int length, bool buffered) const {
    const bool inWindow =
        lastAttack && kp::Time::time() < lastAttackTime + lastAttack->duration + lastAttack->comboResetTime;
    if (inWindow && !buffered && attackNum < length - 1) return attackNum + 1;
    return 0;
}

void PlayerCombat::CombatInputEvent(INPUTACTION action) {
    if (isDead || LevelWon() || !playerState) return;
    const UNITSTATE s = State();
    const bool g = isGrounded;

    // Carrying, or busy: only the throw can start.
    if (!Contains(AttackStates, s) || Contains(PickUpStates, s)) {
        // PK_PICKUP is excluded because the lift is still under way in that state; a throw has to
        // wait for a later carrying state.
        if (action == INPUTACTION::PK_THROW && Contains(PickUpStates, s) && s != UNITSTATE::PK_PICKUP)
            doAttack(PK_Throw, UNITSTATE::PK_THROW, INPUTACTION::PK_THROW);
        return;
    }

    // A floored enemy in reach takes precedence over an item, as both use the same action; that
    // case is handled in the switch below.
    if (action == INPUTACTION::PK_PICKUP && !isEnemyDown_inRange && itemInRange && g) {
        // The old weapon goes after 0.1 seconds and interactWithItem() collects the item after
        // 0.2. Keep that order: DestroyWeaponAfter() removes whatever weapon is held when its wait
        // ends, so a longer wait would destroy the new one.
        if (currentWeapon) StartWeaponDestruction(0.1f);
        interactWithItem();
        return;
    }

    if (action == INPUTACTION::PUNCH) {
        if (g && currentWeapon) {
            useCurrentWeapon();
            return;
        }
        // A punch already running keeps its combo even beside a floored enemy; from other attack
        // states the press becomes a ground punch. Without an authored trigger the press is used
        // up and no standing punch starts.
        if (s != UNITSTATE::PUNCH && NearbyEnemyDown() && g) {
            if (!GroundPunchData.animTrigger.empty())
                doAttack(GroundPunchData, UNITSTATE::GROUNDPUNCH, INPUTACTION::PUNCH);
            return;
        }
    }

    // The value -1 makes the next increment land on step 0: inside the combo window
    // NextComboStep() returns -1 + 1 = 0. So a kick that follows the second punch starts the kick
    // combo from its first step.
    if (resetComboChainOnChangeCombo && lastAttackInput != action) attackNum = -1;

    const int punchSteps = static_cast<int>(PunchCombo.size());
    const int kickSteps = static_cast<int>(KickCombo.size());
    switch (action) {
        case INPUTACTION::PUNCH:
            if (s == UNITSTATE::PUNCH) {
                // A press during a running punch is remembered, and Ready() starts the next step
                // when this one ends. One press is held at a time, and the last step takes none:
                // with three punches, attackNum 2 fails the 2 < 2 test.
                if (!continuePunchCombo && g && attackNum < punchSteps - 1) {
                    continuePunchCombo = true;
                    continueKickCombo = false;
                } else if (!g) {
                    JumpKick();
                }
            } else if (s == UNITSTATE::KICK) {
                if (!g) JumpKick();
            } else if (!g) {
                JumpKick();
            } else if (punchSteps > 0) {
                // The test for a non-empty combo has to come first, since NextComboStep() returns
                // 0 for an empty one too and the index below would be out of range.
                attackNum = NextComboStep(punchSteps, continuePunchCombo);
                DamageObject& d = PunchCombo[static_cast<size_t>(attackNum)];
                if (!d.animTrigger.empty()) doAttack(d, UNITSTATE::PUNCH, INPUTACTION::PUNCH);
            }
            break;
        case INPUTACTION::KICK:
            if (!g) {
                // Airborne kicks and airborne punches both become the same jump kick, before any
                // combo or ground attack is considered.
                JumpKick();
            } else if (s != UNITSTATE::KICK && NearbyEnemyDown()) {
                if (!GroundKickData.animTrigger.empty())
                    doAttack(GroundKickData, UNITSTATE::GROUNDKICK, INPUTACTION::KICK);
            } else if (s == UNITSTATE::PUNCH) {
                // a running punch is not cut short by a kick
            } else if (s == UNITSTATE::KICK) {
                // Mirrors the punch buffer. Setting one flag clears the other, so Ready() finds a
                // single combo to continue.
                if (!continueKickCombo && attackNum < kickSteps - 1) {
                    continueKickCombo = true;
                    continuePunchCombo = false;
                }
            } else if (kickSteps > 0) {
                attackNum = NextComboStep(kickSteps, continueKickCombo);
                doAttack(KickCombo[static_cast<size_t>(attackNum)], UNITSTATE::KICK, INPUTACTION::KICK);
            }
            break;
        case INPUTACTION::PK_PICKUP:
            if (isEnemyDown_inRange && g) {
                // The weapon's hand model hangs on weaponBone, the same bone under which
                // CarriedEnemy() looks for the lifted enemy, so the weapon gives way when a lift
                // begins.
                if (currentWeapon) StartWeaponDestruction(0.1f);
                // A lift may cut a punch or kick short: a buffered next step must not start
                // later with an enemy in hand (the pending end goes with the new step).
                continuePunchCombo = false;
                continueKickCombo = false;
                doAttack(PK_Picking, UNITSTATE::PK_PICKUP, INPUTACTION::PK_PICKUP);
            }
            break;
        // A throw with nobody in hand also ends up here and does nothing.
        default:
            break;
    }
}

void PlayerCombat::ScheduleReady(float seconds) {
    // One step at a time: the end of a step that was cut short must not end this one.
    CancelInvoke("Ready");
    Invoke("Ready", seconds);
}

// Starts one attack step and makes it the current record. The address of d is kept in lastAttack
// and read later by the hit checks and the combo timing, so d must be stored on the fighter, not a
// temporary, and the combo vectors must not be resized while a step is remembered.
void PlayerCombat::doAttack(DamageObject& d, UNITSTATE state, INPUTACTION input) {
    if (animator && !d.animTrigger.empty()) animator->SetAnimatorTrigger(d.animTrigger);
    SetState(state);
    // Kept apart from the live state so that CheckForHit() can tell a contact moment of this step
    // from one that arrives after the state has moved on.
    attackState_ = state;
    lastAttack = &d;
    d.inflictor = gameObject();
    lastAttackTime = kp::Time::time();
    lastAttackInput = input;
    lastAttackDirection = currentDirection;
    TurnToDir(currentDirection);
    SetVelocity({0, 0, 0});
    // Whatever step ran before, its pending end goes; the jump kick ends on landing and the
    // carrying steps at their clips' moments.
    if (state != UNITSTATE::JUMPKICK && !Contains(PickUpStates, state))
        ScheduleReady(d.duration);
    else
        CancelInvoke("Ready");
}

// Recorded as a KICK even when a punch press caused it, so with resetComboChainOnChangeCombo a
// following punch counts as a change of combo.
void PlayerCombat::JumpKick() {
    if (JumpKickData.animTrigger.empty()) return;
    doAttack(JumpKickData, UNITSTATE::JUMPKICK, INPUTACTION::KICK);
    StartSequence(JumpKickSequence());
}

// Tests the hit box once per frame, from 0.1 seconds after the start until the state leaves
// JUMPKICK. Position and facing are read afresh each time, so the box travels with the jump,
// unlike the single check of a grounded attack.
kp::Sequence PlayerCombat::JumpKickSequence() {
    if (animator) animator->SetAnimatorBool("JumpKickActive", true);
    std::vector<kp::Ref<kp::GameObject>> alreadyHit;
    co_await kp::Seconds(0.1f);
    while (State() == UNITSTATE::JUMPKICK && lastAttack) {
        for (kp::Collider* c :
             QueryHitBox(transform()->position(), currentDirection, *lastAttack, hitZRange, HitLayerMask)) {
            kp::GameObject* g = c->gameObject();
            const bool seen = std::any_of(alreadyHit.begin(), alreadyHit.end(),
                                          [g](const kp::Ref<kp::GameObject>& r) { return r.get() == g; });
            if (seen) continue;
            // Remembered before the receiver is looked up: an object is struck at most once per
            // jump kick, and one with no receiver is not searched again each frame.
            alreadyHit.emplace_back(g);
            if (IDamagable* receiver = FindDamagable(g)) {
                receiver->Hit(*lastAttack);
                ShakeCamera(0.1f);
            }
        }
        co_await kp::NextFrame();
    }
}

// Ends the current step. It is reached by the delayed call from ScheduleReady() and by the
// recovery after a flinch in Hit(), and either chains into the buffered combo step or returns the
// fighter to IDLE.
void PlayerCombat::Ready() {
    // When combos must connect, a miss drops the buffered press. Setting the start time to 0 also
    // moves the step far into the past, so NextComboStep() no longer sees an open window and the
    // next press starts at step 0.
    if (comboContinueOnHit && !targetHit) {
        continuePunchCombo = false;
        continueKickCombo = false;
        lastAttackTime = 0;
    }
    if (continuePunchCombo || continueKickCombo) {
        const bool punch = continuePunchCombo;
        std::vector<DamageObject>& combo = punch ? PunchCombo : KickCombo;
        continuePunchCombo = false;
        continueKickCombo = false;
        const int last = static_cast<int>(combo.size()) - 1;
        // A step buffered during step 0 starts step 1, and an attackNum of -1 left by a change of
        // combo gives step 0.
        attackNum = attackNum >= last ? 0 : attackNum + 1;
        // For an empty combo last is -1 and attackNum becomes 0, so this test keeps the index
        // below from reaching outside the vector.
        if (attackNum < 0 || attackNum > last) return;
        DamageObject& d = combo[static_cast<size_t>(attackNum)];
        if (!d.animTrigger.empty())
            doAttack(d, punch ? UNITSTATE::PUNCH : UNITSTATE::KICK,
                     punch ? INPUTACTION::PUNCH : INPUTACTION::KICK);
        return;
    }
    SetState(UNITSTATE::IDLE);
}

void PlayerCombat::CheckForHit() {
    kp::Log::Info("Player Checkforhit");
    if (!lastAttack) return;
    // The contact moment of an attack that is no longer the fighter's step (it was cut short, or
    // its clip plays on past its end) hits nothing.
    if (State() != attackState_) return;
    // Uses the facing stored when the step began, not the live one, so the blow lands on the side
    // the body was turned to.
    const std::vector<kp::Collider*> found =
        QueryHitBox(transform()->position(), lastAttackDirection, *lastAttack, hitZRange, HitLayerMask);
    for (kp::Collider* c : found) {
        if (IDamagable* receiver = FindDamagable(c->gameObject())) {
            receiver->Hit(*lastAttack);
            targetHit = true;
        }
    }
    if (found.empty()) targetHit = false;
    // Sits after the loop so that a weapon is told of a hit once per contact moment, however many
    // targets were in the box.
    if (lastAttackInput == INPUTACTION::WEAPONATTACK && targetHit && currentWeapon)
        currentWeapon->onHitSomething();
}

// Looks at the nearest enemy in front and asks whether that one lies on the ground. With a reach
// of 1.5, a standing enemy at 0.8 and a floored one at 1.2 give false: the standing enemy shields
// the other from ground attacks and lifts. An enemy exactly at the reach does not count.
bool PlayerCombat::NearbyEnemyDown() const {
    const kp::Vec3 p = transform()->position();
    kp::GameObject* nearest = nullptr;
    float nearestDistance = GroundAttackDistance;
    for (const kp::Ref<kp::GameObject>& enemy : EnemyManager::activeEnemies) {
        kp::GameObject* g = enemy.get();
        if (!g || !isFacingTarget(g)) continue;
        const float d = glm::distance(g->transform()->position(), p);
        if (d < nearestDistance) {
            nearest = g;
            nearestDistance = d;
        }
    }
    const EnemyActions* body = nearest ? nearest->GetComponent<EnemyActions>() : nullptr;
    return body && body->enemyState == UNITSTATE::KNOCKDOWNGROUNDED;
}

// ---- Weapons ----------------------------------------------------------------------------------

void PlayerCombat::useCurrentWeapon() {
    // Needs a held weapon; the caller has checked that. The rest follows the bookkeeping of
    // doAttack(), so CheckForHit() and Ready() treat the swing like any other step.
    Weapon& w = *currentWeapon;
    SetState(UNITSTATE::USEWEAPON);
    attackState_ = UNITSTATE::USEWEAPON;
    TurnToDir(currentDirection);
    SetVelocity({0, 0, 0});
    lastAttackInput = INPUTACTION::WEAPONATTACK;
    lastAttackTime = kp::Time::time();
    // Points into currentWeapon itself, so code that replaces or clears the weapon has to call
    // RetireWeaponAttack() first.
    lastAttack = &w.damageObject;
    w.damageObject.inflictor = gameObject();
    lastAttackDirection = currentDirection;
    if (animator && !w.damageObject.animTrigger.empty())
        animator->SetAnimatorTrigger(w.damageObject.animTrigger);
    if (!w.useSound.empty()) GlobalAudioPlayer::PlaySFX(w.useSound);
    const float duration = w.damageObject.duration;
    ScheduleReady(duration);

    // The last use, or the last hit of a hit-worn weapon, is played out before the weapon goes.
    if (w.degenerateType == DEGENERATETYPE::DEGENERATEONUSE) {
        w.useWeapon();
        if (w.timesToUse == 0) StartWeaponDestruction(duration);
    } else if (w.degenerateType == DEGENERATETYPE::DEGENERATEONHIT && w.timesToUse == 1) {
        StartWeaponDestruction(duration);
    }
}

// Runs as a sequence and not as an invoke, so the CancelInvoke() of an incoming hit does not save
// the weapon; the StopAllSequences() in Death() and Victory() does stop the countdown.
void PlayerCombat::StartWeaponDestruction(float seconds) {
    StartSequence(DestroyWeaponAfter(seconds));
}

kp::Sequence PlayerCombat::DestroyWeaponAfter(float seconds) {
    co_await kp::Seconds(seconds);
    // The weapon may have gone during the wait, for instance when two countdowns overlap; the
    // second then finds nothing to do.
    if (!currentWeapon) co_return;
    Weapon& w = *currentWeapon;
    if (w.degenerateType == DEGENERATETYPE::DEGENERATEONUSE && !w.breakSound.empty())
        GlobalAudioPlayer::PlaySFX(w.breakSound);
    if (w.playerHandPrefab) kp::Destroy(w.playerHandPrefab.get());
    w.BreakWeapon();
    // Has to run before the reset, because it compares lastAttack with an address inside the
    // weapon that is about to go.
    RetireWeaponAttack();
    currentWeapon.reset();
}

// Copies the weapon's attack into a member of the fighter and points lastAttack there, so the
// combo timing and a late contact moment still read valid data after the weapon is gone. An attack
// that did not come from the weapon is left as it is.
void PlayerCombat::RetireWeaponAttack() {
    if (currentWeapon && lastAttack.get() == &currentWeapon->damageObject) {
        retiredWeaponAttack_ = currentWeapon->damageObject;
        lastAttack = &retiredWeaponAttack_;
    }
}

void PlayerCombat::equipWeapon(const Weapon& w) {
    // Comes before the assignment below, which would otherwise turn the remembered attack into the
    // new weapon's or leave it pointing at replaced data.
    RetireWeaponAttack();
    const kp::Ref<kp::GameObject> handTemplate = w.playerHandPrefab;
    currentWeapon = w;
    currentWeapon->damageObject.inflictor = gameObject();
    // From here on the field holds the model in the hand and no longer the template, so
    // DestroyWeaponAfter() destroys that instance.
    if (handTemplate && weaponBone)
        currentWeapon->playerHandPrefab = kp::Instantiate(handTemplate.get(), weaponBone.get());
}

// ---- Items ------------------------------------------------------------------------------------

void PlayerCombat::ItemInRange(kp::GameObject* item) {
    itemInRange = item;
    isItem_inRange = true;
}

void PlayerCombat::ItemOutOfRange(kp::GameObject* item) {
    // Leaving an item clears the slot only if it is the remembered one. With overlapping items A
    // and B, entering B and then leaving A keeps B ready to be picked up.
    if (item && itemInRange.get() == item) {
        itemInRange = nullptr;
        isItem_inRange = false;
    }
}

void PlayerCombat::interactWithItem() {
    if (!itemInRange) return;
    if (animator) animator->SetAnimatorTrigger("Pickup");
    SetState(UNITSTATE::PICKUPITEM);
    SetVelocity({0, 0, 0});
    // The step lasts 0.3 seconds and the item is collected at 0.2, while the fighter is still
    // busy. A hit before then cancels both calls, so an interrupted grab collects nothing.
    ScheduleReady(0.3f);
    Invoke("pickupItem", 0.2f);
}

void PlayerCombat::pickupItem() {
    // Tested again because the item may have left the range in the 0.2 seconds since the press.
    if (itemInRange) itemInRange->SendMessage(UnitMessage::OnPickup, kp::Ref<kp::GameObject>(gameObject()));
}

void PlayerCombat::UpdatePickupButton() {
    // Refreshed before the check for a UI, since CombatInputEvent() relies on this flag to allow a
    // lift even when no screen manager exists. Outside AttackStates it keeps its last value.
    if (InStates(AttackStates)) isEnemyDown_inRange = NearbyEnemyDown();
    UIManager* ui = UIManager::instance.get();
    if (!ui) return;
    if (isEnemyDown_inRange || isItem_inRange) {
        // The shown flag keeps the button from being shown again at each physics step, and a
        // visible throw button blocks the pick-up button.
        if (!ui->isBtnThrow_Showed && !ui->isBtnPickup_Showed) {
            ui->btnPickUp_Show(1);
            ui->isBtnPickup_Showed = true;
        }
    } else if (!ui->isBtnThrow_Showed) {
        ui->btnPickUp_Show(0);
        ui->isBtnPickup_Showed = false;
    }
}

// ---- Receive side -----------------------------------------------------------------------------

void PlayerCombat::Hit(DamageObject& d) {
    const float now = kp::Time::time();
    const UNITSTATE s = State();
    // With hitThreshold 0.2 and a last hit at 5.0, a blow at 5.1 is ignored and one at 5.3 counts.
    // A blocked blow leaves LastHitTime unchanged, so it opens no such pause. A fighter in the
    // middle of a lift cannot be hit at all.
    if (now < LastHitTime + hitThreshold || !Contains(HitableStates, s) || s == UNITSTATE::PK_PICKUP) return;

    // Drops the pending Ready and pickupItem of the interrupted step; a Ready left over would end
    // the flinch or knock-down too early.
    CancelInvoke();
    ShakeCamera(0.1f);

    // A struck carrier lets go of the enemy with a weak push of 1 and stands in IDLE, and the blow
    // is then handled as usual.
    if (Contains(PickUpStates, s)) {
        kp::Log::Info("Player_Hit (DamageObject) _ pickupState");
        Release_Enemy_Throw(1);
        SetState(UNITSTATE::IDLE);
        if (UIManager::instance) UIManager::instance->btnPickUp_Show(0);
    }

    // Reads the state again instead of using s, because the branch above may have changed it to
    // IDLE.
    if (State() == UNITSTATE::DEFEND && !d.DefenceOverride &&
        (isFacingTarget(d.inflictor.get()) || blockAttacksFromBehind)) {
        Defend(d);
        return;
    }

    if (animator) animator->SetAnimatorBool("Defend", false);
    // Must run before LastHitTime is updated: the counter measures the gap since the previous hit,
    // and that gap would otherwise be 0 each time.
    UpdateHitCounter();
    LastHitTime = now;
    if (animator) animator->ShowHitEffect();

    if (auto* health = GetComponent<HealthSystem>()) {
        health->SubstractHealth(d.damage);
        // Leaving here keeps a flinch or knock-down from replacing the pose and stopped state that
        // Death() has set up.
        if (health->CurrentHp == 0) return;  // the "Death" message has run already
    }

    // The counter already includes this blow. With knockdownHitCount 3 the first two blows make
    // the fighter flinch (1 < 3, 2 < 3) and the third floors him. A blow marked knockDown, or one
    // taken in the air, floors him at once.
    if (hitKnockDownCount < knockdownHitCount && IsGrounded() && !d.knockDown) {
        if (animator) animator->SetAnimatorTrigger("Hit" + std::to_string(kp::Random::Range(1, 3)));
        SetVelocity({0, 0, 0});
        SetState(UNITSTATE::HIT);
        // The force is relative to the facing: negative pushes a fighter who faces the attacker
        // backwards, positive pushes one struck from behind forwards.
        if (animator) animator->AddForce(isFacingTarget(d.inflictor.get()) ? -kHitPush : kHitPush);
        PlayAtChest(d.hitSFX);
        PlayAtChest(hitVoiceSFX);
        Invoke("Ready", hitRecoveryTime);
        return;
    }

    hitKnockDownCount = 0;
    // Two knock-downs running together would both write the velocity, triggers and state, so the
    // older one is stopped before the new one starts.
    if (knockDown_) StopSequence(knockDown_);
    knockDown_ = StartSequence(KnockDownSequence(d.inflictor));
    PlayAtChest(d.hitSFX);
    PlayAtChest(knockdownVoiceSFX);
}

void PlayerCombat::Defend(bool defend) {
    if (animator) animator->SetAnimatorBool("Defend", defend);
    if (!defend) {
        SetState(UNITSTATE::IDLE);
        return;
    }
    // The stick may have changed currentDirection since the last frame; reading it back from the
    // body undoes that, so a guarding fighter keeps his side. A yaw of 200 gives Left, and 0 or
    // 270 gives Right.
    if (!canTurnWhileDefending) {
        // The facing the body shows; a body half-way through a turn counts as facing Right.
        const int yaw = static_cast<int>(kp::RoundHalfEven(transform()->eulerAngles().y));
        currentDirection = yaw >= 180 && yaw <= 256 ? DIRECTION::Left : DIRECTION::Right;
    }
    TurnToDir(currentDirection);
    SetVelocity({0, 0, 0});
    SetState(UNITSTATE::DEFEND);
}

// A blocked blow costs no health and does not count towards a knock-down; the fighter stays in
// DEFEND and is pushed away from the attacker.
void PlayerCombat::Defend(DamageObject& d) {
    if (animator) animator->ShowDefendEffect();
    PlayAtChest(defenceHitSFX);
    if (animator)
        animator->AddForce(isFacingTarget(d.inflictor.get()) ? -hitKnockBackForce : hitKnockBackForce);
}

// Counts blows that follow closely. With a reset time of 2 seconds, blows one second apart count
// 1, 2, 3, and one that comes after a pause of 3 seconds starts again at 1, as it counts itself.
void PlayerCombat::UpdateHitCounter() {
    const float now = kp::Time::time();
    if (now - LastHitTime >= static_cast<float>(hitKnockDownResetTime))
        hitKnockDownCount = 1;
    else
        ++hitKnockDownCount;
    LastHitTime = now;
}

// Plays the whole fall: launch, rise, drop, slide, lying and standing up. The attacker is passed
// as a Ref by value because the sequence runs on long after the DamageObject reference given to
// Hit() has gone out of use.
kp::Sequence PlayerCombat::KnockDownSequence(kp::Ref<kp::GameObject> inflictor) {
    SetState(UNITSTATE::KNOCKDOWN);
    if (animator) animator->StopAllSequences();
    co_await kp::NextPhysicsStep();

    // An attacker with the larger x counts as being on the Left: attacker at 5, fighter at 2 gives
    // Left. With no attacker left the fighter turns Right.
    const bool attackerOnLeft = inflictor && inflictor->transform()->position().x > transform()->position().x;
    const DIRECTION dir = attackerOnLeft ? DIRECTION::Left : DIRECTION::Right;
    const float d = FacingFactor(dir);
    currentDirection = dir;
    TurnToDir(dir);
    if (auto* movement = GetComponent<PlayerMovement>()) {
        movement->CancelJump();
        // The movement component keeps a facing of its own, so both copies are set to the same
        // side.
        movement->currentDirection = dir;
        movement->LookToDir(dir);
    }
    if (animator) animator->SetAnimatorTrigger("KnockDown_Up");

    // The launch speed is queued again at each physics step until the ground ray finds no floor,
    // so KnockdownUpForce has to be large enough to lift the body clear of the ray before the fall
    // can go on.
    while (IsGrounded()) {
        SetVelocity({-d * KnockbackForce, KnockdownUpForce, 0});
        co_await kp::NextPhysicsStep();
    }
    // A body the ground ray misses can still be held up, by the edge of a pit under part of its
    // capsule or by a prop; waiting only for the ray would leave the fighter floored for good.
    int still = 0;
    while (rb && rb->velocity().y >= 0 && !HeldStill(still))
        co_await kp::NextPhysicsStep();

    if (animator) animator->SetAnimatorTrigger("KnockDown_Down");
    // Starts from zero again, or still steps counted during the rise would cut the wait for the
    // landing short.
    still = 0;
    while (!IsGrounded() && !HeldStill(still))
        co_await kp::NextPhysicsStep();

    if (animator) animator->SetAnimatorTrigger("KnockDown_End");
    ShakeCamera(0.3f);
    if (animator) animator->ShowDustEffectLand();
    GlobalAudioPlayer::PlaySFXAtPosition("Drop", transform()->position());

    // The landing speed fades to a stop over half a second while gravity keeps its hold.
    float t = 0;
    const float rate = 2;
    const kp::Vec3 w = rb ? rb->velocity() : kp::Vec3(0);
    while (t < 1) {
        const float vy = rb ? rb->velocity().y : 0.0f;
        // The sideways speed fades in a straight line: a landing speed of 4 is down to 3 at t =
        // 0.25, an eighth of a second in, and to 2 at t = 0.5. The vertical part starts from the
        // live speed plus one step of gravity, so the slide does not hold the body up.
        const kp::Vec3 from(w.x, vy + kp::Physics::gravity().y * kp::Time::fixedDeltaTime(), w.z);
        const kp::Vec3 to(0, vy, 0);
        SetVelocity(glm::mix(from, to, std::clamp(t, 0.0f, 1.0f)));
        t += kp::Time::deltaTime() * rate;
        co_await kp::NextFrame();
    }

    SetVelocity({0, 0, 0});
    // Death() stops the sequences, so a fighter who dies while lying here does not get up again.
    co_await kp::Seconds(KnockdownTimeout);
    if (animator) animator->SetAnimatorTrigger("StandUp");
    SetState(UNITSTATE::STANDUP);
    co_await kp::Seconds(KnockdownStandUpTime);
    SetState(UNITSTATE::IDLE);
}

bool PlayerCombat::IsGrounded() const {
    const auto* capsule = GetComponent<kp::CapsuleCollider>();
    const kp::Vec3 centre = capsule ? capsule->center : kp::Vec3(0);
    const float halfHeight = capsule ? capsule->height * 0.5f * transform()->lossyScale().y : 0.0f;
    return kp::Physics::Raycast(transform()->position() + centre, kp::Vec3(0, -1, 0), halfHeight + 0.1f,
                                kp::Layers::GetMask({LayerName::Environment}));
}

bool PlayerCombat::HeldStill(int& steps) const {
    // A fall passes its apex within one step (gravity changes the speed by ~0.2 a step), so
    // three still steps in a row mean support, not the top of an arc.
    constexpr float kStillSpeed = 0.05f;
    constexpr int kStillSteps = 3;
    // The caller owns the counter and calls this once per physics step. Vertical speeds of 0.02,
    // 0.01 and 0 count 1, 2, 3 and report support, while a single step at 0.2 sets it back to 0.
    // Without a rigidbody the answer stays false.
    steps = rb && std::abs(rb->velocity().y) < kStillSpeed ? steps + 1 : 0;
    return steps >= kStillSteps;
}

bool PlayerCombat::IsGround_Dead() const {
    const GameManager* level = GameManager::instance.get();
    const auto* capsule = GetComponent<kp::CapsuleCollider>();
    // An empty layer mask means the level has no dead ground, so there is nothing to test.
    if (!level || !capsule || level->DeadGround_Layer.value == 0) return false;
    const kp::Vec3 c = transform()->TransformPoint(capsule->center);
    const float halfHeight = capsule->height * 0.5f * transform()->lossyScale().y;
    // The tested shape runs from the body's centre down by half its height, 1 unit for a capsule
    // of height 2 at scale 1, and has the capsule's own radius. The edge of the body can therefore
    // touch dead ground that a centre ray would miss.
    return kp::Physics::CheckCapsule(c, c + kp::Vec3(0, -halfHeight, 0), capsule->radius,
                                     level->DeadGround_Layer);
}

void PlayerCombat::Death() {
    if (isDead || LevelWon()) return;
    // Set before the level is told, so a further Death() call returns at the first line. The flag
    // also shuts off combat input and the defend polling.
    isDead = true;
    if (GameManager::instance) GameManager::instance->GameOver();
    // The fighter's own steps stop first: the carried enemy's fall, started by the release and
    // run on this component, must play out (it lands and takes the landing's damage).
    StopAllSequences();
    if (animator) animator->StopAllSequences();
    CancelInvoke();
    if (InStates(PickUpStates)) {
        Release_Enemy_Throw(1);
        kp::Log::Info("Die when pickup");
    }
    SetVelocity({0, 0, 0});
    PlayAtChest(DeathVoiceSFX);
    if (animator) animator->SetAnimatorBool("Death", true);
    EnemyManager::DisableAllEnemyAIs();
}

// Cancels the timed work first, so that no pending Ready or running knock-down can change the
// state or velocity behind the victory pose.
void PlayerCombat::Victory() {
    StopAllSequences();
    if (animator) animator->StopAllSequences();
    CancelInvoke();
    SetVelocity({0, 0, 0});
    if (animator) animator->SetAnimatorTrigger("Victory");
}

// ---- Carrying ---------------------------------------------------------------------------------

kp::GameObject* PlayerCombat::CarriedEnemy() const {
    if (!weaponBone) return nullptr;
    // Carrying is recorded nowhere else here: the enemy in hand is the first rigidbody found below
    // the bone, apart from one on the bone itself. A weapon model hung there must not have a
    // rigidbody, or it would be taken for an enemy.
    for (kp::Rigidbody* body : weaponBone->gameObject()->GetComponentsInChildren<kp::Rigidbody>(true))
        if (body->gameObject() != weaponBone->gameObject()) return body->gameObject();
    return nullptr;
}

// Lets the carried enemy go, as a throw or, with the push of 1 used by Hit() and Death(), as a
// drop. With empty hands it does nothing, so callers need not check first. The fighter's own state
// is left for the caller to change.
void PlayerCombat::Release_Enemy_Throw(float _forcePush) {
    kp::GameObject* enemy = CarriedEnemy();
    if (!enemy) return;
    kp::Log::Info("Release Enemy Throw , forpush = " + NumberText(_forcePush));
    const kp::Vec3 modelForward = animator ? animator->transform()->forward() : transform()->forward();
    // Forward plus up, scaled to length 1, gives a 45 degree arc: for a level forward of (0, 0, 1)
    // the result is about (0, 0.71, 0.71).
    const kp::Vec3 u = kp::NormalizedOrZero(modelForward + kp::Vec3(0, 1, 0));

    // Detaching also ends the carry, as CarriedEnemy() searches below the bone. It comes before
    // the physics is switched back on, so the hand no longer drags a body that moves by itself.
    enemy->transform()->SetParent(nullptr, true);
    auto* body = enemy->GetComponent<kp::Rigidbody>();
    body->isKinematic = false;
    // The enemy has to be vulnerable again before its fall starts, or the landing could not hurt
    // it.
    if (auto* health = enemy->GetComponent<HealthSystem>()) health->invulnerable = false;
    if (kp::Transform* shadow = enemy->transform()->Find("BlobShadow")) shadow->gameObject()->SetActive(true);
    body->SetVelocity({0, 0, 0});
    if (auto* capsule = enemy->GetComponent<kp::CapsuleCollider>()) capsule->SetEnabled(true);

    // A continuous force over one physics step: 20 units per second along u for a unit mass
    // thrown with 20 at a 0.02 s step.
    const kp::Vec3 force = u * _forcePush;
    // A push of about zero adds no force, and the enemy simply falls from the hand. For a unit
    // mass at a 0.02 second step the drop push works out as 1 * 50 * 0.02 = 1 unit per second.
    if (glm::dot(force, force) >= 1e-10f) body->AddForce(force * 50.0f, kp::ForceMode::Force);

    // The thrown knock-down runs here, so hits on the enemy in flight do not end it.
    if (EnemyActions* thrown = enemy->GetComponent<EnemyActions>())
        StartSequence(thrown->KnockDownSequence_Ix(gameObject()));
}

}  // namespace KEZO
