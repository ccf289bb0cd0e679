// The fighter's side of pick-up-and-throw: the lift test at the lift clip's moment and the throw
// at the throw clip's moment. The lifted enemy attaches itself to the hand when its Hit sees the
// fighter in PK_PICKUP; the carried enemy is the first object with a rigid body under weaponBone.
#include <algorithm>
#include <set>
#include <vector>

#include "data/CombatGeometry.h"
#include "data/IDamagable.h"
#include "enemies/EnemyActions.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "player/PlayerCombat.h"
#include "player/UnitAnimator.h"
#include "ui/UIManager.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {

bool Pickable(const kp::GameObject* g) {
    if (g->layer() != EnemyLayerIndex || !FindDamagable(g)) return false;
    const EnemyActions* enemy = g->GetComponent<EnemyActions>();
    if (!enemy) return false;
    const auto& states = enemy->PickableState;
    return std::find(states.begin(), states.end(), enemy->enemyState) != states.end();
}

}  // namespace

void PlayerCombat::Check4PickUp() {
    // Again, so that the enemy recognises the lift.
    SetState(UNITSTATE::PK_PICKUP);

    if (weaponBone && weaponBone->childCount() > 0) {
        currentWeapon.reset();
        for (kp::Transform* child : std::vector<kp::Transform*>(weaponBone->children()))
            if (!child->gameObject()->GetComponent<kp::Rigidbody>()) kp::Destroy(child->gameObject());
    }

    DamageObject& lift = lastAttack ? *lastAttack : PK_Picking;
    std::set<const kp::GameObject*> visited;
    for (kp::Collider* c :
         QueryHitBox(transform()->position(), currentDirection, lift, hitZRange, HitLayerMask)) {
        kp::GameObject* g = c->gameObject();
        if (!visited.insert(g).second || !Pickable(g)) continue;
        FindDamagable(g)->Hit(lift);
        kp::Log::Info("Check4Pickup damagableObject :" + std::to_string(g->layer()));
        if (animator) animator->SetAnimatorTrigger("PK_Pickup_Success");
        SetState(UNITSTATE::PK_PICKED_IDLE);
        if (UIManager::instance) UIManager::instance->btnPickUp_Show(2);
        return;
    }
    kp::Log::Info("PK_Pickup_Fail");
    if (animator) animator->SetAnimatorTrigger("PK_Pickup_Fail");
    SetState(UNITSTATE::IDLE);
}

void PlayerCombat::Check4Throw() {
    kp::GameObject* enemy = CarriedEnemy();
    if (!enemy) return;
    kp::Log::Info("PlayerCombat Check4Throw");
    SetState(UNITSTATE::IDLE);
    if (EnemyActions* body = enemy->GetComponent<EnemyActions>()) {
        // The cry runs here, so a hit on the thrown enemy does not cut it short.
        StartSequence(body->SoundAhh());
        body->Throw_Me_Push(20);
    }
    Release_Enemy_Throw(20);
    if (UIManager::instance) UIManager::instance->btnPickUp_Show(0);
}

}  // namespace KEZO
