#pragma once
// One level button: an open level shows its number and, when tapped, becomes the current level,
// fades the screen out and loads the level's map half a second later; a locked one shows a lock
// and ignores taps.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace KEZO {

class UILevelbutton : public kp::Component {
    KEZO_COMPONENT(UILevelbutton)
  public:
    int level = 1;  // 1-based
    bool isEnable = false;
    kp::Ref<kp::Text> txtLevel;  // the number, empty when locked
    kp::Ref<kp::GameObject> objLock;

    // Shows the button locked (lock, no number, taps ignored) or open (its number).
    void SetLocked(bool locked);
    // The button's tap.
    void btnLevel_Click();

  private:
    kp::Sequence LoadLevel();
};

}  // namespace KEZO
