#include "ui/UIManager.h"

#include "data/GLOBAL_VALUE.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"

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
    t.Field("btnPickUp", &UIManager::btnPickUp);
    t.Field("btnThrow", &UIManager::btnThrow);
    t.Field("btnColor", &UIManager::btnColor);
    t.Method("ShowMenu", static_cast<void (UIManager::*)(const std::string&)>(&UIManager::ShowMenu));
    t.Method("CloseMenu", &UIManager::CloseMenu);
    t.Method("DisableAllScreens", &UIManager::DisableAllScreens);
    t.Method("GameComplete", &UIManager::GameComplete);
    t.Method("btnPickUp_Show", &UIManager::btnPickUp_Show);
    t.Method("TurnOffMusic", &UIManager::TurnOffMusic);
}

void UIManager::Awake() {
    DisableAllScreens();
    if (instance && instance.get() != this) {
        kp::Destroy(gameObject());
        return;
    }
    instance = this;
    kp::DontDestroyOnLoad(gameObject());
    myLevelData = LevelData::Load();
}

void UIManager::Start() {
    btnPickUp_Show(0);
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

void UIManager::ShowMenu(const std::string& name, bool disableAllScreens) {
    if (disableAllScreens) DisableAllScreens();
    const UI_Screen* found = nullptr;
    for (const UI_Screen& screen : UIMenus)
        if (screen.UI_Name == name) found = &screen;
    if (!found)
        kp::Log::Info("no menu found with name: " + name);
    else if (found->UI_Gameobject)
        found->UI_Gameobject->SetActive(true);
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
    DisableAllScreens();
    StartSequence(PlayCompleteJingle());
}

kp::Sequence UIManager::PlayCompleteJingle() {
    co_await kp::Seconds(2.5f);
    if (!Panel_Complete) co_return;
    if (auto* jingle = Panel_Complete->GetComponent<kp::AudioSource>()) jingle->Play();
}

void UIManager::SetButtonColor(const kp::Ref<kp::GameObject>& button, int colorIndex) {
    if (!button || colorIndex >= static_cast<int>(btnColor.size())) return;
    if (auto* image = button->GetComponent<kp::Image>()) image->color = btnColor[colorIndex].ToColor();
}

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
    kp::GameObject* music = kp::FindObject("Music");
    if (!music) return;
    if (auto* source = music->GetComponent<kp::AudioSource>()) source->Stop();
}

}  // namespace KEZO
