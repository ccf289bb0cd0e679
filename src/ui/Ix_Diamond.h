#pragma once
// An on-screen diamond counter. The balance itself is the stored "Diamond" value: every change
// reads it, adds, stores it and shows it on every active counter, so diamonds collected by
// pickups while a counter is up are never written over by an old copy.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace KEZO {

class Ix_Diamond : public kp::Component {
    KEZO_COMPONENT(Ix_Diamond)
  public:
    // The counter created last.
    static inline kp::Ref<Ix_Diamond> instance;

    kp::Ref<kp::Text> txtDiamond;  // shows ": " and the balance
    int diamond = 0;               // the balance as this counter last showed it

    // Adds `_amount` (negative spends) to the stored balance and shows it on every active counter.
    void Add_Diamond(int _amount);
    // Shows the stored balance on this counter.
    void Update_Diamond();
    // Watches a rewarded advertisement for DiamondReward diamonds.
    void btn_AddDiamon_Reward();
    // The same from the victory panel, which then hides its "more diamonds" offer.
    void btn_AddDiamon_Reward_Victory();

    // Adds to the stored balance once and brings every active counter in step with it.
    static void AddToBalance(int amount);
    // Shows the stored balance on every active counter (after something else changed it).
    static void Update_Diamond_All();
    // Asks for a rewarded advertisement; when watched, DiamondReward diamonds and the reward
    // sound (and, for the victory panel, "imgChoe_MoreDiamond" hidden).
    static void RequestReward(bool victory);

    void Awake() override;
    void OnEnable() override;
    void Start() override;

  private:
    void Show(int balance);
};

}  // namespace KEZO
