#pragma once
// The combo counter by the fighter's panel: "3 HITS" while the fighter's hits chain, each within
// `comboWindow` seconds of game time after the one before. The count starts over when the window
// runs out or the fighter is hurt; the chain's length is reported to the level's results (the
// best combo of the level, kept in the store). A chain shows from `minShown` hits, pops on each
// hit and fades out when it ends. Its panel is active only while it shows, so that a hidden
// counter is no part of the HUD that the framing keeps the fight clear of.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace KEZO {

class ComboCounter : public kp::Component {
    KEZO_COMPONENT(ComboCounter)
  public:
    kp::Ref<kp::GameObject> panel;      // active while the counter shows
    kp::Ref<kp::Text> txtCount;         // the number
    kp::Ref<kp::Text> txtLabel;         // "HITS"
    kp::Ref<kp::CanvasGroup> group;     // fades the counter in and out
    kp::Ref<kp::RectTransform> popper;  // scaled by the pop of each hit
    float comboWindow = 1.2f;           // seconds of game time between two hits of one chain
    int minShown = 2;                   // hits before the counter shows
    float popScale = 1.4f;              // size at a hit, easing back to 1
    float popTime = 0.15f;              // seconds (unscaled) of that easing
    float fadeTime = 0.35f;             // seconds (unscaled) of the fade-out after a chain

    // Hits in the running chain (0: none).
    int count() const { return count_; }
    // A hit of the fighter landed now.
    void RegisterHit();
    // The chain ends here (the window ran out or the fighter was hurt).
    void EndCombo();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void OnUnitHit(kp::GameObject* unit, kp::GameObject* inflictor);
    void OnHealthChange(float fraction, kp::GameObject* unit);
    void Show(float alpha, float scale);

    int count_ = 0;
    float lastHitTime_ = 0;
    float popLeft_ = 0;        // unscaled seconds of the running pop
    float fadeLeft_ = 0;       // unscaled seconds of the running fade-out
    float playerHealth_ = -1;  // the fighter's last health fraction (-1: not seen yet)
    float shownAlpha_ = -1;    // what Show wrote last
    float shownScale_ = -1;
};

}  // namespace KEZO
