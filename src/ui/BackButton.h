#pragma once
// The phone's back button (Escape on the desktop), on the run-wide screen canvas. It does what
// players expect of it, the first that applies:
//   1. an open dialog closes: the revive offer is declined, an advertisement lock's confirmation
//      or "no advertisement" notice, the settings panel and the roster's unlock dialogs go away;
//   2. an open pause panel resumes the game;
//   3. in a level being played (the HUD up, neither won nor lost) the pause panel opens;
//   4. in the menu, a sub-screen goes back to the screen it was opened from (level selection to
//      the fighter roster).
// Otherwise (the roster itself, the game-over and level-complete screens) it does nothing.
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class BackButton : public kp::Component {
    KEZO_COMPONENT(BackButton)
  public:
    // A menu screen and the screen the back button returns to from it.
    struct Return {
        std::string from, to;
        static void Reflect(kp::RecordBuilder<Return>& r);
    };
    std::vector<Return> returns{{"LevelSelection", "CharacterSelection"}};

    // What one press of the back button does (also for authored controls).
    void Back();

    void Update() override;
};

}  // namespace KEZO
