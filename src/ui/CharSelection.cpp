/*
 * Turns horizontal input into single steps through the roster portraits and leads on to level
 * selection. Start gathers the portraits below this object, and input events arrive between
 * OnEnable and OnDisable. InputEvent lets one push make one step, and Step looks up the selected
 * portrait and clicks the next open one. SelectPlayer stores the chosen template in
 * GlobalPlayerData and reveals the continue button.
 */
#include "ui/CharSelection.h"

#include "audio/SoundManager.h"
#include "data/GlobalPlayerData.h"
#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "player/InputManager.h"
#include "ui/UICharSelectionPortrait.h"
#include "ui/UIManager.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(CharSelection) {
    t.Field("ContinueButton", &CharSelection::ContinueButton);
    t.Field("ContinueButtonSFXOnClick", &CharSelection::ContinueButtonSFXOnClick);
    t.Field("rightButtonDown", &CharSelection::rightButtonDown);
    t.Field("leftButtonDown", &CharSelection::leftButtonDown);
    t.Method("SelectPlayer", &CharSelection::SelectPlayer);
    t.Method("OnContinueButtonClick", &CharSelection::OnContinueButtonClick);
    t.Method("OnLeftButtonDown", &CharSelection::OnLeftButtonDown);
    t.Method("OnRightButtonDown", &CharSelection::OnRightButtonDown);
}

void CharSelection::OnEnable() {
    InputManager::onInputEvent.Add(this, &CharSelection::InputEvent);
    InputManager::onCombatInputEvent.Add(this, &CharSelection::CombatInputEvent);
    if (ContinueButton) ContinueButton->SetActive(false);
}

void CharSelection::OnDisable() {
    InputManager::onInputEvent.Remove(this, &CharSelection::InputEvent);
    InputManager::onCombatInputEvent.Remove(this, &CharSelection::CombatInputEvent);
}

void CharSelection::Start() {
    portraits.clear();
    // Portraits already marked for destruction are left out, so no step can land on a button that
    // is about to vanish.
    for (UICharSelectionPortrait* portrait :
         gameObject()->GetComponentsInChildren<UICharSelectionPortrait>(true))
        if (!portrait->gameObject()->destroyRequested()) portraits.emplace_back(portrait);
    const InputManager* input = kp::FindObjectOfType<InputManager>();
    // Without an InputManager, or with one that uses neither joypad nor keyboard, no fighter is
    // picked in advance.
    if (input && (input->UseJoypadInput || input->UseKeyboardInput) && !portraits.empty() &&
        portraits.front())
        portraits.front()->OnClick();
}

void CharSelection::Update() {
    if (kp::Input::GetKeyDown(kp::KeyCode::Return)) OnContinueButtonClick();
}

void CharSelection::SelectPlayer(kp::GameObject* playerTemplate) {
    GlobalPlayerData::Player1Prefab = playerTemplate;
    if (ContinueButton) ContinueButton->SetActive(true);
}

void CharSelection::OnContinueButtonClick() {
    if (SoundManager::instance) SoundManager::instance->soundButton();
    if (UIManager::instance) UIManager::instance->ShowMenu("LevelSelection", true);
}

void CharSelection::InputEvent(kp::Vec2 dir) {
    const float x = dir.x;
    // Only an exact zero re-arms the flags: x of 0.4, 0.9, 0 and 0.5 in turn makes two steps to
    // the right, not three.
    if (x == 0) {
        leftButtonDown = false;
        rightButtonDown = false;
    } else if (x < 0 && !leftButtonDown) {
        OnLeftButtonDown();
    } else if (x > 0 && !rightButtonDown) {
        OnRightButtonDown();
    }
}

void CharSelection::OnLeftButtonDown() {
    leftButtonDown = true;
    Step(-1);
}

void CharSelection::OnRightButtonDown() {
    rightButtonDown = true;
    Step(1);
}

void CharSelection::Step(int delta) {
    int selected = -1;
    for (size_t i = 0; i < portraits.size(); ++i)
        if (portraits[i] && portraits[i]->Selected) selected = static_cast<int>(i);
    // With no portrait selected there is no place to step from, so the input does nothing.
    if (selected < 0) return;
    // A locked fighter cannot be picked: the step goes on to the next open one, and where there
    // is none the selection stays where it is.
    for (int next = selected + delta; next >= 0 && next < static_cast<int>(portraits.size()); next += delta) {
        UICharSelectionPortrait* portrait = portraits[static_cast<size_t>(next)].get();
        // With index 1 selected, index 2 locked and delta 1, the loop passes 2 and clicks 3.
        if (!portrait || !portrait->isEnable) continue;
        UICharSelectionPortrait::ResetAllButtons();
        portrait->OnClick();
        return;
    }
}

}  // namespace KEZO
