#pragma once
// The roster screen: keyboard or joypad stepping through the roster buttons, and the continue
// button (or Return) that leads on to level selection.
#include <string>
#include <vector>

#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace KEZO {

class UICharSelectionPortrait;

class CharSelection : public kp::Component {
    KEZO_COMPONENT(CharSelection)
  public:
    kp::Ref<kp::GameObject> ContinueButton;  // hidden until a fighter is picked
    std::string ContinueButtonSFXOnClick;
    bool rightButtonDown = false;  // edge flags of the horizontal input
    bool leftButtonDown = false;
    std::vector<kp::Ref<UICharSelectionPortrait>> portraits;  // below this screen, in order

    // Records the fighter template chosen for the levels and shows the continue button.
    void SelectPlayer(kp::GameObject* playerTemplate);
    // Button sound, then the "LevelSelection" screen alone.
    void OnContinueButtonClick();
    // Movement input: one step left or right per push of the stick away from the centre.
    void InputEvent(kp::Vec2 dir);
    // Picks the nearest open roster button before / after the selected one, stepping over
    // locked fighters; with none that way (no wrap-around) the selection stays.
    void OnLeftButtonDown();
    void OnRightButtonDown();
    // Combat input is not used on this screen.
    void CombatInputEvent(INPUTACTION action) { (void)action; }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

  private:
    void Step(int delta);
};

}  // namespace KEZO
