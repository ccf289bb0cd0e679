#pragma once
// The fighter's combat component, one per level. Attack side: combat actions become punch and
// kick combos (with one buffered press per step), jump kicks, ground attacks on lying enemies,
// weapon attacks and item pick-ups; the clips' contact events run the hit tests. Receive side:
// the fighter is a damage receiver that ignores hits for a moment after one lands, blocks while
// defending, counts hits toward a knock-down, reacts with a short hit-stun or a full knock-down
// sequence, dies on dead ground or at zero health, and poses on victory.
//
// The component's velocity writes are pending until its own next physics step, in any state;
// the movement component has a separate pending velocity of its own.
#include <optional>
#include <string>
#include <vector>

#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Rigidbody.h"
#include "world/Weapon.h"

namespace KEZO {

class UnitAnimator;
class UnitState;
class InputManager;
class PlayerMovement;

// Points at one of the fighter's own damage records. A copied fighter starts with none, so it
// never points into the records of the object it was copied from.
class RecordPointer {
  public:
    RecordPointer() = default;
    RecordPointer(const RecordPointer&) {}
    RecordPointer& operator=(const RecordPointer&) = delete;
    RecordPointer& operator=(DamageObject* record) {
        record_ = record;
        return *this;
    }
    DamageObject* get() const { return record_; }
    DamageObject* operator->() const { return record_; }
    DamageObject& operator*() const { return *record_; }
    explicit operator bool() const { return record_ != nullptr; }

  private:
    DamageObject* record_ = nullptr;
};

class PlayerCombat : public kp::Component, public IDamagable {
    KEZO_COMPONENT(PlayerCombat)
  public:
    // The level's fighter; set at creation.
    static inline kp::Ref<PlayerCombat> instance;

    kp::Ref<kp::Transform> weaponBone;  // hand: held weapon, carried enemy
    kp::Ref<UnitAnimator> animator;     // the model's bridge, found at start
    kp::Ref<UnitState> playerState;
    kp::Ref<kp::Rigidbody> rb;
    float hitZRange = 2.0f;  // depth of every attack hit box, world units
    int attackNum = -1;      // step of the active combo
    std::vector<DamageObject> PunchCombo;
    std::vector<DamageObject> KickCombo;
    DamageObject JumpKickData;
    DamageObject GroundPunchData;
    DamageObject GroundKickData;
    RecordPointer lastAttack;  // the attack in progress; the hit tests use its box
    DamageObject PK_Picking;   // lift
    DamageObject PK_Throw;     // throw
    bool blockAttacksFromBehind = false;
    bool comboContinueOnHit = true;             // a combo goes on only after a step that hit
    bool resetComboChainOnChangeCombo = false;  // another kind of input restarts the chain
    bool invulnerableDuringJump = false;
    bool canTurnWhileDefending = false;
    float hitRecoveryTime = 0.4f;    // seconds of hit-stun after a plain hit
    float hitThreshold = 0.2f;       // seconds after a landed hit in which hits are ignored
    float hitKnockBackForce = 1.5f;  // push of a blocked hit, units per second
    float GroundAttackDistance = 1.5f;
    int knockdownHitCount = 3;          // landed hits in a row that knock the fighter down
    float KnockdownTimeout = 0;         // seconds lying before standing up
    float KnockdownUpForce = 5.0f;      // upward launch speed, units per second
    float KnockbackForce = 4.0f;        // backward launch speed, units per second
    float KnockdownStandUpTime = 0.8f;  // seconds from the stand-up trigger to IDLE
    std::string knockdownVoiceSFX;
    std::string hitVoiceSFX;
    std::string DeathVoiceSFX;
    std::string defenceHitSFX;
    DIRECTION currentDirection = DIRECTION::Right;  // combat facing, follows the stick at once
    kp::Ref<kp::GameObject> itemInRange;
    std::optional<Weapon> currentWeapon;  // the held weapon, if any
    bool continuePunchCombo = false;      // a press buffered during the running step
    bool continueKickCombo = false;
    float lastAttackTime = 0;  // game time at which the last attack started
    bool targetHit = false;    // the last hit test hit a damage receiver
    int hitKnockDownCount = 0;
    int hitKnockDownResetTime = 2;  // seconds without a hit after which the count restarts
    float LastHitTime = 0;          // game time of the last landed hit
    bool isDead = false;
    int EnemyLayer = -1;
    int DestroyableObjectLayer = -1;
    int EnvironmentLayer = -1;
    kp::LayerMask HitLayerMask;       // "Enemy" and "DestroyableObject"
    bool isGrounded = false;          // the animator's "isGrounded", copied every frame
    kp::Vec3 fixedVelocity{0, 0, 0};  // applied at the next physics step
    bool updateVelocity = false;
    kp::Ref<InputManager> inputManager;
    INPUTACTION lastAttackInput = INPUTACTION::NONE;
    DIRECTION lastAttackDirection = DIRECTION::Right;
    bool isItem_inRange = false;
    bool isEnemyDown_inRange = false;
    std::vector<UNITSTATE> AttackStates{UNITSTATE::IDLE,  UNITSTATE::WALK, UNITSTATE::JUMPING,
                                        UNITSTATE::PUNCH, UNITSTATE::KICK, UNITSTATE::DEFEND};
    std::vector<UNITSTATE> HitableStates{UNITSTATE::DEFEND,
                                         UNITSTATE::HIT,
                                         UNITSTATE::IDLE,
                                         UNITSTATE::LAND,
                                         UNITSTATE::PUNCH,
                                         UNITSTATE::KICK,
                                         UNITSTATE::THROW,
                                         UNITSTATE::WALK,
                                         UNITSTATE::GROUNDKICK,
                                         UNITSTATE::GROUNDPUNCH,
                                         UNITSTATE::PK_PICKED_WAKING,
                                         UNITSTATE::PK_PICKUP,
                                         UNITSTATE::PK_THROW,
                                         UNITSTATE::PK_PICKED_IDLE};
    std::vector<UNITSTATE> DefendStates{UNITSTATE::IDLE, UNITSTATE::DEFEND, UNITSTATE::WALK};
    std::vector<UNITSTATE> PickUpStates{UNITSTATE::PK_PICKED_WAKING, UNITSTATE::PK_PICKUP,
                                        UNITSTATE::PK_THROW, UNITSTATE::PK_PICKED_IDLE};

    // ---- Attack side ----
    // Movement event of the input hub: the combat facing follows the stick in every state.
    void MovementInputEvent(kp::Vec2 dir);
    // Combat event of the input hub: starts attacks, buffers combo presses, picks up items.
    void CombatInputEvent(INPUTACTION action);
    // End of an attack, a hit-stun or a pick-up: plays a buffered combo step or goes IDLE.
    void Ready();
    // The clip's contact moment: hits every damage receiver in the last attack's box.
    void CheckForHit();
    // Turns the fighter to face `dir` at once (Left or Right; others are ignored).
    void TurnToDir(DIRECTION dir);
    // The object lies in front of the fighter along its combat facing.
    bool isFacingTarget(const kp::GameObject* g) const;
    // The nearest enemy in front within GroundAttackDistance lies on the ground.
    bool NearbyEnemyDown() const;
    // Takes `w` into the hand: the held copy of its hand template goes under weaponBone.
    void equipWeapon(const Weapon& w);
    const std::optional<Weapon>& GetCurrentWeapon() const { return currentWeapon; }
    // Messages of a pickup item the fighter comes near or leaves.
    void ItemInRange(kp::GameObject* item);
    void ItemOutOfRange(kp::GameObject* item);
    // Plays the pick-up of the item in range; the item is asked to give itself 0.2 s later.
    void interactWithItem();
    // Sends "OnPickup" to the item in range, if it still exists.
    void pickupItem();
    // Stores a velocity for the body to take at this component's next physics step.
    void SetVelocity(const kp::Vec3& velocity);

    // ---- Receive side ----
    // An attack reaches the fighter (enemy hit tests, projectiles).
    void Hit(DamageObject& d) override;
    // The defend stance from the held control: DEFEND while held, IDLE when released.
    void Defend(bool defend);
    // A blocked hit: block flash and sound, a push away from the attacker, no damage.
    void Defend(DamageObject& d);
    // Counts a landed hit toward a knock-down, restarting after hitKnockDownResetTime seconds.
    void UpdateHitCounter();
    // Launch, fall, slide, lie and stand up, facing the attacker. Start it on this component.
    kp::Sequence KnockDownSequence(kp::Ref<kp::GameObject> inflictor);
    // Ground below the capsule (0.1 units below its bottom) on the "Environment" layer.
    bool IsGrounded() const;
    // The capsule's lower half touches the level's dead ground.
    bool IsGround_Dead() const;
    // Counts physics steps without vertical motion in `steps`; true once the body has been held
    // still for a few of them (by support the ground ray misses, such as a pit's edge).
    bool HeldStill(int& steps) const;
    // The "Death" message: once, unless the level is won.
    void Death();
    // The level is won: every running step of the fighter and its model stops, the fighter
    // stands still and plays its victory animation.
    void Victory();
    // Lets go of a carried enemy: detached, physical again, pushed along the model's facing and
    // up with `_forcePush`. Nothing without a carried enemy.
    void Release_Enemy_Throw(float _forcePush);
    // The lift clip's moment (defined in PlayerCombat_PickUp.cpp): the first pickable enemy in
    // the lift box is lifted into the hand, or the lift fails back to IDLE.
    void Check4PickUp();
    // The throw clip's moment (defined in PlayerCombat_PickUp.cpp): the carried enemy cries, is
    // marked as thrown and let go with force 20. Nothing without a carried enemy.
    void Check4Throw();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

  private:
    void doAttack(DamageObject& d, UNITSTATE state, INPUTACTION input);
    // Schedules the end of the step that starts now, in place of any end still pending.
    void ScheduleReady(float seconds);
    void JumpKick();
    kp::Sequence JumpKickSequence();
    // Index of the next combo step under the window rule.
    int NextComboStep(int length, bool buffered) const;
    void useCurrentWeapon();
    kp::Sequence DestroyWeaponAfter(float seconds);
    void StartWeaponDestruction(float seconds);
    // Keeps the attack in progress readable once the weapon record it points at goes away.
    void RetireWeaponAttack();
    void UpdatePickupButton();
    kp::GameObject* CarriedEnemy() const;
    UNITSTATE State() const;
    void SetState(UNITSTATE state);
    bool InStates(const std::vector<UNITSTATE>& states) const;
    void ShakeCamera(float intensity) const;
    void PlayAtChest(const std::string& sfx) const;

    DamageObject retiredWeaponAttack_;
    UNITSTATE attackState_ = UNITSTATE::IDLE;  // the state the last attack set
    kp::SequenceId knockDown_;
};

}  // namespace KEZO
