#pragma once
// The bridge between a unit and its animated model, on the model object (a child of the unit's
// root). The unit's logic sets animator parameters through it; the clips' events call its methods,
// which it handles itself (effects, pushes, projectiles) or forwards to the unit's combat
// component on the parent: the fighter's PlayerCombat, or an enemy's AI.
#include <string>

#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"

namespace KEZO {

class UnitAnimator : public kp::Component {
    KEZO_COMPONENT(UnitAnimator)
  public:
    DIRECTION currentDirection = DIRECTION::Right;  // the unit's facing as last copied in
    kp::Ref<kp::GameObject> DustEffectLand;         // templates of the effects
    kp::Ref<kp::GameObject> DustEffectJump;
    kp::Ref<kp::GameObject> HitEffect;
    kp::Ref<kp::GameObject> DefendEffect;
    kp::Ref<kp::Animator> animator;  // taken from this object when empty
    bool isplayer = false;           // the parent is tagged "Player"

    // ---- Called by the unit's logic ----
    // Sets the trigger, withdrawing the one set before if the animator has not taken it yet.
    void SetAnimatorTrigger(const std::string& name);
    void SetAnimatorBool(const std::string& name, bool state);
    void SetAnimatorFloat(const std::string& name, float value);
    void SetDirection(DIRECTION dir) { currentDirection = dir; }
    // Waits `delayBeforeStart` seconds, blinks the model's renderers for 2 s, faster and faster,
    // then removes the unit's root object (at once when the model has no renderer). Start it on
    // this component: StartSequence(Flicker(delay)).
    kp::Sequence Flicker(float delayBeforeStart);

    // ---- Called by animation events (and some directly by the unit's logic) ----
    // The end of a step: forwarded to the combat component (the fighter's Ready, an enemy's
    // ModelReady).
    void Ready();
    // The contact moment of an attack: forwarded to the combat component's hit test.
    void Check4Hit();
    // The lift and throw moments; only a fighter has them.
    void Check4PickUp();
    void Check4Throw();
    // Effects created from their templates above the model's position, unrotated: hit flash at
    // 1.6 units, block flash at 1.3, dust at 0.13.
    void ShowHitEffect();
    void ShowDefendEffect();
    void ShowDustEffectLand();
    void ShowDustEffectJump();
    // Plays the named sound effect one unit above the model's position.
    void PlaySFX(const std::string& sfxName);
    // Pushes the unit along x for 7 physics steps (at 0.02 s), easing from `force` units per
    // second toward the body's vertical speed; positive pushes toward the facing. Each call runs
    // its own push; stopping this component's sequences ends them.
    void AddForce(float force);
    // Shakes the main camera with this strength, when it carries a CamShake.
    void CamShake(float intensity);
    // Creates the template `name` (a projectile); a fighter's goes to its hand bone.
    void SpawnProjectile(const std::string& name);

    void Awake() override;

  private:
    kp::Sequence Push(float force);
    std::string pendingTrigger_;  // the last trigger set through SetAnimatorTrigger
    kp::GameObject* ParentObject() const;
    void CreateEffect(const kp::Ref<kp::GameObject>& effect, float height);
};

}  // namespace KEZO
