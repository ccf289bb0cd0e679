#pragma once
// The body of every enemy: it moves and turns the unit, plays its attacks and finds what they
// hit, takes hits, blocks, runs the knock-down, ground-hit and thrown sequences, lets the fighter
// lift it in the pick-up game, and announces its removal. It decides nothing: the enemy's mind
// (EnemyAI, the one concrete enemy component) derives from it and calls these actions.
//
// The unit is a root object with a rigid body and a capsule; its model child carries the
// skeletal animator and a UnitAnimator whose events call back into the unit ("CheckForHit",
// "Ready"). The model faces +Z in its own space and sits at a quarter turn (0, 90, 0) in the
// unit, because the unit's own forward points along depth: a unit facing +x (Left) has the
// identity rotation. A child named "BlobShadow" holds the ground shadow.
#include <memory>
#include <string>
#include <vector>

#include "audio/SFX_Clip.h"
#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/TextAsset.h"

namespace kezo::platform {
class Rigidbody;
class CapsuleCollider;
class Animator;
}  // namespace kezo::platform

namespace KEZO {

class UnitAnimator;

// Subscribers of EnemyActions::OnUnitDestroy receive the dying unit's root object.
using UnitEventHandler = kp::Event<kp::GameObject*>;

class EnemyActions : public kp::Component, public IDamagable {
  public:
    kp::Ref<kp::Transform> pickupPos;  // grip point when lifted; optional
    kp::Ref<kp::GameObject> target;    // found by the tag "Player" when empty
    kp::Ref<UnitAnimator> animator;    // the model's bridge
    kp::Ref<kp::GameObject> GFX;       // the model object
    kp::Ref<kp::Rigidbody> rb;
    kp::Ref<kp::CapsuleCollider> capsule;        // sizes every probe
    SFX_Clip SFX_Ahh = SFX_Clip::Player_Ahh;     // cry when thrown
    SFX_Clip SFX_Deadth = SFX_Clip::EnemyDeath;  // death cry
    std::vector<DamageObject> AttackList;        // at least one entry
    bool PickRandomAttack = false;
    float hitZRange = 2.0f;        // depth of the attack box; twice the depth tolerance of attack range
    float defendChance = 0;        // percent, 0..100
    float hitRecoveryTime = 0.4f;  // seconds in HIT
    float standUpTime = 1.1f;      // seconds from the stand-up trigger to Ready
    bool canDefendDuringAttack = false;
    bool AttackPlayerAirborne = false;
    DamageObject lastAttack;  // the attack whose box CheckForHit tests
    int AttackCounter = 0;    // next entry of AttackList
    bool canHitEnemies = false;
    bool canHitDestroyableObjects = false;
    float lastAttackTime = 0;  // game time of the last attack or hit taken
    bool pickARandomName = false;
    std::shared_ptr<kp::TextAsset> enemyNamesList;  // one name per line
    std::string enemyName;                          // shown by the enemy health bar
    float attackRangeDistance = 1.4f;
    float closeRangeDistance = 2.0f;
    float midRangeDistance = 3.0f;
    float farRangeDistance = 4.5f;
    float RangeMarging = 1.0f;  // dead band when keeping a distance
    float walkSpeed = 1.95f;    // units per second
    float walkBackwardSpeed = 1.2f;
    float sightDistance = 10.0f;
    float attackInterval = 1.2f;  // minimum seconds between attacks
    float rotationSpeed = 15.0f;  // radians per second
    float lookaheadDistance = 0;  // reach of the wall and pit probes
    bool ignoreCliffs = false;
    float KnockdownTimeout = 0;     // seconds lying before standing up
    float KnockdownUpForce = 5.0f;  // upward launch speed of a knock-down
    float KnockbackForce = 4.0f;    // backward launch speed, and the push of a plain hit
    int knockdownHitCount = 3;      // every this many counted hits knock the unit down
    int _knockdownCount = 0;
    kp::LayerMask HitLayerMask;    // set at start
    kp::LayerMask CollisionLayer;  // ground and walls
    bool randomizeValues = true;
    float zSpreadMultiplier = 2.0f;
    RANGE range = RANGE::FARRANGE;
    ENEMYTACTIC enemyTactic = ENEMYTACTIC::ENGAGE;
    UNITSTATE enemyState = UNITSTATE::IDLE;
    DIRECTION currentDirection = DIRECTION::Right;
    bool targetSpotted = false;
    bool cliffSpotted = false;
    bool wallspotted = false;
    bool isGrounded = false;
    bool isDead = false;
    kp::Vec3 moveDirection{0, 0, 0};  // last walking direction, not normalised
    float distance = 0;               // straight-line distance to the target
    kp::Vec3 fixedVelocity{0, 0, 0};  // applied at the next physics step
    bool updateVelocity = false;
    bool isThrowMe_Push = false;
    std::vector<UNITSTATE> NoMovementStates{UNITSTATE::DEATH,
                                            UNITSTATE::ATTACK,
                                            UNITSTATE::DEFEND,
                                            UNITSTATE::GROUNDHIT,
                                            UNITSTATE::HIT,
                                            UNITSTATE::IDLE,
                                            UNITSTATE::KNOCKDOWNGROUNDED,
                                            UNITSTATE::STANDUP,
                                            UNITSTATE::PK_BePICKUP};
    std::vector<UNITSTATE> HitableStates{UNITSTATE::ATTACK,  UNITSTATE::DEFEND, UNITSTATE::HIT,
                                         UNITSTATE::IDLE,    UNITSTATE::KICK,   UNITSTATE::PUNCH,
                                         UNITSTATE::STANDUP, UNITSTATE::WALK,   UNITSTATE::KNOCKDOWNGROUNDED};
    std::vector<UNITSTATE> PickableState{UNITSTATE::ATTACK,  UNITSTATE::DEFEND, UNITSTATE::HIT,
                                         UNITSTATE::IDLE,    UNITSTATE::KICK,   UNITSTATE::PUNCH,
                                         UNITSTATE::STANDUP, UNITSTATE::WALK,   UNITSTATE::KNOCKDOWNGROUNDED};
    float ZSpread = 0;                   // depth offset kept from the target line
    kp::Vec3 distanceToTarget{0, 0, 0};  // target position minus own position
    std::vector<UNITSTATE> defendableStates{UNITSTATE::IDLE, UNITSTATE::WALK, UNITSTATE::DEFEND};
    // The side of the fighter an engaged unit attacks from: 1 at its +x side, -1 at its -x side,
    // 0 while it has none (not engaged). Engaged units share the two sides out evenly.
    int attackSide = 0;

    // Raised with the unit's root object when the unit is removed (its death); the wave system
    // listens while enabled.
    static inline UnitEventHandler OnUnitDestroy;
    // A hit got through to an enemy (not blocked; before its damage): (the enemy's root object,
    // the attack's inflictor, which may be null). Feeds the combo counter.
    static inline kp::Event<kp::GameObject*, kp::GameObject*> OnUnitHit;

    // ---- Start-up ----
    // Once, when the enemy first becomes active: name, target, registry, defence and hit layers.
    void OnStart();
    // Multiplies speeds, attack pacing and knock-down values by random factors.
    void SetRandomValues();

    // ---- Per frame and per physics step ----
    // Moves the unit by the model's root-motion offset along the facing.
    void OnLateUpdate();
    // Applies a pending velocity to the body.
    void OnFixedUpdate();

    // ---- Actions ----
    // Velocity for the next physics step: `vector` times `speed` (units per second) along x and
    // z, the vertical speed carried over; zero in the states that forbid moving.
    void Move(const kp::Vec3& vector, float speed);
    // Velocity for the next physics step, as given (units per second).
    void SetVelocity(const kp::Vec3& velocity);
    // Faces the side of `t` and turns toward it by at most one frame of rotationSpeed.
    void LookAtTarget(const kp::Transform* t);
    // Faces `dir` at once (Left +x, Right -x).
    void TurnToDir(DIRECTION dir);
    // Back to IDLE, standing still.
    void Ready();
    // The model's report that an animation step has ended (the block's clip): Ready, unless
    // the unit has gone on to a reaction meanwhile.
    void ModelReady();
    // Starts the next attack of AttackList; its hit test follows at the clip's contact event.
    void ATTACK();
    // Hits every damage receiver but this unit in the box of lastAttack.
    void CheckForHit();
    // Approaches the target to `proximityRange`, backs off inside proximityRange - movementMargin,
    // stands between (world units). An engaged unit instead walks to its attack position beside
    // the target (AttackPosition). Walking units steer clear of the others (Separation).
    void WalkTo(float proximityRange, float movementMargin);
    // The side this engaged unit attacks from (stored in attackSide): the side it is on, unless
    // more of the other engaged units attack from there than from the other side. A side whose
    // attack position the unit cannot reach (see AttackSpotOpen) gives way to the other side, and
    // when neither side's can be reached, to the open spot in reach of the target nearest the unit.
    int ChooseAttackSide();
    // Where an engaged unit stands to attack: beside the target on attackSide, inside reach and
    // the attack's depth band, at its own depth offset (ZSpread), moved where ChooseAttackSide
    // found it had to be.
    kp::Vec3 AttackPosition() const;
    // The unit could walk to `spot` (its feet) and stand there: off every wall by more than its
    // wall probe reaches on the last step in, ground under it and where its pit probe looks on
    // that step, and on the target's side of every wall and closed gate.
    bool AttackSpotOpen(const kp::Vec3& spot) const;
    // Walks toward the attack position, round the target when it lies on the far side, or keeps
    // apart from the others once there or while another unit holds the position (it waits its
    // turn); false when the way is blocked or there is nothing to do.
    bool WalkToAttackPosition();
    // The push away from the other units closer than about a body width, on the floor plane:
    // zero when none is that close, about 1 per unit overlapping by half that distance.
    kp::Vec3 Separation() const;
    // A unit standing too close to another steps away from it (true), else stays (false).
    bool KeepApart();
    // Another unit stands within half the keep-apart distance of `spot` (floor plane).
    bool Taken(const kp::Vec3& spot) const;

    // ---- Probes (each stores its result in the matching flag) ----
    // Ground under the feet (or dead ground): a capsule check down the body, slightly narrower
    // than it so that a wall beside the unit is not ground.
    bool IsGrounded();
    // The capsule's lower half touches the level's dead ground.
    bool IsGround_Dead();
    bool WallSpotted();
    bool PitfallSpotted();
    bool DetourAroundPit();
    // Ground within kPitProbeLength under `origin`, on the layers the unit walks on.
    bool GroundUnder(const kp::Vec3& origin) const;
    // The layers the unit collides with (what it may not stand inside), and of those the walls
    // and closed gates that bar a way: all but the breakables, which the probes see.
    kp::LayerMask SolidLayers() const;
    kp::LayerMask WallLayers() const;
    static constexpr float kPitProbeLength = 1.5f;   // down from 0.3 above the feet: a drop of 1.2 is a step
    static constexpr float kPitProbeGauge = 0.005f;  // radius of the capsule that confirms a pit
    static constexpr float kGroundCertainInset = 0.05f;  // how far inside a box's faces ground is certain
    static constexpr float kDetourLane = 1.2f;           // how far aside a detour round a pit looks

    // ---- Being hit ----
    // Lifted by a fighter in PK_PICKUP, a cry when a carrier lets go, or a normal hit.
    void Hit(DamageObject& d) override;
    // Blocks the hit; the end of the defend animation calls Ready.
    void Defend();
    // Launch away from `inflictor`, rise, fall, land, slide out, lie, stand up. Start it on this
    // component.
    kp::Sequence KnockDownSequence(kp::Ref<kp::GameObject> inflictor);
    // Struck (or dying) while lying: ground-hit animation and sound, then stand up unless dead.
    // Start it on this component.
    kp::Sequence GroundHit();

    // ---- Thrown by the fighter (the fighter runs the sequences on its own component) ----
    // Marks the unit as thrown.
    void Throw_Me_Push(float _forPush);
    // The thrown flight: rise, fall, land near the thrower at the depth the flight began, lose 12
    // health, then as a knock-down. Ends quietly if the unit is removed meanwhile.
    kp::Sequence KnockDownSequence_Ix(kp::Ref<kp::GameObject> inflictor);
    // The cry 0.2 s after the throw starts.
    kp::Sequence SoundAhh();
    // Keeps a landing unit within `_DisMax` world units of the target and puts it back at depth
    // `_PosZ`. A spot so found that is not free ground (see FreeGroundAt) gives way to the nearest
    // one that is along the fight's line: closer to the target, else on its other side, else
    // where the unit landed.
    void Check_Teleport_OnGround(float _DisMax, float _PosZ);
    // The unit could stand with its feet at `feet`: its body inside no collider it collides with,
    // ground (not dead ground) within kPitProbeLength below, and no wall or closed gate between
    // it and `from` (the thrower's feet).
    bool FreeGroundAt(const kp::Vec3& feet, const kp::Vec3& from) const;
    static constexpr float kLandingProbeUp = 1.0f;     // the landing's ground probe starts this high
    static constexpr float kLandingSearchStep = 0.3f;  // spacing of the spots tried toward the thrower

    // Creates the resource "HitEffect" at a world position, unrotated.
    void ShowHitEffectAtPosition(const kp::Vec3& position);
    // A random non-empty line of enemyNamesList, or "".
    std::string GetRandomName();
    // Announces the unit's removal through OnUnitDestroy.
    void DestroyUnit();

    // Registers the fields of this class, in declaration order, on the concrete enemy type
    // (instantiated for EnemyAI in EnemyActions.cpp).
    template <class T>
    static void ReflectActions(kp::TypeBuilder<T>& t);

    // The capsule's world radius (0 without a capsule), as of the start of the frame.
    float CapsuleRadius() const;

  protected:
    // Sets enemyState; a dead unit stays in DEATH until it is removed.
    void SetEnemyState(UNITSTATE state);
    // Walks along `direction` (floor plane, any length) at `speed` when the ground allows it, with
    // the walk animation at the body's speed (negative when backing off); false when blocked.
    bool Step(const kp::Vec3& direction, float speed, bool backwards = false);
    // Step toward `toward`, steered clear of the others (Separation); false when blocked.
    bool Steer(const kp::Vec3& toward, float speed, bool backwards = false);
    // Stops this unit's sequences and its model bridge's pushes, and ends any reaction that runs
    // on another component (a throw's flight runs on the thrower's): see reaction_.
    void StopUnitSequences();
    // Waits until the model has taken the knock-down's first trigger (one frame): for a flight
    // that may land at once (a throw's).
    kp::Sequence ModelTakesKnockDown();
    // Check_Teleport_OnGround's spot `spot` if it is free ground, else the nearest that is (see there).
    kp::Vec3 ClearLandingSpot(const kp::Vec3& spot, const kp::Vec3& landed, const kp::Vec3& from) const;
    // Step 6 of the knock-down (landing); `thrown` adds the thrown landing's damage.
    void Land(bool thrown);
    // Steps 7 to 9 of the knock-down: slide out, lie, stand up. Ends early when `self` goes, or
    // when the reaction `reaction` (a value of reaction_) has been ended meanwhile.
    kp::Sequence SlideLieAndStandUp(kp::Ref<EnemyActions> self, int reaction);
    // Starts a reaction that owns the unit until it ends (a knock-down, a throw's flight): the
    // end pending from what the unit did before is withdrawn. Returns the reaction's number.
    int StartReaction();
    // Shakes the main camera, when it carries a CamShake.
    static void ShakeCamera(float intensity);

  private:
    float blockStarted_ = -1;  // game time of the last Defend()
    // Bumped whenever what the unit does is cut short or a new reaction starts: a knock-down
    // sequence that outlives its reaction (a throw's, run on the thrower, when the lying unit is
    // lifted again) must not stand the unit up in the middle of whatever came after.
    int reaction_ = 0;
    // How far ChooseAttackSide moved the attack position from where it would lie (x and z), and
    // the last search for an open spot when neither side's was: when, on which side, how far.
    kp::Vec3 spotShift_{0};
    float spotSearchAt_ = -1;
    int heldSide_ = 0;
    kp::Vec3 heldShift_{0};
    // Tries the attack positions round the target for one the unit can reach (ChooseAttackSide).
    void OpenAttackSpot();
    mutable float radius_ = 0;  // CapsuleRadius() as of frame radiusFrame_
    mutable int64_t radiusFrame_ = -1;
    // The model's skeletal animator. A unit's logic reads its bones only when it is lifted (the
    // grip), so a run that draws nothing poses them only then.
    kp::Ref<kp::Animator> skeleton_;
    // The last turn LookAtTarget worked out: its inputs and the rotation they give.
    struct Turn {
        kp::Vec3 forward{0};
        kp::Vec3 wanted{0};
        float step = -1;
        kp::Quat rotation{1, 0, 0, 0};
    };
    Turn turn_;
};

}  // namespace KEZO
