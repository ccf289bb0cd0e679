#pragma once
// The game-over screen: a pulsing prompt, and any tap, Return or a punch or kick restarts the
// level (once per showing of the screen).
#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Text.h"
#include "ui/ColorGradient.h"
#include "ui/UIFader.h"

namespace KEZO {

class GameOverScrn : public kp::Component {
    KEZO_COMPONENT(GameOverScrn)
  public:
    kp::Ref<kp::Text> text;         // the prompt
    ColorGradient ColorTransition;  // the prompt runs start -> end -> start
    float speed = 3.5f;             // pulse speed
    kp::Ref<UIFader> fader;
    bool restartInProgress = false;

    // Combat input of the input hub: a punch or a kick restarts.
    void OnCombatInput(INPUTACTION action);
    // Button sound, a flicker of the prompt's button, a fade to black, and after 1 s the level
    // again; further calls do nothing.
    void RestartLevel();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    kp::Sequence ReloadAfter(float seconds);
};

}  // namespace KEZO
