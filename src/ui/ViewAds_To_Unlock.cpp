/*
 * Restores each item's stored state when the scene starts and turns a tap on a locked item into an
 * offer. ShowOffer opens the dialog and starts the countdown; the yes button and the end of the
 * countdown both lead to fncYes, which requests an advertisement whose callback runs Unlock.
 * Unlock stores the result under the key Start reads, so both must build it alike. The items share
 * one dialog, one count and one countdown.
 */
#include "ui/ViewAds_To_Unlock.h"

#include "ads/Advertisements.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/store/PersistentStore.h"
#include "ui/Show.h"

namespace KEZO {

namespace kp = kezo::platform;

void Ix_Lock::Reflect(kp::RecordBuilder<Ix_Lock>& r) {
    r.Field("btnMain", &Ix_Lock::btnMain)
        .Field("btnLock", &Ix_Lock::btnLock)
        .Field("EventLock", &Ix_Lock::EventLock)
        .Field("EventUnlock", &Ix_Lock::EventUnlock);
}

KEZO_REGISTER(ViewAds_To_Unlock) {
    t.Field("BangYesNo", &ViewAds_To_Unlock::BangYesNo);
    t.Field("BangCantLoad", &ViewAds_To_Unlock::BangCantLoad);
    t.Field("btnYes", &ViewAds_To_Unlock::btnYes);
    t.Field("btnNo", &ViewAds_To_Unlock::btnNo);
    t.Field("txtCount", &ViewAds_To_Unlock::txtCount);
    t.Field("countMax", &ViewAds_To_Unlock::countMax);
    t.Field("countCurrent", &ViewAds_To_Unlock::countCurrent);
    t.Field("strNameUnlock", &ViewAds_To_Unlock::strNameUnlock);
    t.Field("Ix_Locks", &ViewAds_To_Unlock::Ix_Locks);
    t.Method("ShowOffer", &ViewAds_To_Unlock::ShowOffer);
    t.Method("fncYes", &ViewAds_To_Unlock::fncYes);
    t.Method("fncNo", &ViewAds_To_Unlock::fncNo);
}

void ViewAds_To_Unlock::Start() {
    countCurrent = countMax;
    ShowCount();
    // Set before the loop, which builds its keys from it: item 2 of a scene called Map is stored
    // as unlock_Map2. Reordering Ix_Locks therefore hands stored unlocks to other items.
    strNameUnlock = "unlock_" + kp::SceneManager::GetActiveScene().name;
    for (size_t i = 0; i < Ix_Locks.size(); ++i) {
        Ix_Lock& item = Ix_Locks[i];
        if (kp::Prefs::GetInt(strNameUnlock + std::to_string(i), 0) == 1) {
            if (item.btnLock) item.btnLock->gameObject()->SetActive(false);
            item.EventUnlock.Invoke();
            continue;
        }
        if (item.btnLock) {
            item.btnLock->gameObject()->SetActive(true);
            item.btnLock->onClick.RemoveAllListeners();
            kp::Ref<ViewAds_To_Unlock> self(this);
            const int index = static_cast<int>(i);
            item.btnLock->onClick.AddListener([self, index] {
                if (self) self->ShowOffer(index);
            });
        }
        item.EventLock.Invoke();
    }
}

void ViewAds_To_Unlock::ShowCount() {
    if (txtCount) txtCount->text = std::to_string(countCurrent);
}

void ViewAds_To_Unlock::ShowOffer(int index) {
    Show(BangYesNo, true);
    countCurrent = countMax;
    // A countdown length of zero means no waiting: the offer counts as accepted at once.
    if (countMax == 0) {
        fncYes(index);
        return;
    }
    // A countdown left from an earlier offer would go on lowering the shared count and accept for
    // its own item.
    StopSequence(countdown_);
    countdown_ = StartSequence(Countdown(index));
    if (btnYes) {
        // The yes button serves every item, so the previous offer's listener has to go; after
        // offers for items 0 and 2, one press would otherwise accept both.
        btnYes->onClick.RemoveAllListeners();
        kp::Ref<ViewAds_To_Unlock> self(this);
        btnYes->onClick.AddListener([self, index] {
            if (self) self->fncYes(index);
        });
    }
}

// With countMax at 10 the label runs from 9 down to 0 in one-second steps, and the offer is
// accepted after ten seconds.
kp::Sequence ViewAds_To_Unlock::Countdown(int index) {
    while (true) {
        co_await kp::Seconds(1.0f);
        countCurrent -= 1;
        ShowCount();
        if (countCurrent <= 0) {
            fncYes(index);
            co_return;
        }
    }
}

void ViewAds_To_Unlock::fncYes(int index) {
    // The player (or the countdown) has answered: the countdown must not answer again at 0 with a
    // second advertisement.
    StopSequence(countdown_);
    if (!Advertisements::Instance().IsRewardVideoAvailable()) {
        Show(BangCantLoad, true);
        fncNo();
        return;
    }
    kp::Ref<ViewAds_To_Unlock> self(this);
    // The answer may arrive after this component is gone, hence the check of self. On a false
    // result the item stays locked and nothing is stored.
    Advertisements::Instance().ShowRewardedVideo([self, index](bool watched) {
        if (watched && self) self->Unlock(index);
    });
}

void ViewAds_To_Unlock::Unlock(int index) {
    // The index can come from outside through the registered methods, so it is checked before it
    // selects an item.
    if (index < 0 || index >= static_cast<int>(Ix_Locks.size())) return;
    Ix_Lock& item = Ix_Locks[static_cast<size_t>(index)];
    if (item.btnLock) item.btnLock->gameObject()->SetActive(false);
    item.EventUnlock.Invoke();
    kp::Prefs::SetInt(strNameUnlock + std::to_string(index), 1);
    Show(BangYesNo, false);
}

void ViewAds_To_Unlock::fncNo() {
    StopSequence(countdown_);
    Show(BangYesNo, false);
    countCurrent = countMax;
    ShowCount();
}

}  // namespace KEZO
