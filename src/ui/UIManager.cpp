/*
 * Keeps one UI canvas alive across scene loads, switches its screens by name and builds the roster
 * buttons from the level data. Awake settles which canvas stays and loads the data; Start then
 * turns it into the panel's height, the buttons and charBTN_Data, which UICharSelectionPortrait
 * searches when a fighter is picked. Building the roster also writes each fighter's stats into its
 * template. ActiveJob guards these steps: when it gives null, the panel keeps its size and no
 * buttons are made.
 */
#include "ui/UIManager.h"

#include <algorithm>
#include <charconv>

#include "data/GLOBAL_VALUE.h"
#include "level/GameManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "player/HealthSystem.h"
#include "player/PlayerCombat.h"
#include "player/PlayerMovement.h"
#include "ui/MenuSelect_Manager.h"
#include "ui/UICharSelectionPortrait.h"

namespace KEZO {

namespace kp = kezo::platform;

void UI_Screen::Reflect(kp::RecordBuilder<UI_Screen>& r) {
    r.Field("UI_Name", &UI_Screen::UI_Name).Field("UI_Gameobject", &UI_Screen::UI_Gameobject);
}

void Color32::Reflect(kp::RecordBuilder<Color32>& r) {
    r.Field("r", &Color32::r).Field("g", &Color32::g).Field("b", &Color32::b).Field("a", &Color32::a);
}

KEZO_REGISTER(UIManager) {
    t.Field("UI_fader", &UIManager::UI_fader);
    t.Field("UIMenus", &UIManager::UIMenus);
    t.Field("Panel_Complete", &UIManager::Panel_Complete);
    t.Field("txtLevel_PanelComplete", &UIManager::txtLevel_PanelComplete);
    t.Field("charBtnPrefab", &UIManager::charBtnPrefab);
    t.Field("CharBtn_Panel", &UIManager::CharBtn_Panel);
    t.Field("charBTN_Data", &UIManager::charBTN_Data);
    t.Field("btnPickUp", &UIManager::btnPickUp);
    t.Field("btnThrow", &UIManager::btnThrow);
    t.Field("btnColor", &UIManager::btnColor);
    t.Method("ShowMenu", static_cast<void (UIManager::*)(const std::string&)>(&UIManager::ShowMenu));
    t.Method("CloseMenu", &UIManager::CloseMenu);
    t.Method("DisableAllScreens", &UIManager::DisableAllScreens);
    t.Method("GameComplete", &UIManager::GameComplete);
    t.Method("btnPickUp_Show", &UIManager::btnPickUp_Show);
    t.Method("TurnOffMusic", &UIManager::TurnOffMusic);
    t.Method("MenuSelect_StartEvent", &UIManager::MenuSelect_StartEvent);
    t.Method("ResizeCharButtonPanel", &UIManager::ResizeCharButtonPanel);
    t.Method("CharBTN_Create", &UIManager::CharBTN_Create);
    t.Method("btnNextLevel", &UIManager::btnNextLevel);
}

namespace {
// Shortest text that reads back as the same number ("3", "2.5").
std::string FormatNumber(float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the string is built from the range up to `end`; if the
    // buffer were too short, to_string takes over.
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

void SetDamage(std::vector<DamageObject>& combo, size_t step, int damage) {
    // A combo with fewer steps than are written keeps its length; the extra damage values are
    // dropped.
    if (step < combo.size()) combo[step].damage = damage;
}
}  // namespace

void UIManager::Awake() {
    // Done before the test for a rival, so a canvas that removes itself hides its screens as well.
    DisableAllScreens();
    // A canvas already on its way out (the main menu removes the levels' canvas) is no rival.
    if (instance && instance.get() != this && !instance->gameObject()->destroyRequested()) {
        kp::Destroy(gameObject());
        return;
    }
    instance = this;
    kp::DontDestroyOnLoad(gameObject());
    // Start depends on this: ActiveJob gives null until the data is loaded.
    myLevelData = LevelData::Load();
}

void UIManager::Start() {
    ResizeCharButtonPanel();
    CharBTN_Create();
    btnPickUp_Show(0);
}

const Reskin_job* UIManager::ActiveJob() const {
    if (!myLevelData) return nullptr;
    const int select = myLevelData->gameSelect;
    // A negative gameSelect, or one equal to the number of jobs, selects nothing instead of
    // reading outside the list.
    if (select < 0 || select >= static_cast<int>(myLevelData->myReskinJob.size())) return nullptr;
    return &myLevelData->myReskinJob[static_cast<size_t>(select)];
}

void UIManager::ResizeCharButtonPanel() {
    const Reskin_job* job = ActiveJob();
    if (!job || !CharBtn_Panel) return;
    float spacing = 0, top = 0;
    if (auto* grid = CharBtn_Panel->GetComponent<kp::GridLayoutGroup>()) {
        spacing = grid->spacing.y;
        top = static_cast<float>(grid->padding.top);
    }
    const int n = std::max(job->playerListLeng, 0);
    // Each fighter takes 100 plus the grid's vertical spacing, with the top padding and another
    // 100 added once: spacing 10, top 20 and 4 fighters give 110 * 4 + 20 + 100 = 560. Without a
    // grid, spacing and top count as 0.
    CharBtn_Panel->SetSizeWithCurrentAnchors(1, (spacing + 100.0f) * static_cast<float>(n) + top + 100.0f);
}

// NameOnGame wins when set. Otherwise the name comes from the prefab: each "_P" is cut out, then
// the first three characters are dropped, so "01_Hero_P" becomes "01_Hero" and then "Hero". If
// three characters or fewer are left, the result is empty.
std::string UIManager::RosterName(const CharacterData& fighter) {
    if (!fighter.NameOnGame.empty()) return fighter.NameOnGame;
    std::string name = fighter.Prefab ? fighter.Prefab->name() : std::string();
    // Searches from the start after each cut, because a cut can join a new "_P": "__PP" becomes
    // "_P" and then nothing.
    for (size_t at = name.find("_P"); at != std::string::npos; at = name.find("_P"))
        name.erase(at, 2);
    return name.size() > 3 ? name.substr(3) : std::string();
}

// Changes the template itself, not a copy. Values are assigned rather than added, so building the
// roster again gives the same stats; a component the template lacks is skipped.
void UIManager::WriteStats(const CharacterData& fighter, kp::GameObject* fighterTemplate) {
    if (!fighterTemplate) return;
    if (auto* health = fighterTemplate->GetComponent<HealthSystem>()) {
        health->MaxHp = fighter.MaxHP;
        health->CurrentHp = fighter.MaxHP;
    }
    if (auto* movement = fighterTemplate->GetComponent<PlayerMovement>()) {
        kp::Log::Info("PlayerMovement walkspeed = " + FormatNumber(movement->walkSpeed));
        movement->walkSpeed = fighter.Speed;
        // Depth movement gets four fifths of the walking speed: Speed 5 gives ZSpeed 4.
        movement->ZSpeed = fighter.Speed * 0.8f;
        movement->JumpForce = fighter.Jump;
    }
    if (auto* combat = fighterTemplate->GetComponent<PlayerCombat>()) {
        // Damage rises by one per step: with Power 10 the punches get 10, 11 and 12, the kicks 11
        // and 12, and the jump kick 12.
        for (size_t step = 0; step < 3; ++step)
            SetDamage(combat->PunchCombo, step, fighter.Power + static_cast<int>(step));
        for (size_t step = 0; step < 2; ++step)
            SetDamage(combat->KickCombo, step, fighter.Power + 1 + static_cast<int>(step));
        combat->JumpKickData.damage = fighter.Power + 2;
    }
}

void UIManager::CharBTN_Create() {
    if (CharBtn_Panel)
        for (kp::Transform* child : CharBtn_Panel->transform()->children())
            kp::Destroy(child->gameObject());
    // Cleared before the job is looked up, so calling this again never doubles the records, and a
    // missing job leaves the roster empty.
    charBTN_Data.clear();
    const Reskin_job* job = ActiveJob();
    if (!job) return;
    for (int i = 0; i < job->playerListLeng; ++i) {
        // playerListLeng is stored apart from the list and can exceed it; building then stops and
        // keeps the entries made so far.
        if (i >= static_cast<int>(job->playerList.size())) {
            kp::Log::Error("LevelData: job '" + job->GameName + "' has playerListLeng " +
                           std::to_string(job->playerListLeng) + " but " +
                           std::to_string(job->playerList.size()) + " playerList entries");
            return;
        }
        const PlayerList& slot = job->playerList[static_cast<size_t>(i)];
        if (slot.charName < 0 || slot.charName >= static_cast<int>(myLevelData->charData.size())) {
            kp::Log::Error("LevelData: playerList[" + std::to_string(i) + "].charName " +
                           std::to_string(slot.charName) + " names no entry of charData");
            // Skips only this slot. Button names follow the slot number and records do not: if
            // slot 1 is skipped, slot 2 makes btnChar2 but record 1.
            continue;
        }
        const CharacterData& fighter = myLevelData->charData[static_cast<size_t>(slot.charName)];
        // The reference holds for the rest of this pass, as the vector grows again only in the
        // next one.
        CharButtonData& record = charBTN_Data.emplace_back();
        record.Textname = RosterName(fighter);
        record.playerPrefabs = fighter.Prefab;
        record.Power = fighter.Power;
        record.WalkSpeed = fighter.Speed;
        record.Jump = fighter.Jump;
        record.HP = fighter.MaxHP;
        if (!fighter.Prefab)
            kp::Log::Error("LevelData: charData[" + std::to_string(slot.charName) + "] (" + fighter.name +
                           ") has no Prefab");

        // The record above is kept even when no button can be made because the button prefab or
        // the panel is unset.
        kp::GameObject* copy = charBtnPrefab && CharBtn_Panel
                                   ? kp::Instantiate(charBtnPrefab.get(), CharBtn_Panel->transform())
                                   : nullptr;
        if (copy) {
            copy->SetName("btnChar" + std::to_string(i));
            if (auto* button = copy->GetComponent<UICharSelectionPortrait>()) {
                if (button->Textname) button->Textname->text = record.Textname;
                UICharSelectionPortrait* receiver = button->myUIChar ? button->myUIChar.get() : button;
                receiver->PlayerPrefab = fighter.Prefab;
                button->myShopCost = slot.shopCost;
                // Has to follow the cost set above, since the lock is worked out from it.
                button->ShowLock();
            }
        }
        // Runs whether or not a button was made; a fighter without a Prefab is passed over inside.
        WriteStats(fighter, fighter.Prefab.get());
    }
}

void UIManager::MenuSelect_StartEvent(int _index) {
    if (MenuSelect_Manager::instance) MenuSelect_Manager::instance->StartEvent(_index);
}

void UIManager::btnNextLevel() {
    if (Panel_Complete) Panel_Complete->SetActive(false);
    if (GameManager::instance) GameManager::instance->StartLoadNextLevel();
}

void UIManager::DisableAllScreens() {
    for (const UI_Screen& screen : UIMenus) {
        if (!screen.UI_Gameobject) {
            kp::Log::Info("Null ref found in UI with name: " + screen.UI_Name);
            continue;
        }
        screen.UI_Gameobject->SetActive(false);
    }
}

// When several screens share a name, the last one is shown, whereas GetPanel_by_Name returns the
// first and CloseMenu hides them all. An unknown name with disableAllScreens set leaves every
// screen off.
void UIManager::ShowMenu(const std::string& name, bool disableAllScreens) {
    if (disableAllScreens) DisableAllScreens();
    const UI_Screen* found = nullptr;
    for (const UI_Screen& screen : UIMenus)
        if (screen.UI_Name == name) found = &screen;
    if (!found) {
        kp::Log::Info("no menu found with name: " + name);
    } else if (found->UI_Gameobject) {
        found->UI_Gameobject->SetActive(true);
        kezo::platform::Trace::Event("screen", {{"name", name}});
    }
    // The fade runs even when no screen was found: it waits 0.3 seconds, then clears over one
    // second.
    if (UI_fader) {
        UI_fader->gameObject()->SetActive(true);
        UI_fader->Fade(FADE::FadeIn, 1.0f, 0.3f);
    }
}

void UIManager::CloseMenu(const std::string& name) {
    for (const UI_Screen& screen : UIMenus)
        if (screen.UI_Name == name && screen.UI_Gameobject) screen.UI_Gameobject->SetActive(false);
}

kp::GameObject* UIManager::GetPanel_by_Name(const std::string& name) const {
    for (const UI_Screen& screen : UIMenus)
        if (screen.UI_Name == name) return screen.UI_Gameobject.get();
    return nullptr;
}

void UIManager::GameComplete() {
    if (txtLevel_PanelComplete)
        txtLevel_PanelComplete->text = "Level " + std::to_string(GLOBAL_VALUE::currentLevel());
    if (Panel_Complete) Panel_Complete->SetActive(true);
    // Comes after the panel is shown, so Panel_Complete must not be listed in UIMenus, or it would
    // be hidden again at once.
    DisableAllScreens();
    StartSequence(PlayCompleteJingle());
}

kp::Sequence UIManager::PlayCompleteJingle() {
    co_await kp::Seconds(2.5f);
    // The panel may have been destroyed during the wait.
    if (!Panel_Complete) co_return;
    if (auto* jingle = Panel_Complete->GetComponent<kp::AudioSource>()) jingle->Play();
}

void UIManager::SetButtonColor(const kp::Ref<kp::GameObject>& button, int colorIndex) {
    // An index past the end of btnColor leaves the colour as it is; btnPickUp_Show uses entries 0
    // and 1.
    if (!button || colorIndex >= static_cast<int>(btnColor.size())) return;
    if (auto* image = button->GetComponent<kp::Image>()) image->color = btnColor[colorIndex].ToColor();
}

// Status 0 shows the pick-up button in colour 0, 1 shows it in colour 1, and 2 puts the throw
// button in its place in colour 1. The two buttons are never both switched on, and any other
// status changes nothing.
void UIManager::btnPickUp_Show(int _status) {
    auto show = [](const kp::Ref<kp::GameObject>& g, bool on) {
        if (g) g->SetActive(on);
    };
    switch (_status) {
        case 0:
            isBtnPickup_Showed = false;
            isBtnThrow_Showed = false;
            show(btnThrow, false);
            show(btnPickUp, true);
            SetButtonColor(btnPickUp, 0);
            break;
        case 1:
            isBtnPickup_Showed = true;
            isBtnThrow_Showed = false;
            show(btnThrow, false);
            show(btnPickUp, true);
            SetButtonColor(btnPickUp, 1);
            break;
        case 2:
            isBtnPickup_Showed = false;
            isBtnThrow_Showed = true;
            show(btnThrow, true);
            show(btnPickUp, false);
            SetButtonColor(btnThrow, 1);
            break;
        default:
            break;
    }
}

void UIManager::TurnOffMusic() {
    // Found by its object name, so renaming the "Music" object would turn this into a call that
    // does nothing.
    kp::GameObject* music = kp::FindObject("Music");
    if (!music) return;
    if (auto* source = music->GetComponent<kp::AudioSource>()) source->Stop();
}

}  // namespace KEZO
