#pragma once
// The level's revive offer: after the fighter's death a panel with a ten-second countdown offers
// one revive per level for a rewarded advertisement; declining, letting the countdown run out or
// having no revive left restarts the level after an interstitial.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Text.h"

namespace KEZO {

class Revive_Manager : public kezo::platform::Component {
    KEZO_COMPONENT(Revive_Manager)
  public:
    // The level's revive controller; set at creation.
    static inline kezo::platform::Ref<Revive_Manager> instance;

    std::string PlayerName;  // fighter template name: the player object's name without "(Clone)"
    kezo::platform::Ref<kezo::platform::GameObject> PlayerObj;
    kezo::platform::Vec3 revivePos{0, 0, 0};                           // last grounded position + (0, 1, 0)
    kezo::platform::Ref<kezo::platform::GameObject> myCanvas;          // the revive overlay
    kezo::platform::Ref<kezo::platform::GameObject> panel_revive;      // the offer with its countdown
    kezo::platform::Ref<kezo::platform::GameObject> panel_select_pos;  // hidden while the offer shows
    int Revive_Times = 1;                                              // revives left in this level
    kezo::platform::Ref<kezo::platform::Text> txtCount;
    int CountMax = 10;
    int Count = 0;

    // The fighter died with a rewarded advertisement ready: shows the offer and starts its
    // countdown, or restarts at once when no revive is left.
    void GameOver();
    // Declines the offer: overlay hidden, an interstitial, then the level's game-over screen.
    void btnNo_Revive();

    void Awake() override;
    void Start() override;

  private:
    kezo::platform::Sequence Countdown();
    kezo::platform::SequenceId countdown_;
};

}  // namespace KEZO
