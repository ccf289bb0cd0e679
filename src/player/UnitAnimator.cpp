/*
 * Links a unit's logic with its animated model in both directions. Logic sets animator parameters
 * here, while the model's reports are passed to a component on the parent object, found anew on
 * each call. Combat methods are called by registered name, so a report reaches any enemy type that
 * registers them. Pushes and the death blink are sequences that run over several frames and must
 * allow for objects vanishing while they wait.
 */
#include "player/UnitAnimator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/GlobalAudioPlayer.h"
#include "data/MathUtilities.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "player/PlayerCombat.h"
#include "world/CamShake.h"
#include "world/Projectile.h"
#include "world/ProjectileSpawnPos.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UnitAnimator) {
    t.Field("currentDirection", &UnitAnimator::currentDirection);
    t.Field("DustEffectLand", &UnitAnimator::DustEffectLand);
    t.Field("DustEffectJump", &UnitAnimator::DustEffectJump);
    t.Field("HitEffect", &UnitAnimator::HitEffect);
    t.Field("DefendEffect", &UnitAnimator::DefendEffect);
    t.Field("animator", &UnitAnimator::animator);
    t.Field("isplayer", &UnitAnimator::isplayer);
    t.Method("SetAnimatorTrigger", &UnitAnimator::SetAnimatorTrigger);
    t.Method("Ready", &UnitAnimator::Ready);
    t.Method("Check4Hit", &UnitAnimator::Check4Hit);
    t.Method("Check4PickUp", &UnitAnimator::Check4PickUp);
    t.Method("Check4Throw", &UnitAnimator::Check4Throw);
    t.Method("ShowHitEffect", &UnitAnimator::ShowHitEffect);
    t.Method("ShowDefendEffect", &UnitAnimator::ShowDefendEffect);
    t.Method("ShowDustEffectLand", &UnitAnimator::ShowDustEffectLand);
    t.Method("ShowDustEffectJump", &UnitAnimator::ShowDustEffectJump);
    t.Method("PlaySFX", &UnitAnimator::PlaySFX);
    t.Method("AddForce", &UnitAnimator::AddForce);
    t.Method("CamShake", &UnitAnimator::CamShake);
    t.Method("SpawnProjectile", &UnitAnimator::SpawnProjectile);
}

namespace {

// Runs a method the component's type registers; false when it registers none of that name.
bool CallRegistered(kp::Component* component, std::string_view method) {
    const kp::MethodInfo* m = component->typeInfo().FindMethod(method);
    if (!m) return false;
    m->invoke(component, kp::Arg{});
    return true;
}

// The enemy's AI is the component of the unit that answers the hit test. Reaching it by the
// methods it registers keeps the bridge free of the enemy's headers.
kp::Component* EnemyCombat(kp::GameObject* unit) {
    if (!unit) return nullptr;
    // The first match in component order wins; a second component registering CheckForHit on the
    // same unit would not be called.
    for (const auto& c : unit->components())
        if (c->typeInfo().FindMethod("CheckForHit")) return c.get();
    return nullptr;
}

}  // namespace

// The tag is read once, so the model must already sit under its unit when it wakes. Nothing in
// this class updates `isplayer` later, and Ready and Check4Hit choose their branch by it.
void UnitAnimator::Awake() {
    if (!animator) animator = GetComponent<kp::Animator>();
    kp::GameObject* parent = ParentObject();
    isplayer = parent && parent->CompareTag("Player");
    currentDirection = DIRECTION::Right;
}

// The direct parent, not the topmost object; null when the model stands alone, which callers have
// to handle.
kp::GameObject* UnitAnimator::ParentObject() const {
    kp::Transform* parent = transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}

void UnitAnimator::SetAnimatorTrigger(const std::string& name) {
    if (!animator) return;
    // The unit plays one thing at a time. A trigger it set earlier that the animator has not
    // taken yet (the mind's "Idle" of this frame, an attack a hit has just cut short) would
    // otherwise be taken next, cutting short what starts now.
    if (!pendingTrigger_.empty() && pendingTrigger_ != name) animator->ResetTrigger(pendingTrigger_);
    animator->SetTrigger(name);
    // Not cleared when the animator takes the trigger, so this holds the last name set, which is
    // not necessarily one still waiting.
    pendingTrigger_ = name;
}

void UnitAnimator::SetAnimatorBool(const std::string& name, bool state) {
    if (animator) animator->SetBool(name, state);
}

void UnitAnimator::SetAnimatorFloat(const std::string& name, float value) {
    if (animator) animator->SetFloat(name, value);
}

// An enemy that registers ModelReady gets that call alone; Ready is the fallback for one that does
// not. A unit without a parent or a combat component is passed over silently, unlike in Check4Hit,
// which logs a warning.
void UnitAnimator::Ready() {
    kp::GameObject* parent = ParentObject();
    if (!parent) return;
    if (isplayer) {
        if (PlayerCombat* combat = parent->GetComponent<PlayerCombat>()) CallRegistered(combat, "Ready");
    } else if (kp::Component* enemy = EnemyCombat(parent)) {
        // An enemy tells the model's reports from its own scheduled ends, when it can.
        if (!CallRegistered(enemy, "ModelReady")) CallRegistered(enemy, "Ready");
    }
}

void UnitAnimator::Check4Hit() {
    kp::GameObject* parent = ParentObject();
    const std::string parentName = parent ? parent->name() : std::string();
    if (isplayer) {
        PlayerCombat* combat = parent ? parent->GetComponent<PlayerCombat>() : nullptr;
        if (combat)
            CallRegistered(combat, "CheckForHit");
        else
            kp::Log::Warning("no player combat component found on gameObject '" + parentName + "'.");
    } else {
        if (kp::Component* enemy = EnemyCombat(parent))
            CallRegistered(enemy, "CheckForHit");
        else
            kp::Log::Warning("no enemy AI component found on gameObject '" + parentName + "'.");
    }
}

// Looking up PlayerCombat takes the place of the `isplayer` test: on a parent without one, the
// event does nothing. Check4Throw works the same way.
void UnitAnimator::Check4PickUp() {
    kp::GameObject* parent = ParentObject();
    if (PlayerCombat* combat = parent ? parent->GetComponent<PlayerCombat>() : nullptr)
        CallRegistered(combat, "Check4PickUp");
}

void UnitAnimator::Check4Throw() {
    kp::GameObject* parent = ParentObject();
    if (PlayerCombat* combat = parent ? parent->GetComponent<PlayerCombat>() : nullptr)
        CallRegistered(combat, "Check4Throw");
}

// An effect with no template assigned is skipped. The copy gets a world position and the model is
// not passed as its parent.
void UnitAnimator::CreateEffect(const kp::Ref<kp::GameObject>& effect, float height) {
    if (!effect) return;
    kp::Instantiate(effect.get(), transform()->position() + kp::Vec3(0, height, 0), kp::IdentityQuat());
}

void UnitAnimator::ShowHitEffect() {
    CreateEffect(HitEffect, 1.6f);
}
void UnitAnimator::ShowDefendEffect() {
    CreateEffect(DefendEffect, 1.3f);
}
void UnitAnimator::ShowDustEffectLand() {
    CreateEffect(DustEffectLand, 0.13f);
}
void UnitAnimator::ShowDustEffectJump() {
    CreateEffect(DustEffectJump, 0.13f);
}

void UnitAnimator::PlaySFX(const std::string& sfxName) {
    GlobalAudioPlayer::PlaySFXAtPosition(sfxName, transform()->position() + kp::Vec3(0, 1, 0));
}

void UnitAnimator::AddForce(float force) {
    StartSequence(Push(force));
}

kp::Sequence UnitAnimator::Push(float force) {
    // The facing's integer value serves as the sign of the push. It is read once, so a turn during
    // the push does not change its direction.
    const float d = static_cast<float>(static_cast<int>(currentDirection));
    kp::GameObject* parent = ParentObject();
    kp::Ref<kp::Rigidbody> body = parent ? parent->GetComponent<kp::Rigidbody>() : nullptr;
    float t = 0;
    const float rate = 8;
    // With a 0.02 s physics step `t` grows by 0.16 a pass: 0, 0.16 and so on to 0.96 make seven
    // passes, and 1.12 ends the loop. The test comes last, so at least one pass is attempted
    // whatever the step size.
    do {
        co_await kp::NextPhysicsStep();
        // Tested after the wait, because the body may have been destroyed in the meantime.
        if (!body) co_return;
        const float vy = body->velocity().y;
        const float s = std::clamp(MathUtilities::Sinerp(0, 1, t), 0.0f, 1.0f);
        // The speed blends from `force` at s = 0 to `vy` at s = 1: with force 4, vy 0 and s 0.5 it
        // is 2, then signed by the facing. The y and z speeds are overwritten with 0 on each pass.
        body->SetVelocity({d * (force + (vy - force) * s), 0, 0});
        t += kp::Time::fixedDeltaTime() * rate;
        co_await kp::NextFrame();
    } while (t < 1);
}

kp::Sequence UnitAnimator::Flicker(float delayBeforeStart) {
    co_await kp::Seconds(delayBeforeStart);
    // The unit is the model's parent. Its own root is the wrong object to remove: enemies that a
    // wave spawns live under the wave system, and the first death would take the waves with it.
    kp::GameObject* parent = ParentObject();
    // A model without a parent removes itself instead. The reference is taken after the delay, so
    // it reflects the parent at that moment.
    kp::Ref<kp::GameObject> root = parent ? parent : gameObject();
    std::vector<kp::Ref<kp::Renderer>> renderers;
    for (kp::Renderer* r : gameObject()->GetComponentsInChildren<kp::Renderer>(true))
        renderers.emplace_back(r);
    // With nothing to blink, the two seconds would only delay the removal.
    if (renderers.empty()) {
        kp::Destroy(root.get());
        co_return;
    }
    float t = 0;
    while (t < 1) {
        // The blink rate climbs from 15 to 35 radians per second over the 2 s.
        const float f = std::clamp(MathUtilities::Coserp(0, 1, t), 0.0f, 1.0f);
        const float w = std::sin(kp::Time::time() * (f * 20 + 15));
        // The model shows during the positive half of the sine wave. Each reference is tested
        // every frame, since a renderer can disappear during the blink.
        for (auto& r : renderers)
            if (r) r->SetEnabled(w > 0);
        // Half of the frame time is added, so `t` needs 2 s to reach 1: at 60 frames per second,
        // about 120 frames of 1/120 each.
        t += kp::Time::deltaTime() * 0.5f;
        co_await kp::NextFrame();
    }
    // The last sine value may have left the model visible; hiding it here keeps it from showing
    // again before the removal.
    for (auto& r : renderers)
        if (r) r->SetEnabled(false);
    kp::Destroy(root.get());
}

void UnitAnimator::CamShake(float intensity) {
    kp::GameObject* camera = kp::FindWithTag("MainCamera");
    // The type needs its namespace here, because inside this class the plain name CamShake means
    // the method.
    if (auto* shake = camera ? camera->GetComponent<KEZO::CamShake>() : nullptr) shake->Shake(intensity);
}

void UnitAnimator::SpawnProjectile(const std::string& name) {
    kp::GameObject* source = kp::Resources::LoadTemplate(name);
    if (!source) return;  // the loader has logged the missing template
    // The copy is made before the fighter is looked up, so a unit without PlayerCombat still
    // creates a projectile, which keeps its template's direction, damage and position.
    kp::GameObject* projectile = kp::Instantiate(source);
    kp::GameObject* parent = ParentObject();
    PlayerCombat* combat = parent ? parent->GetComponent<PlayerCombat>() : nullptr;
    if (!combat || !projectile) return;
    if (auto* flight = projectile->GetComponent<Projectile>()) {
        // The direction comes from the combat component and not from this class's own
        // `currentDirection`, which is only a copy. Without a weapon in hand the projectile's
        // damage is left as it is.
        flight->direction = combat->currentDirection;
        if (combat->currentWeapon) flight->SetDamage(combat->currentWeapon->damageObject);
    }
    if (!combat->weaponBone) return;
    // A spawn marker below the hand bone, such as one on a held weapon, takes precedence over the
    // bone's own position.
    auto* spawnPos = combat->weaponBone->gameObject()->GetComponentInChildren<ProjectileSpawnPos>();
    projectile->transform()->SetPosition(spawnPos ? spawnPos->transform()->position()
                                                  : combat->weaponBone->position());
}

}  // namespace KEZO
