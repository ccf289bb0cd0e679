#pragma once
// Walks, turns and jumps the player's fighter. Input events never move the body directly: they
// store a wanted velocity that the next physics step applies, and only while the fighter's state
// allows movement. The component keeps the fighter inside the camera's view, stops it at walls,
// probes the ground, drives the animator's locomotion parameters and turns the fighter.
#include <string>
#include <vector>

#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/CameraMath.h"

namespace kezo::platform {
class Rigidbody;
class CapsuleCollider;
}  // namespace kezo::platform

namespace KEZO {

class UnitAnimator;
class UnitState;
class PlayerCombat;

class PlayerMovement : public kp::Component {
    KEZO_COMPONENT(PlayerMovement)
  public:
    kp::Ref<UnitAnimator> animator;  // found under the fighter when not assigned
    kp::Ref<kp::Rigidbody> rb;
    kp::Ref<UnitState> playerState;
    kp::Ref<kp::CapsuleCollider> capsule;  // sizes every probe
    float walkSpeed = 3.0f;                // along x, units per second
    float ZSpeed = 1.5f;                   // along z (depth) on the ground and in the air, units per second
    float JumpForce = 8.0f;                // upward take-off speed, units per second
    bool AllowDepthJumping = false;        // depth input steers in the air
    float AirAcceleration = 3.0f;          // air steering gain
    float AirMaxSpeed = 3.0f;              // limit of the horizontal air speed, units per second
    float rotationSpeed = 15.0f;           // turning on the ground, radians per second
    float jumpRotationSpeed = 30.0f;       // turning in the air, radians per second
    float lookAheadDistance = 0.2f;        // reach of the wall probe ahead, units
    float landRecoveryTime = 0.1f;         // seconds in LAND after touching down
    kp::LayerMask CollisionLayer;          // ground and walls
    std::string jumpUpVoice;               // played at take-off; none when empty
    std::string jumpLandVoice;             // played on landing; none when empty
    DIRECTION currentDirection = DIRECTION::Right;
    kp::Vec2 inputDirection{0, 0};
    bool jumpInProgress = false;
    bool isGrounded = false;
    bool isDead = false;
    kp::Vec3 fixedVelocity{0, 0, 0};  // applied at the next physics step
    bool updateVelocity = false;
    kp::FrustumPlanes frustrumPlanes{};  // of the last view test
    bool playerInCameraView = false;
    kp::Ref<PlayerCombat> playerCombat;
    std::vector<UNITSTATE> MovementStates{UNITSTATE::IDLE,          UNITSTATE::WALK,
                                          UNITSTATE::JUMPING,       UNITSTATE::JUMPKICK,
                                          UNITSTATE::LAND,          UNITSTATE::PK_PICKED_WAKING,
                                          UNITSTATE::PK_PICKED_IDLE};
    std::vector<UNITSTATE> PickUpStates{UNITSTATE::PK_PICKED_WAKING, UNITSTATE::PK_PICKUP,
                                        UNITSTATE::PK_THROW, UNITSTATE::PK_PICKED_IDLE};

    // Movement event of the input hub: walks on the ground or steers in the air.
    void InputEvent(kp::Vec2 dir);
    // Combat event of the input hub: a JUMP starts a jump when the fighter may jump.
    void InputEventAction(INPUTACTION action);
    // The "Death" message: blocks all further movement and stops the fighter.
    void Death();
    // Turns toward facing `dir` (Left or Right; others are ignored) by at most one frame's
    // turning and stores it as the facing.
    void LookToDir(DIRECTION dir);
    // Stores the facing and turns toward it.
    void SetDirection(DIRECTION dir);
    void updateDirection() { LookToDir(currentDirection); }
    DIRECTION getCurrentDirection() const { return currentDirection; }
    // Ends a running jump: the jump flag clears and this component's sequences stop.
    void CancelJump();
    // The fighter carries an enemy.
    bool isPickUp_State() const;
    // Ground under the feet (0.1 units below them) on CollisionLayer; stored in isGrounded.
    bool IsGrounded();
    // A collider of CollisionLayer lookAheadDistance ahead along the current input.
    bool WallInFront();
    // The point one unit ahead along the facing is inside the main camera's view (true without
    // a main camera).
    bool PlayerInsideCamViewArea();
    // Stores the fighter's state (logged and dropped without a UnitState).
    void setPlayerState(UNITSTATE state);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

  private:
    kp::Sequence DoJump();
    void MoveGrounded(kp::Vec2 dir);
    void MoveAirborne(kp::Vec2 dir);
    void SetFixedVelocity(const kp::Vec3& velocity);
    bool CanMove() const;
    UNITSTATE CurrentState() const;
    // The body's vertical speed plus one physics step of gravity.
    float CarriedVerticalSpeed() const;
    float CapsuleRadius() const;
};

}  // namespace KEZO
