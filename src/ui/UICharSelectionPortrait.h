#pragma once
// One roster button: its fighter, the lock rule from the fighter's shop cost, and the three
// unlock buttons (watch an ad, pay diamonds, reach a level). Picking an open fighter highlights
// the button, records the choice for the levels and runs the menu's "fighter chosen" step.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"

namespace KEZO {

class UICharSelectionPortrait : public kp::Component,
                                public kp::IPointerEnterHandler,
                                public kp::IPointerExitHandler,
                                public kp::IPointerClickHandler {
    KEZO_COMPONENT(UICharSelectionPortrait)
  public:
    enum class LockStatus : int32_t { noLock = 0, Lock_level = 1, Lock_Ads = 2, Lock_Diamonds = 3 };

    // Shop cost that unlocks a fighter by a rewarded advertisement.
    static constexpr int kAdsCost = 999;

    kp::Ref<kp::Text> Textname;
    kp::Ref<kp::GameObject> bgName;
    kp::Ref<UICharSelectionPortrait> myUIChar;  // receives the template (this button)
    kp::Ref<kp::Image> posCharPic;
    kp::SpritePtr HUDPortrait;
    kp::Ref<kp::GameObject> PlayerPrefab;
    int indexCharBTN_Data = 0;
    kp::Ref<kp::Image> Border;
    kp::Color BorderColorDefault{1, 1, 1, 1};
    kp::Color BorderColorOver{1, 1, 1, 1};
    kp::Color BorderColorHighlight{1, 1, 1, 1};
    std::string PlaySFXOnClick;
    bool Selected = false;
    kp::Ref<kp::GameObject> btnViewAds;
    kp::Ref<kp::GameObject> btnDiamond;
    kp::Ref<kp::GameObject> btnLevel;
    kp::Ref<kp::Text> txtDiamond;
    kp::Ref<kp::Text> txtLevel;
    // 0 free, 999 by a rewarded ad, other positive: diamonds, negative: level -myShopCost needed.
    int myShopCost = 0;
    bool isEnable = false;
    LockStatus lockStatus = LockStatus::noLock;

    // The lock state the rules give for a shop cost (bought fighters are free whatever the cost).
    static LockStatus LockFor(int shopCost, bool bought, int levelReach);
    // Works out the lock state again and shows the matching parts of the button.
    void ShowLock();
    // Records the fighter as bought, shows it unlocked and plays the purchase sound.
    void Unclock_me();
    // The three unlock buttons: open the matching unlock dialog.
    void btnViewAdClick();
    void btnDiamondClick();
    void btnLevelClick();
    // Picks this fighter (ignored while it is locked).
    void OnClick();
    // Hover colour on / off (not on the selected button).
    void Select();
    void Deselect();
    // Every roster button of the scene back to its default frame and not selected.
    static void ResetAllButtons();

    void OnPointerEnter(const kp::PointerEventData& eventData) override;
    void OnPointerExit(const kp::PointerEventData& eventData) override;
    void OnPointerClick(const kp::PointerEventData& eventData) override;

  private:
    std::string TemplateName() const;
};

}  // namespace KEZO
