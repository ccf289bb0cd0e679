/*
 * Follows one boss at a time and queues those that spawn while it lives. Spawn events lead to Take
 * or to the queue; Update then reads the health each frame, times the emptied bar, and moves on or
 * hides. `tracking_` stays set after the boss object is gone, so that the delay can still run out.
 */
#include "ui/BossHealthBar.h"

#include <algorithm>

#include "enemies/EnemyWaveSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "player/HealthSystem.h"
#include "ui/BossIntro.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(BossHealthBar) {
    t.Field("panel", &BossHealthBar::panel);
    t.Field("HpSlider", &BossHealthBar::HpSlider);
    t.Field("nameField", &BossHealthBar::nameField);
    t.Field("group", &BossHealthBar::group);
    t.Field("hideDelay", &BossHealthBar::hideDelay);
}

void BossHealthBar::OnEnable() {
    EnemyWaveSystem::OnBossSpawned.Add(this, &BossHealthBar::OnBossSpawned);
    // Shown again in a new level: the last level's boss is gone with its scene.
    if (!boss_) {
        tracking_ = false;
        waiting_.clear();
    }
    // A bar enabled again while its boss still exists stays as it was.
    if (!tracking_) {
        if (group) group->alpha = 0;
        if (panel) panel->SetActive(false);
    }
}

void BossHealthBar::OnDisable() {
    EnemyWaveSystem::OnBossSpawned.Remove(this, &BossHealthBar::OnBossSpawned);
}

void BossHealthBar::OnBossSpawned(kp::GameObject* boss) {
    if (!boss) return;
    // During a fallen boss's delay the health is 0, so a newcomer takes the bar at once.
    if (tracking_ && BossHealth() > 0) {
        waiting_.emplace_back(boss);
        return;
    }
    Take(boss);
}

bool BossHealthBar::IsShowing(const kp::GameObject* unit) {
    if (!unit) return false;
    for (const BossHealthBar* bar : kp::FindObjectsOfType<BossHealthBar>())
        if (bar->boss() == unit) return true;
    return false;
}

void BossHealthBar::Take(kp::GameObject* boss) {
    boss_ = boss;
    tracking_ = true;
    // Without this reset the next boss would inherit the old time of falling and lose its own
    // delay.
    downSince_ = -1;
    if (panel) panel->SetActive(true);
    if (group) group->alpha = 1;
}

float BossHealthBar::BossHealth() const {
    const HealthSystem* health = boss_ ? boss_->GetComponent<HealthSystem>() : nullptr;
    // A missing boss or health component reads as fallen, and the test on MaxHp also prevents a
    // division by zero.
    if (!health || health->MaxHp <= 0) return 0;
    return std::clamp(static_cast<float>(health->CurrentHp) / static_cast<float>(health->MaxHp), 0.0f, 1.0f);
}

void BossHealthBar::Update() {
    if (!tracking_) return;
    const float health = BossHealth();
    if (HpSlider) HpSlider->SetValue(health);
    if (nameField && boss_) nameField->text = BossIntro::BossName(boss_.get());
    if (health > 0) return;
    const float now = kp::Time::time();
    // Set only on the first empty frame: a fall at 10 s with a delay of 2 keeps the bar until 12
    // s.
    if (downSince_ < 0) downSince_ = now;
    if (now - downSince_ < hideDelay) return;
    // On to the next boss still standing, or away.
    std::erase_if(waiting_, [](const kp::Ref<kp::GameObject>& b) { return !b; });
    if (!waiting_.empty()) {
        // The pointer is read before the erase, which destroys the reference holding it.
        kp::GameObject* next = waiting_.front().get();
        waiting_.erase(waiting_.begin());
        Take(next);
        return;
    }
    tracking_ = false;
    boss_ = nullptr;
    if (group) group->alpha = 0;
    if (panel) panel->SetActive(false);
}

}  // namespace KEZO
