/*
 * Shows the stored diamond balance and changes it for purchases and rewards. The counters hold no
 * balance of their own that counts: AddToBalance reads the store, writes the sum back and then
 * refreshes the active counters, while a counter that was hidden catches up in OnEnable. Rewards
 * take the same path, but only from the callback that reports the video as watched.
 */
#include "ui/Ix_Diamond.h"

#include <string>

#include "ads/Advertisements.h"
#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/core/GameObject.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Ix_Diamond) {
    t.Field("txtDiamond", &Ix_Diamond::txtDiamond);
    t.Field("diamond", &Ix_Diamond::diamond);
    t.Method("Add_Diamond", &Ix_Diamond::Add_Diamond);
    t.Method("Update_Diamond", &Ix_Diamond::Update_Diamond);
    t.Method("btn_AddDiamon_Reward", &Ix_Diamond::btn_AddDiamon_Reward);
    t.Method("btn_AddDiamon_Reward_Victory", &Ix_Diamond::btn_AddDiamon_Reward_Victory);
}

void Ix_Diamond::Awake() {
    instance = this;
}

void Ix_Diamond::OnEnable() {
    Update_Diamond();
}

void Ix_Diamond::Start() {
    diamond = GLOBAL_VALUE::Diamond();
    Show(diamond);
}

void Ix_Diamond::Show(int balance) {
    if (txtDiamond) txtDiamond->text = ": " + std::to_string(balance);
}

void Ix_Diamond::Update_Diamond() {
    Show(GLOBAL_VALUE::Diamond());
}

void Ix_Diamond::Update_Diamond_All() {
    // Not just `instance`: the canvas holds several counters, and the one created last may be on
    // a panel that is hidden while the HUD's counter shows.
    for (Ix_Diamond* counter : kp::FindObjectsOfType<Ix_Diamond>())
        if (counter->isActiveAndEnabled()) counter->Update_Diamond();
}

void Ix_Diamond::Add_Diamond(int _amount) {
    AddToBalance(_amount);
}

void Ix_Diamond::AddToBalance(int amount) {
    // With 50 stored, an amount of -20 stores and shows 30. The sum has no floor at zero, so a
    // caller that spends compares the price with the balance first.
    const int balance = GLOBAL_VALUE::Diamond() + amount;
    GLOBAL_VALUE::Diamond(balance);
    for (Ix_Diamond* counter : kp::FindObjectsOfType<Ix_Diamond>()) {
        // Hidden counters are skipped; they read the store again when they are enabled.
        if (!counter->isActiveAndEnabled()) continue;
        counter->diamond = balance;
        counter->Show(balance);
    }
}

void Ix_Diamond::RequestReward(bool victory) {
    // The callback captures only the flag and calls static code, so it does not need the counter
    // or panel that asked to still exist when the video ends.
    Advertisements::Instance().ShowRewardedVideo([victory](bool watched) {
        if (!watched) return;
        // Once for the balance, not once per counter: every active counter then shows it.
        AddToBalance(GLOBAL_VALUE::DiamondReward);
        if (SoundManager::instance) SoundManager::instance->soundGunEmpty();
        if (victory)
            if (kp::GameObject* offer = kp::FindObject("imgChoe_MoreDiamond")) offer->SetActive(false);
    });
}

void Ix_Diamond::btn_AddDiamon_Reward() {
    RequestReward(false);
}

void Ix_Diamond::btn_AddDiamon_Reward_Victory() {
    RequestReward(true);
}

}  // namespace KEZO
