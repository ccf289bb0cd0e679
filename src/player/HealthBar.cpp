#include "player/HealthBar.h"

#include "enemies/EnemyActions.h"
#include "platform/core/GameObject.h"
#include "player/HealthSystem.h"
#include "ui/BossHealthBar.h"
#include "world/FindPlayers.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(HealthBar) {
    t.Field("nameField", &HealthBar::nameField);
    t.Field("HpSlider", &HealthBar::HpSlider);
    t.Field("isPlayer", &HealthBar::isPlayer);
    t.Method("HideOnDestroy", &HealthBar::HideOnDestroy);
}

void HealthBar::OnEnable() {
    HealthSystem::OnHealthChange.Add(this, &HealthBar::UpdateHealth);
}

void HealthBar::OnDisable() {
    HealthSystem::OnHealthChange.Remove(this, &HealthBar::UpdateHealth);
}

void HealthBar::Start() {
    if (HpSlider) HpSlider->gameObject()->SetActive(isPlayer);
}

void HealthBar::UpdateHealth(float percentage, kp::GameObject* unit) {
    if (!unit || !HpSlider) return;
    if (isPlayer) {
        if (IsPlayer(unit)) HpSlider->SetValue(percentage);
        return;
    }
    if (!unit->CompareTag("Enemy")) return;
    // Every enemy announces its full health as it enters (at level start, with each wave): the
    // bar is for the enemies being fought, so an untouched one never takes it over.
    if (percentage >= 1) return;
    // A boss has its own bar; the enemy bar would only show the same boss twice.
    if (BossHealthBar::IsShowing(unit)) {
        CancelInvoke();
        HideOnDestroy();
        return;
    }
    HpSlider->gameObject()->SetActive(true);
    HpSlider->SetValue(percentage);
    if (nameField)
        if (const EnemyActions* enemy = unit->GetComponent<EnemyActions>())
            nameField->text = enemy->enemyName;
    if (percentage == 0) Invoke("HideOnDestroy", 2.0f);
}

void HealthBar::HideOnDestroy() {
    if (HpSlider) HpSlider->gameObject()->SetActive(false);
    if (nameField) nameField->text = "";
}

}  // namespace KEZO
