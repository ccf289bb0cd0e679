/*
 * Turns a roster button's shop cost, its bought record and the level reached into one lock state,
 * and lets a click pick the fighter only when there is no lock. ShowLock derives lockStatus and
 * isEnable together, and OnClick trusts isEnable, so ShowLock has to run again after the cost or
 * the bought record changes. A pick is handed to the character screen, the menu manager and
 * GlobalPlayerData before the menu event that follows it. Purchases are looked up by the
 * template's name, while the ad and diamond dialogs are told the button object's own name.
 */
#include "ui/UICharSelectionPortrait.h"

#include "audio/GlobalAudioPlayer.h"
#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "data/GlobalPlayerData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "ui/CharSelection.h"
#include "ui/MenuSelect_Manager.h"
#include "ui/Panel_Fly_Controler.h"
#include "ui/Show.h"
#include "ui/UIManager.h"

KEZO_ENUM_NAMES(KEZO::UICharSelectionPortrait::LockStatus, {"noLock", 0}, {"Lock_level", 1}, {"Lock_Ads", 2},
                {"Lock_Diamonds", 3})

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UICharSelectionPortrait) {
    t.Field("Textname", &UICharSelectionPortrait::Textname);
    t.Field("bgName", &UICharSelectionPortrait::bgName);
    t.Field("myUIChar", &UICharSelectionPortrait::myUIChar);
    t.Field("posCharPic", &UICharSelectionPortrait::posCharPic);
    t.Field("HUDPortrait", &UICharSelectionPortrait::HUDPortrait);
    t.Field("PlayerPrefab", &UICharSelectionPortrait::PlayerPrefab);
    t.Field("indexCharBTN_Data", &UICharSelectionPortrait::indexCharBTN_Data);
    t.Field("Border", &UICharSelectionPortrait::Border);
    t.Field("BorderColorDefault", &UICharSelectionPortrait::BorderColorDefault);
    t.Field("BorderColorOver", &UICharSelectionPortrait::BorderColorOver);
    t.Field("BorderColorHighlight", &UICharSelectionPortrait::BorderColorHighlight);
    t.Field("PlaySFXOnClick", &UICharSelectionPortrait::PlaySFXOnClick);
    t.Field("Selected", &UICharSelectionPortrait::Selected);
    t.Field("btnViewAds", &UICharSelectionPortrait::btnViewAds);
    t.Field("btnDiamond", &UICharSelectionPortrait::btnDiamond);
    t.Field("btnLevel", &UICharSelectionPortrait::btnLevel);
    t.Field("txtDiamond", &UICharSelectionPortrait::txtDiamond);
    t.Field("txtLevel", &UICharSelectionPortrait::txtLevel);
    t.Field("myShopCost", &UICharSelectionPortrait::myShopCost);
    t.Field("isEnable", &UICharSelectionPortrait::isEnable);
    t.Field("lockStatus", &UICharSelectionPortrait::lockStatus);
    t.Method("ShowLock", &UICharSelectionPortrait::ShowLock);
    t.Method("Unclock_me", &UICharSelectionPortrait::Unclock_me);
    t.Method("btnViewAdClick", &UICharSelectionPortrait::btnViewAdClick);
    t.Method("btnDiamondClick", &UICharSelectionPortrait::btnDiamondClick);
    t.Method("btnLevelClick", &UICharSelectionPortrait::btnLevelClick);
    t.Method("OnClick", &UICharSelectionPortrait::OnClick);
    t.Method("Select", &UICharSelectionPortrait::Select);
    t.Method("Deselect", &UICharSelectionPortrait::Deselect);
}

// Key for the bought record and for finding the fighter in UIManager's records; empty when no
// template is set.
std::string UICharSelectionPortrait::TemplateName() const {
    return PlayerPrefab ? PlayerPrefab->name() : std::string();
}

UICharSelectionPortrait::LockStatus UICharSelectionPortrait::LockFor(int shopCost, bool bought,
                                                                     int levelReach) {
    if (bought || shopCost == 0) return LockStatus::noLock;
    // Has to come before the general positive case, or 999 would be taken for a price of 999
    // diamonds.
    if (shopCost == kAdsCost) return LockStatus::Lock_Ads;
    if (shopCost > 0) return LockStatus::Lock_Diamonds;
    // A negative cost is a level that must be passed, not just reached: with -5, levelReach 5
    // still gives Lock_level and 6 opens the fighter.
    return levelReach > -shopCost ? LockStatus::noLock : LockStatus::Lock_level;
}

void UICharSelectionPortrait::ShowLock() {
    const std::string item = TemplateName();
    // Without a template the store is not asked and the fighter counts as not bought; a cost of 0
    // or the level reached can still open it.
    lockStatus =
        LockFor(myShopCost, !item.empty() && GLOBAL_VALUE::isBought(item), GLOBAL_VALUE::levelReach());
    isEnable = lockStatus == LockStatus::noLock;
    // Each unlock button tests for a different state, so at most one shows; with noLock all three
    // are hidden and the name takes their place.
    Show(btnViewAds, lockStatus == LockStatus::Lock_Ads);
    Show(btnDiamond, lockStatus == LockStatus::Lock_Diamonds);
    Show(btnLevel, lockStatus == LockStatus::Lock_level);
    if (Textname) Textname->gameObject()->SetActive(isEnable);
    Show(bgName, isEnable);
    if (lockStatus == LockStatus::Lock_Diamonds && txtDiamond) txtDiamond->text = std::to_string(myShopCost);
    // The level is stored negated, so a cost of -7 is shown as 7.
    if (lockStatus == LockStatus::Lock_level && txtLevel) txtLevel->text = std::to_string(-myShopCost);
}

void UICharSelectionPortrait::Unclock_me() {
    // Written before ShowLock, which reads the record back through isBought; in the other order
    // the button would still show its lock.
    GLOBAL_VALUE::Bought(TemplateName());
    ShowLock();
    if (SoundManager::instance) SoundManager::instance->soundPurchase();
}

void UICharSelectionPortrait::btnViewAdClick() {
    // Notes which button asked, by its object name (btnChar0, btnChar1 and so on for buttons made
    // by UIManager), before the dialog opens.
    GLOBAL_VALUE::currentCharName_shop(gameObject()->name());
    kp::Log::Info("ViewAds " + gameObject()->name());
    if (Panel_Fly_Controler::instance) Panel_Fly_Controler::instance->Show_Panel_CharAds();
}

void UICharSelectionPortrait::btnDiamondClick() {
    GLOBAL_VALUE::currentCharName_shop(gameObject()->name());
    if (Panel_Fly_Controler::instance) Panel_Fly_Controler::instance->Show_Panel_CharDiamond(myShopCost);
}

void UICharSelectionPortrait::btnLevelClick() {
    // Passes the level as a positive number and, unlike the other two dialogs, leaves
    // currentCharName_shop unchanged.
    if (Panel_Fly_Controler::instance) Panel_Fly_Controler::instance->Show_Panel_CharLevel(-myShopCost);
}

void UICharSelectionPortrait::OnClick() {
    if (!isEnable) return;
    // Clears the former choice first; called any later it would also wipe the highlight and flag
    // set just below.
    ResetAllButtons();
    Selected = true;
    if (Border) Border->color = BorderColorHighlight;
    GlobalAudioPlayer::PlaySFX(PlaySFXOnClick);
    if (CharSelection* screen = kp::FindObjectOfType<CharSelection>()) screen->SelectPlayer(PlayerPrefab);
    MenuSelect_Manager* menu = MenuSelect_Manager::instance.get();
    if (menu) menu->PlayerName_UICharSelection = TemplateName();
    if (UIManager* ui = UIManager::instance.get()) {
        const std::vector<CharButtonData>& records = ui->charBTN_Data;
        for (size_t i = 0; i < records.size(); ++i) {
            // Matches by template name, and the first match wins. Without a match the index and
            // PlayerName keep their former values.
            if (records[i].playerPrefabs && records[i].playerPrefabs->name() == TemplateName()) {
                indexCharBTN_Data = static_cast<int>(i);
                GlobalPlayerData::PlayerName = records[i].Textname;
                break;
            }
        }
    }
    // Comes last so that the event finds the chosen fighter and its name already recorded.
    if (menu) menu->StartEvent(2);
}

void UICharSelectionPortrait::Select() {
    if (Border && !Selected) Border->color = BorderColorOver;
}

void UICharSelectionPortrait::Deselect() {
    if (Border && !Selected) Border->color = BorderColorDefault;
}

void UICharSelectionPortrait::ResetAllButtons() {
    for (UICharSelectionPortrait* button : kp::FindObjectsOfType<UICharSelectionPortrait>()) {
        // The flag below is cleared even on a button without a Border, since Select and Deselect
        // go by it.
        if (button->Border) button->Border->color = button->BorderColorDefault;
        button->Selected = false;
    }
}

void UICharSelectionPortrait::OnPointerEnter(const kp::PointerEventData&) {
    Select();
}

void UICharSelectionPortrait::OnPointerExit(const kp::PointerEventData&) {
    Deselect();
}

void UICharSelectionPortrait::OnPointerClick(const kp::PointerEventData&) {
    OnClick();
}

}  // namespace KEZO
