#pragma once
// The boss's own health bar on the HUD: it stays on the boss, whoever else is hit, and shows the
// boss's name. It takes the first boss the wave system spawns; `hideDelay` seconds after that boss
// falls it moves on to the next living boss, or hides. Its panel is active only while it shows.
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace KEZO {

class BossHealthBar : public kp::Component {
    KEZO_COMPONENT(BossHealthBar)
  public:
    kp::Ref<kp::GameObject> panel;   // active while the bar shows
    kp::Ref<kp::Slider> HpSlider;    // 0..1
    kp::Ref<kp::Text> nameField;     // the boss's name
    kp::Ref<kp::CanvasGroup> group;  // shows or hides the bar
    float hideDelay = 2.0f;          // seconds (game time) the emptied bar stays

    // The boss the bar shows, or null.
    kp::GameObject* boss() const { return boss_.get(); }
    // True when a boss bar of the scene is on `unit` (the enemy bar then leaves it to that bar).
    static bool IsShowing(const kp::GameObject* unit);
    // A boss entered: the bar takes it unless it already shows a living one.
    void OnBossSpawned(kp::GameObject* boss);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    // The boss's health fraction, 0 once it is gone.
    float BossHealth() const;
    void Take(kp::GameObject* boss);

    std::vector<kp::Ref<kp::GameObject>> waiting_;  // later bosses, in spawn order
    kp::Ref<kp::GameObject> boss_;
    bool tracking_ = false;  // a boss was taken (it may be gone now)
    float downSince_ = -1;   // game time the boss fell (-1: standing)
};

}  // namespace KEZO
