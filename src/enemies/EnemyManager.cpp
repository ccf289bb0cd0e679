#include "enemies/EnemyManager.h"

#include <algorithm>

#include "enemies/EnemyAI.h"
#include "enemies/EnemyWaveSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {

EnemyAI* MindOf(const kp::Ref<kp::GameObject>& enemy) {
    return enemy ? enemy->GetComponent<EnemyAI>() : nullptr;
}

}  // namespace

void EnemyManager::getActiveEnemies() {
    ++version_;
    activeEnemies.clear();
    for (const kp::Ref<kp::GameObject>& enemy : enemyList)
        if (enemy && enemy->activeInHierarchy()) activeEnemies.push_back(enemy);
}

void EnemyManager::SetEnemyTactics() {
    getActiveEnemies();
    const int engaged = MaxEnemyAttacking();
    for (size_t i = 0; i < activeEnemies.size(); ++i)
        if (EnemyAI* mind = MindOf(activeEnemies[i]))
            mind->SetEnemyTactic(static_cast<int>(i) < engaged ? ENEMYTACTIC::ENGAGE
                                                               : ENEMYTACTIC::KEEPMEDIUMDISTANCE);
}

int EnemyManager::MaxEnemyAttacking() {
    const EnemyWaveSystem* waves = EnemyWaveSystem::instance.get();
    if (!waves) waves = kp::FindObjectOfType<EnemyWaveSystem>();
    return waves ? waves->MaxAttackers : 3;
}

void EnemyManager::setAgressive(kp::GameObject* enemy) {
    if (EnemyAI* mind = enemy ? enemy->GetComponent<EnemyAI>() : nullptr)
        mind->SetEnemyTactic(ENEMYTACTIC::ENGAGE);
    for (const kp::Ref<kp::GameObject>& other : activeEnemies) {
        if (!other || other.get() == enemy) continue;
        if (EnemyAI* mind = MindOf(other)) mind->SetEnemyTactic(ENEMYTACTIC::KEEPMEDIUMDISTANCE);
        break;
    }
}

void EnemyManager::ForceEnemyTactic(ENEMYTACTIC tactic) {
    getActiveEnemies();
    for (const kp::Ref<kp::GameObject>& enemy : activeEnemies)
        if (EnemyAI* mind = MindOf(enemy)) mind->SetEnemyTactic(tactic);
}

void EnemyManager::DisableAllEnemyAIs() {
    getActiveEnemies();
    for (const kp::Ref<kp::GameObject>& enemy : activeEnemies)
        if (EnemyAI* mind = MindOf(enemy)) mind->enableAI = false;
}

void EnemyManager::EnableAllEnemyAIs() {
    getActiveEnemies();
    for (const kp::Ref<kp::GameObject>& enemy : activeEnemies)
        if (EnemyAI* mind = MindOf(enemy)) mind->enableAI = true;
}

void EnemyManager::PlayerHasDied() {
    DisableAllEnemyAIs();
    enemyList.clear();
}

void EnemyManager::RemoveEnemyFromList(kp::GameObject* enemy) {
    std::erase_if(enemyList, [enemy](const kp::Ref<kp::GameObject>& e) { return e.get() == enemy; });
    SetEnemyTactics();
}

const std::vector<CrowdMember>& EnemyManager::Crowd() {
    static std::vector<CrowdMember> crowd;
    static int64_t frame = -1;
    static int64_t version = -1;
    static size_t listed = 0;
    const int64_t now = kp::Time::frameCount();
    if (frame == now && version == version_ && listed == activeEnemies.size()) return crowd;
    frame = now;
    version = version_;
    listed = activeEnemies.size();
    crowd.clear();
    for (const kp::Ref<kp::GameObject>& enemy : activeEnemies) {
        EnemyAI* unit = MindOf(enemy);
        if (!unit || unit->isDead || unit->enemyState == UNITSTATE::PK_BePICKUP) continue;
        crowd.push_back({unit, unit->transform()->position(), unit->CapsuleRadius()});
    }
    return crowd;
}

void EnemyManager::CountAttackSides(const EnemyActions* self, int& plusSide, int& minusSide) {
    plusSide = minusSide = 0;
    for (const CrowdMember& m : Crowd()) {
        const EnemyActions* other = m.unit;
        if (other == self || other->enemyTactic != ENEMYTACTIC::ENGAGE) continue;
        if (other->attackSide > 0) ++plusSide;
        if (other->attackSide < 0) ++minusSide;
    }
}

}  // namespace KEZO
