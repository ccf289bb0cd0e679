#pragma once
// The stars of one level button (the best the store keeps for its level) and the mark of the
// next level to play: the furthest level reached, while it has no stars yet. Sits beside the
// button's UILevelbutton and reads its level once the selection screen has built it.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace KEZO {

class UILevelbutton;

class UILevelStars : public kp::Component {
    KEZO_COMPONENT(UILevelStars)
  public:
    kp::Ref<UILevelbutton> button;       // the level (this object's when empty)
    kp::Ref<kp::Text> txtStars;          // "★★☆"; empty for a level not cleared or locked
    kp::Ref<kp::GameObject> objNext;     // the next-level mark
    kp::Ref<kp::CanvasGroup> nextGroup;  // pulses the mark
    float pulseSpeed = 1.2f;             // pulses per second
    float numberLift = 10.0f;            // canvas units the number moves up above its stars

    // The level to mark as next: `levelReach` (at most `levelTotal`) unless it has stars already;
    // 0 for none.
    static int NextLevel(int levelReach, int levelTotal);
    // "★★☆" for 2 of 3 stars; "" for 0.
    static std::string StarText(int stars);
    // Shows the stars and the mark for the button's level now.
    void Refresh();

    void Start() override;
    void Update() override;
};

}  // namespace KEZO
