#pragma once
// One roster button: its fighter, the lock rule from the fighter's shop cost, and the three
// unlock buttons (watch an ad, pay diamonds, reach a level). Picking an open fighter highlights
// the button, records the choice for the levels and runs the menu's "fighter chosen" step.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"

namespace KEZO {

class UICharSelectionPortrait : public kezo::platform::Component,
                                public kezo::platform::IPointerEnterHandler,
                                public kezo::platform::IPointerExitHandler,
                                public kezo::platform::IPointerClickHandler {
    KEZO_COMPONENT(UICharSelectionPortrait)
  public:
    enum class LockStatus : int32_t { noLock = 0, Lock_level = 1, Lock_Ads = 2, Lock_Diamonds = 3 };

    // Shop cost that unlocks a fighter by a rewarded advertisement.
    static constexpr int kAdsCost = 999;

    kezo::platform::Ref<kezo::platform::Text> Textname;
    kezo::platform::Ref<kezo::platform::GameObject> bgName;
    kezo::platform::Ref<UICharSelectionPortrait> myUIChar;  // receives the template (this button)
    kezo::platform::Ref<kezo::platform::Image> posCharPic;
    kezo::platform::SpritePtr HUDPortrait;
    kezo::platform::Ref<kezo::platform::GameObject> PlayerPrefab;
    int indexCharBTN_Data = 0;
    kezo::platform::Ref<kezo::platform::Image> Border;
    kezo::platform::Color BorderColorDefault{1, 1, 1, 1};
    kezo::platform::Color BorderColorOver{1, 1, 1, 1};
    kezo::platform::Color BorderColorHighlight{1, 1, 1, 1};
    std::string PlaySFXOnClick;
    bool Selected = false;
    kezo::platform::Ref<kezo::platform::GameObject> btnViewAds;
    kezo::platform::Ref<kezo::platform::GameObject> btnDiamond;
    kezo::platform::Ref<kezo::platform::GameObject> btnLevel;
    kezo::platform::Ref<kezo::platform::Text> txtDiamond;
    kezo::platform::Ref<kezo::platform::Text> txtLevel;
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

    void OnPointerEnter(const kezo::platform::PointerEventData& eventData) override;
    void OnPointerExit(const kezo::platform::PointerEventData& eventData) override;
    void OnPointerClick(const kezo::platform::PointerEventData& eventData) override;

  private:
    std::string TemplateName() const;
};

}  // namespace KEZO
