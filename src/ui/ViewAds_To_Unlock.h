#pragma once
// Items of a scene that open for good once the player watches a rewarded advertisement. Each
// locked item carries a lock button over it; a tap asks for confirmation with a countdown that
// accepts by itself when it runs out. Unlocks are stored per scene name and item index.
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/ActionList.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace KEZO {

// One lockable item.
struct Ix_Lock {
    kp::Ref<kp::GameObject> btnMain;  // the item's own button
    kp::Ref<kp::Button> btnLock;      // laid over it while locked
    kp::ActionList EventLock;         // run when the item shows locked
    kp::ActionList EventUnlock;       // run when it shows unlocked

    static void Reflect(kp::RecordBuilder<Ix_Lock>& r);
};

class ViewAds_To_Unlock : public kp::Component {
    KEZO_COMPONENT(ViewAds_To_Unlock)
  public:
    kp::Ref<kp::GameObject> BangYesNo;     // confirmation dialog
    kp::Ref<kp::GameObject> BangCantLoad;  // "no advertisement" notice
    kp::Ref<kp::Button> btnYes;
    kp::Ref<kp::Button> btnNo;
    kp::Ref<kp::Text> txtCount;
    int countMax = 10;  // countdown length, seconds
    int countCurrent = 0;
    std::string strNameUnlock;  // "unlock_" + the scene name; the key of item i adds i
    std::vector<Ix_Lock> Ix_Locks;

    // Opens the confirmation for item `index` (what a tap on its lock button does).
    void ShowOffer(int index);
    // Accepts for item `index`: stops the countdown, then a rewarded advertisement, or the "no
    // advertisement" notice.
    void fncYes(int index);
    // Declines: the countdown stops, the dialog closes and the count starts over.
    void fncNo();

    void Start() override;

  private:
    void ShowCount();
    void Unlock(int index);
    kp::Sequence Countdown(int index);
    kp::SequenceId countdown_;
};

}  // namespace KEZO
