#pragma once
// A HUD health bar: the player's bar follows the fighter's health (also in a revive's grace, when
// the fighter is untagged); the enemy bar shows the health of the enemy hit last, stays hidden
// until an enemy has been hit, and hides 2 s after that enemy is killed.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace KEZO {

class HealthBar : public kp::Component {
    KEZO_COMPONENT(HealthBar)
  public:
    kp::Ref<kp::Text> nameField;
    kp::Ref<kp::Slider> HpSlider;  // 0..1
    bool isPlayer = false;         // the player's bar; otherwise the enemy bar

    // A unit's health changed to `percentage` (0..1) of its maximum.
    void UpdateHealth(float percentage, kp::GameObject* unit);
    // Hides the enemy bar and clears the name.
    void HideOnDestroy();

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
};

}  // namespace KEZO
