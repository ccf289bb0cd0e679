/*
 * Keeps the enemies in static lists and serves two kinds of request. The tactic and on/off calls,
 * apart from setAgressive, first rebuild activeEnemies from enemyList and then act on the entries
 * that have an EnemyAI. The steering queries read a derived snapshot instead: TakeCrowd turns
 * minds_ into a list sorted by x, with attack side counts and the widest radius. Since only
 * getActiveEnemies fills minds_, an enemy added to enemyList reaches neither path before the next
 * rebuild.
 */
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
    // The new version makes the next TakeCrowd drop its snapshot, even within the same frame.
    ++version_;
    activeEnemies.clear();
    minds_.clear();
    for (const kp::Ref<kp::GameObject>& enemy : enemyList) {
        if (!enemy || !enemy->activeInHierarchy()) continue;
        activeEnemies.push_back(enemy);
        if (EnemyAI* mind = MindOf(enemy)) minds_.push_back({mind, mind->CapsuleRadius()});
    }
}

void EnemyManager::SetEnemyTactics() {
    getActiveEnemies();
    // Slots go by list position: with 3 attackers and 5 entries, 0 to 2 engage while 3 and 4 keep
    // their distance.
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
        // Stops at the first entry other than `enemy`, so at most one enemy steps back per call.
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
    // Must come before the clear: it rebuilds the active list from enemyList, and an emptied one
    // would leave no mind to switch off.
    DisableAllEnemyAIs();
    enemyList.clear();
}

void EnemyManager::RemoveEnemyFromList(kp::GameObject* enemy) {
    std::erase_if(enemyList, [enemy](const kp::Ref<kp::GameObject>& e) { return e.get() == enemy; });
    SetEnemyTactics();
}

void EnemyManager::TakeCrowd() {
    const int64_t now = kp::Time::frameCount();
    if (crowdFrame_ == now && crowdVersion_ == version_ && crowdListed_ == activeEnemies.size()) return;
    crowdFrame_ = now;
    crowdVersion_ = version_;
    crowdListed_ = activeEnemies.size();
    crowd_.clear();
    sideCounts_[0] = sideCounts_[1] = 0;
    widest_ = 0;
    for (const Mind& mind : minds_) {
        EnemyActions* unit = mind.unit.get();
        if (!unit || unit->isDead || unit->enemyState == UNITSTATE::PK_BePICKUP) continue;
        crowd_.push_back({unit, unit->transform()->position(), mind.radius});
        widest_ = std::max(widest_, mind.radius);
        if (unit->enemyTactic == ENEMYTACTIC::ENGAGE && unit->attackSide != 0)
            ++sideCounts_[unit->attackSide > 0 ? 1 : 0];
    }
    // CrowdNear's binary searches need ascending x.
    std::sort(crowd_.begin(), crowd_.end(),
              [](const CrowdMember& a, const CrowdMember& b) { return a.position.x < b.position.x; });
}

std::span<const CrowdMember> EnemyManager::CrowdNear(float x, float reach) {
    TakeCrowd();
    // Both ends count: for x 5 and reach 2, members at 3 and at 7 are included. The returned span
    // points into crowd_, so it must not be kept beyond the next snapshot.
    const auto first = std::lower_bound(crowd_.begin(), crowd_.end(), x - reach,
                                        [](const CrowdMember& m, float v) { return m.position.x < v; });
    const auto last = std::upper_bound(first, crowd_.end(), x + reach,
                                       [](float v, const CrowdMember& m) { return v < m.position.x; });
    // A pointer and a count: the web build's standard library has no span from two iterators.
    return {crowd_.data() + (first - crowd_.begin()), static_cast<size_t>(last - first)};
}

float EnemyManager::CrowdWidestRadius() {
    TakeCrowd();
    return widest_;
}

void EnemyManager::CountAttackSides(const EnemyActions* self, int& plusSide, int& minusSide) {
    TakeCrowd();
    // The counts hold every engaged member of the crowd, `self` among them; tactics handed out
    // later in the frame count from the next one.
    plusSide = sideCounts_[1] - (self->attackSide > 0 ? 1 : 0);
    minusSide = sideCounts_[0] - (self->attackSide < 0 ? 1 : 0);
    // `self` may have engaged after the snapshot and so be missing from the counts; the floor
    // keeps the subtraction from going negative. With 2 on plus and 1 on minus, a `self` on plus
    // gets 1 and 1.
    plusSide = std::max(plusSide, 0);
    minusSide = std::max(minusSide, 0);
}

void EnemyManager::AttackSideChanged(int before, int after) {
    TakeCrowd();
    // A move from -1 to 1 lowers entry 0 and raises entry 1, so later callers in the frame see it
    // without a new snapshot.
    if (before != 0) sideCounts_[before > 0 ? 1 : 0] = std::max(sideCounts_[before > 0 ? 1 : 0] - 1, 0);
    if (after != 0) ++sideCounts_[after > 0 ? 1 : 0];
}

}  // namespace KEZO
