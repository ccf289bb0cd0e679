#pragma once
// Items of a scene that open for good once the player watches a rewarded advertisement. Each
// locked item carries a lock button over it; a tap asks for confirmation with a countdown that
// accepts by itself when it runs out. Unlocks are stored per scene name and item index.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/ActionList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace KEZO {

// One lockable item.
struct Ix_Lock {
    kezo::platform::Ref<kezo::platform::GameObject> btnMain;  // the item's own button
    kezo::platform::Ref<kezo::platform::Button> btnLock;      // laid over it while locked
    kezo::platform::ActionList EventLock;                     // run when the item shows locked
    kezo::platform::ActionList EventUnlock;                   // run when it shows unlocked

    static void Reflect(kezo::platform::RecordBuilder<Ix_Lock>& r);
};

class ViewAds_To_Unlock : public kezo::platform::Component {
    KEZO_COMPONENT(ViewAds_To_Unlock)
  public:
    kezo::platform::Ref<kezo::platform::GameObject> BangYesNo;     // confirmation dialog
    kezo::platform::Ref<kezo::platform::GameObject> BangCantLoad;  // "no advertisement" notice
    kezo::platform::Ref<kezo::platform::Button> btnYes;
    kezo::platform::Ref<kezo::platform::Button> btnNo;
    kezo::platform::Ref<kezo::platform::Text> txtCount;
    int countMax = 10;  // countdown length, seconds
    int countCurrent = 0;
    std::string strNameUnlock;  // "unlock_" + the scene name; the key of item i adds i
    std::vector<Ix_Lock> Ix_Locks;

    // Opens the confirmation for item `index` (what a tap on its lock button does).
    void ShowOffer(int index);
    // Accepts for item `index`: a rewarded advertisement, or the "no advertisement" notice.
    void fncYes(int index);
    // Declines: the countdown stops, the dialog closes and the count starts over.
    void fncNo();

    void Start() override;

  private:
    void ShowCount();
    void Unlock(int index);
    kezo::platform::Sequence Countdown(int index);
    kezo::platform::SequenceId countdown_;
};

}  // namespace KEZO
