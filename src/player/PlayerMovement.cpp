/*
 * Input events choose a state and a wanted velocity, and FixedUpdate hands that velocity to the
 * body. InputEvent picks walking or air steering by jumpInProgress, which DoJump holds true from
 * take-off to landing. DoJump runs across physics steps and waits on isGrounded, which FixedUpdate
 * refreshes from the ground probes. Walking, steering, jumping and death share a single pending
 * velocity, so the order of their writes decides what the body gets.
 */
#include "player/PlayerMovement.h"

#include <algorithm>

#include "audio/GlobalAudioPlayer.h"
#include "data/CombatGeometry.h"
#include "data/UnitState.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "player/InputManager.h"
#include "player/PlayerCombat.h"
#include "player/UnitAnimator.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(PlayerMovement) {
    t.Field("animator", &PlayerMovement::animator);
    t.Field("rb", &PlayerMovement::rb);
    t.Field("playerState", &PlayerMovement::playerState);
    t.Field("capsule", &PlayerMovement::capsule);
    t.Field("walkSpeed", &PlayerMovement::walkSpeed);
    t.Field("ZSpeed", &PlayerMovement::ZSpeed);
    t.Field("JumpForce", &PlayerMovement::JumpForce);
    t.Field("AllowDepthJumping", &PlayerMovement::AllowDepthJumping);
    t.Field("AirAcceleration", &PlayerMovement::AirAcceleration);
    t.Field("AirMaxSpeed", &PlayerMovement::AirMaxSpeed);
    t.Field("rotationSpeed", &PlayerMovement::rotationSpeed);
    t.Field("jumpRotationSpeed", &PlayerMovement::jumpRotationSpeed);
    t.Field("lookAheadDistance", &PlayerMovement::lookAheadDistance);
    t.Field("landRecoveryTime", &PlayerMovement::landRecoveryTime);
    t.Field("CollisionLayer", &PlayerMovement::CollisionLayer);
    t.Field("jumpUpVoice", &PlayerMovement::jumpUpVoice);
    t.Field("jumpLandVoice", &PlayerMovement::jumpLandVoice);
    t.Field("currentDirection", &PlayerMovement::currentDirection);
    t.Field("MovementStates", &PlayerMovement::MovementStates);
    t.Field("PickUpStates", &PlayerMovement::PickUpStates);
    t.Method("Death", &PlayerMovement::Death);
    t.Method("CancelJump", &PlayerMovement::CancelJump);
    t.Method("updateDirection", &PlayerMovement::updateDirection);
}

namespace {

bool Contains(const std::vector<UNITSTATE>& states, UNITSTATE s) {
    return std::find(states.begin(), states.end(), s) != states.end();
}

bool LevelWon() {
    return GameManager::instance && GameManager::instance->isVictory;
}

}  // namespace

void PlayerMovement::Start() {
    if (!animator) animator = GetComponentInChildren<UnitAnimator>();
    if (!rb) rb = GetComponent<kp::Rigidbody>();
    if (!playerState) playerState = GetComponent<UnitState>();
    if (!capsule) capsule = GetComponent<kp::CapsuleCollider>();
    playerCombat = GetComponent<PlayerCombat>();
    const std::string& who = gameObject()->name();
    if (!animator) kp::Log::Error("No animator found inside " + who);
    if (!rb) kp::Log::Error("No Rigidbody component found on " + who);
    if (!playerState) kp::Log::Error("No UnitState component found on " + who);
    if (!capsule) kp::Log::Error("No Capsule Collider found on " + who);
}

void PlayerMovement::OnEnable() {
    InputManager::onInputEvent.Add(this, &PlayerMovement::InputEvent);
    InputManager::onCombatInputEvent.Add(this, &PlayerMovement::InputEventAction);
}

void PlayerMovement::OnDisable() {
    InputManager::onInputEvent.Remove(this, &PlayerMovement::InputEvent);
    InputManager::onCombatInputEvent.Remove(this, &PlayerMovement::InputEventAction);
}

UNITSTATE PlayerMovement::CurrentState() const {
    return playerState ? playerState->currentState : UNITSTATE::IDLE;
}

// Without a UnitState this is false, although CurrentState then reports IDLE, so such a fighter
// takes no movement input.
bool PlayerMovement::CanMove() const {
    return playerState && Contains(MovementStates, playerState->currentState);
}

bool PlayerMovement::isPickUp_State() const {
    return playerState && Contains(PickUpStates, playerState->currentState);
}

void PlayerMovement::setPlayerState(UNITSTATE state) {
    if (playerState)
        playerState->SetState(state);
    else
        kp::Log::Error("no playerState found on this gameObject");
}

void PlayerMovement::SetFixedVelocity(const kp::Vec3& velocity) {
    fixedVelocity = velocity;
    updateVelocity = true;
}

float PlayerMovement::CarriedVerticalSpeed() const {
    // Setting the body's velocity also overwrites its vertical part, so a fall is carried over by
    // hand: with gravity -10 and a step of 0.02 s, -2 becomes -2.2.
    const float vy = rb ? rb->velocity().y : 0.0f;
    return vy + kp::Physics::gravity().y * kp::Time::fixedDeltaTime();
}

float PlayerMovement::CapsuleRadius() const {
    return capsule ? capsule->radius : 0.0f;
}

void PlayerMovement::InputEvent(kp::Vec2 dir) {
    inputDirection = dir;
    if (!CanMove() || isDead || LevelWon()) return;
    if (jumpInProgress)
        MoveAirborne(dir);
    else
        MoveGrounded(dir);
}

void PlayerMovement::MoveGrounded(kp::Vec2 dir) {
    // Landing has already cleared jumpInProgress, so input in LAND arrives here; returning keeps
    // DoJump's zero velocity in place.
    if (CurrentState() == UNITSTATE::LAND) return;
    const float vy = CarriedVerticalSpeed();
    const bool carrying = isPickUp_State();
    const bool inView = PlayerInsideCamViewArea();
    if (dir != kp::Vec2(0, 0) && !WallInFront() && inView) {
        SetFixedVelocity({-walkSpeed * dir.x, vy, -ZSpeed * dir.y});
        setPlayerState(carrying ? UNITSTATE::PK_PICKED_WAKING : UNITSTATE::WALK);
    } else {
        SetFixedVelocity({0, vy, 0});
        const UNITSTATE standing = carrying ? UNITSTATE::PK_PICKED_IDLE : UNITSTATE::IDLE;
        if (CurrentState() != standing) setPlayerState(standing);
    }

    // Outside the view, depth input slides the fighter along the line from the camera, back in.
    if (!inView && dir.y != 0) {
        const kp::Vec3 p = transform()->position();
        const kp::Camera* camera = kp::Camera::main();
        const kp::Vec3 c = camera ? camera->transform()->position() : p;
        // The offset is not normalised, so the speed grows with the distance from the camera: 4
        // units away in z, dir.y 0.5 gives 2 units per second. The state stays standing.
        SetFixedVelocity({dir.y * (p.x - c.x), vy, dir.y * (p.z - c.z)});
    }

    // The facing changes even when the step was refused. The view test probes on the facing side,
    // so turning round at the view's edge lets a later event walk back in.
    if (dir.x != 0) currentDirection = dir.x > 0 ? DIRECTION::Right : DIRECTION::Left;
    if (animator && rb) animator->SetAnimatorFloat("MovementSpeed", glm::length(rb->velocity()));
    LookToDir(currentDirection);
}

void PlayerMovement::MoveAirborne(kp::Vec2 dir) {
    const float vy = CarriedVerticalSpeed();
    if (WallInFront() || !PlayerInsideCamViewArea()) {
        if (!updateVelocity) SetFixedVelocity({0, vy, 0});
        return;
    }

    // Halves round to even, so sideways input up to 0.5 neither turns nor steers.
    const float r = kp::RoundHalfEven(-dir.x);
    // The cast relies on the numeric values of Left and Right matching the rounded, negated input:
    // 0.7 becomes -1, 0.4 becomes 0.
    if (dir.x != 0)
        LookToDir(static_cast<DIRECTION>(static_cast<int>(r)));
    else
        LookToDir(currentDirection);

    const float a = std::clamp(r, -1.0f, 1.0f);
    const float vx0 = rb ? rb->velocity().x : 0.0f;
    // With the default gain and limit of 3 and a step of 0.02 s, full input adds 3 * 0.02 * 3 =
    // 0.18 per physics step, so full speed from rest takes 17 steps.
    const float vx = std::clamp(vx0 + a * AirMaxSpeed * kp::Time::fixedDeltaTime() * AirAcceleration,
                                -AirMaxSpeed, AirMaxSpeed);
    // A velocity already pending wins. Otherwise steering, built on the body's present vertical
    // speed, could replace DoJump's take-off speed before it is applied.
    if (updateVelocity) return;
    SetFixedVelocity(AllowDepthJumping ? kp::Vec3(vx, vy, -dir.y * ZSpeed) : kp::Vec3(vx, vy, 0));
}

void PlayerMovement::InputEventAction(INPUTACTION action) {
    if (!CanMove() || isDead) return;
    if (action != INPUTACTION::JUMP) return;
    if (LevelWon() || CurrentState() == UNITSTATE::JUMPING || !IsGrounded() || isPickUp_State()) return;
    // An earlier jump may still be waiting out its landing time; left running, it would set IDLE
    // in the middle of the new jump.
    StopAllSequences();
    StartSequence(DoJump());
}

void PlayerMovement::Death() {
    isDead = true;
    SetFixedVelocity({0, 0, 0});
}

void PlayerMovement::LookToDir(DIRECTION dir) {
    if (dir != DIRECTION::Left && dir != DIRECTION::Right) return;
    const float speed = isGrounded ? rotationSpeed : jumpRotationSpeed;
    const kp::Vec3 target(0, 0, -FacingFactor(dir));
    const kp::Vec3 forward = transform()->forward();
    // One call turns only part of the way: at 60 frames per second, 15 radians per second gives
    // 0.25, so a half turn takes 13 calls, or 7 at the air speed of 30.
    const kp::Vec3 turned = kp::RotateTowards(forward, target, speed * kp::Time::deltaTime(), 0.0f);
    transform()->SetRotation(kp::LookRotation(turned, kp::Vec3(0, 1, 0)));
    currentDirection = dir;
}

void PlayerMovement::SetDirection(DIRECTION dir) {
    currentDirection = dir;
    LookToDir(dir);
}

void PlayerMovement::CancelJump() {
    // A stopped DoJump never reaches its own reset, and with the flag still set InputEvent would
    // go on steering as in the air.
    jumpInProgress = false;
    StopAllSequences();
}

bool PlayerMovement::IsGrounded() {
    const float r = CapsuleRadius();
    const kp::Vec3 p = transform()->position();
    const kp::Vec3 centre = capsule ? capsule->center : kp::Vec3(0);
    // The lower sphere's centre sits r - 0.1 above the feet: with r 0.4 that is 0.3, so the
    // capsule reaches down to -0.1.
    isGrounded = kp::Physics::CheckCapsule(p + centre, p + kp::Vec3(0, r - 0.1f, 0), r, CollisionLayer);
    return isGrounded;
}

bool PlayerMovement::WallInFront() {
    const float r = CapsuleRadius();
    const kp::Vec3 ahead = kp::Vec3(-inputDirection.x, 0, -inputDirection.y) * lookAheadDistance;
    // Raised so that the floor, on the same layers, is not taken for a wall: the sphere's bottom
    // stays 0.1 above the feet. The reach scales with the stick, so half input looks 0.1 ahead,
    // not 0.2.
    const kp::Vec3 centre = transform()->position() + kp::Vec3(0, r + 0.1f, 0) + ahead;
    for (kp::Collider* c : kp::Physics::OverlapSphere(centre, r, CollisionLayer))
        if (CollisionLayer.Contains(c->gameObject()->layer())) return true;
    return false;
}

bool PlayerMovement::PlayerInsideCamViewArea() {
    const kp::Camera* camera = kp::Camera::main();
    if (!camera) return true;
    frustrumPlanes = camera->CalculateFrustumPlanes();
    const float r = CapsuleRadius();
    kp::Bounds box;
    box.center = transform()->position() + kp::Vec3(FacingFactor(currentDirection), 0, 0);
    box.extents = kp::Vec3(r * 0.5f);
    return kp::Camera::TestPlanesAABB(frustrumPlanes, box);
}

void PlayerMovement::FixedUpdate() {
    // Dead ground counts as ground here, so a jump that ends on it still reaches its landing.
    isGrounded = IsGrounded() || (playerCombat && playerCombat->IsGround_Dead());
    if (animator) {
        animator->SetAnimatorBool("isGrounded", isGrounded);
        if (!isPickUp_State()) {
            const float vy = rb ? rb->velocity().y : 0.0f;
            animator->SetAnimatorBool("Falling",
                                      !isGrounded && vy < 0.1f && CurrentState() != UNITSTATE::KNOCKDOWN);
        }
        animator->currentDirection = currentDirection;
    }
    playerInCameraView = PlayerInsideCamViewArea();
    // The flag clears only when the velocity is applied, so one stored before a punch or
    // knock-down stays pending through it until a movement state returns, unless replaced.
    if (updateVelocity && CanMove() && rb) {
        rb->SetVelocity(fixedVelocity);
        updateVelocity = false;
    }
}

kp::Sequence PlayerMovement::DoJump() {
    jumpInProgress = true;
    setPlayerState(UNITSTATE::JUMPING);
    if (animator) {
        animator->SetAnimatorBool("JumpInProgress", true);
        animator->SetAnimatorTrigger("JumpUp");
        animator->ShowDustEffectJump();
    }
    if (!jumpUpVoice.empty()) GlobalAudioPlayer::PlaySFXAtPosition(jumpUpVoice, transform()->position());
    co_await kp::NextPhysicsStep();

    // Straight up: horizontal motion in the air comes only from steering.
    while (isGrounded) {
        SetFixedVelocity({0, JumpForce, 0});
        co_await kp::NextPhysicsStep();
    }
    while (!isGrounded)
        co_await kp::NextPhysicsStep();

    // LAND is a movement state, so FixedUpdate can apply the stop below, while MoveGrounded
    // ignores input in it, so walking cannot resume before the pause ends.
    setPlayerState(UNITSTATE::LAND);
    SetFixedVelocity({0, 0, 0});
    if (animator) {
        animator->SetAnimatorFloat("MovementSpeed", 0);
        animator->SetAnimatorBool("JumpInProgress", false);
        animator->SetAnimatorBool("JumpKickActive", false);
        animator->ShowDustEffectLand();
    }
    GlobalAudioPlayer::PlaySFX("FootStep");
    if (!jumpLandVoice.empty()) GlobalAudioPlayer::PlaySFXAtPosition(jumpLandVoice, transform()->position());
    jumpInProgress = false;

    co_await kp::Seconds(landRecoveryTime);
    // Reads the state after the pause: LAND becomes IDLE, a pick-up state entered meanwhile
    // becomes PK_PICKED_IDLE.
    setPlayerState(isPickUp_State() ? UNITSTATE::PK_PICKED_IDLE : UNITSTATE::IDLE);
}

}  // namespace KEZO
