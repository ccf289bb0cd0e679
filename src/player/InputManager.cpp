/*
 * Turns keyboard, joypad and on-screen input into direction and combat action events. Each Update
 * runs the enabled keyboard and joypad steps and then the touch step; they share dir, so a later
 * step can override an earlier one. Each step that runs raises dir, so listeners can receive it up
 * to three times a frame, the last time normalized. Start chooses the devices.
 */
#include "player/InputManager.h"

#include "platform/core/GameObject.h"
#include "platform/input/Input.h"
#include "ui/UIManager.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {
constexpr const char* kTouchPanel = "TouchScreenControls";
}  // namespace

KEZO_REGISTER(InputManager) {
    t.Field("UseKeyboardInput", &InputManager::UseKeyboardInput);
    t.Field("UseJoypadInput", &InputManager::UseJoypadInput);
    t.Field("UseTouchScreenInput", &InputManager::UseTouchScreenInput);
    t.Field("Left", &InputManager::Left);
    t.Field("Right", &InputManager::Right);
    t.Field("Up", &InputManager::Up);
    t.Field("Down", &InputManager::Down);
    t.Field("PunchKey", &InputManager::PunchKey);
    t.Field("KickKey", &InputManager::KickKey);
    t.Field("DefendKey", &InputManager::DefendKey);
    t.Field("JumpKey", &InputManager::JumpKey);
    t.Field("PK_PickupKey", &InputManager::PK_PickupKey);
    t.Field("PK_ThrowKey", &InputManager::PK_ThrowKey);
    t.Field("JoypadPunch", &InputManager::JoypadPunch);
    t.Field("JoypadKick", &InputManager::JoypadKick);
    t.Field("JoypadDefend", &InputManager::JoypadDefend);
    t.Field("JoypadJump", &InputManager::JoypadJump);
    t.Field("_UIManager", &InputManager::_UIManager);
    t.Field("dir", &InputManager::dir);
    t.Field("TouchScreenActive", &InputManager::TouchScreenActive);
    // The registered names here differ from the C++ ones: looking up "CombatInputEvent" reaches
    // CombatInputEventByNumber, not the method that takes an INPUTACTION.
    t.Method("CombatInputEvent", &InputManager::CombatInputEventByNumber);
    t.Method("OnDefendButtonPress", &InputManager::OnDefendButtonPressNamed);
}

void InputManager::InputEvent(kp::Vec2 dir) {
    if (onInputEvent.HasSubscribers()) onInputEvent.Raise(dir);
}

void InputManager::CombatInputEvent(INPUTACTION action) {
    if (onCombatInputEvent.HasSubscribers()) onCombatInputEvent.Raise(action);
}

void InputManager::OnDefendButtonPress(bool state) {
    defendKeyDown = state;
}

void InputManager::Start() {
    _UIManager = kp::FindObjectOfType<UIManager>();
    // Start overwrites all three device flags, so values loaded into these fields earlier do not
    // last; touch stays on even when the keyboard is added.
    UseKeyboardInput = false;
    UseJoypadInput = false;
    UseTouchScreenInput = true;
    if (desktopKeyboardAndJoypad) {
        UseKeyboardInput = true;
        FollowDesktopDevices();
    }
}

// A desktop polls the joypad only while a controller is connected: the joypad step writes the
// direction and the defend flag after the keyboard step, so an idle joypad would cancel the keys.
void InputManager::FollowDesktopDevices() {
    kp::InputSystem* system = kp::InputSystem::Active();
    UseJoypadInput = system && system->joypadConnected();
}

void InputManager::Update() {
    // Checked again each frame, so a controller connected or removed during play counts from this
    // frame's joypad step on.
    if (desktopKeyboardAndJoypad && UseKeyboardInput) FollowDesktopDevices();
    if (UseKeyboardInput) KeyboardControls();
    if (UseJoypadInput) JoyPadControls();
    TouchScreenControls(UseTouchScreenInput);
}

// Keyboard and joypad steer and defend only while they have something to say (a key, the stick or
// the button held, and the frame it is let go), so a desktop that polls them does not cancel the
// on-screen stick or defend button held still: those write only when they change.
void InputManager::KeyboardControls() {
    // With opposite keys held, Right beats Left and Down beats Up. Right and Up together give (1,
    // 1), which stays unnormalized until the touch step.
    const float x = kp::Input::GetKey(Right) ? 1.0f : kp::Input::GetKey(Left) ? -1.0f : 0.0f;
    const float y = kp::Input::GetKey(Down) ? -1.0f : kp::Input::GetKey(Up) ? 1.0f : 0.0f;
    const bool steering = x != 0.0f || y != 0.0f;
    // The flag still holds last frame's state here, so it must be updated after this test. Holding
    // Right writes (1, 0), the release frame writes (0, 0) once, and later frames leave dir alone.
    if (steering || keyboardSteering_) dir = kp::Vec2(x, y);
    keyboardSteering_ = steering;
    InputEvent(dir);

    if (kp::Input::GetKeyDown(PunchKey)) CombatInputEvent(INPUTACTION::PUNCH);
    if (kp::Input::GetKeyDown(KickKey)) CombatInputEvent(INPUTACTION::KICK);
    if (kp::Input::GetKeyDown(JumpKey)) CombatInputEvent(INPUTACTION::JUMP);
    if (kp::Input::GetKeyDown(PK_PickupKey)) CombatInputEvent(INPUTACTION::PK_PICKUP);
    if (kp::Input::GetKeyDown(PK_ThrowKey)) CombatInputEvent(INPUTACTION::PK_THROW);

    const bool defending = kp::Input::GetKey(DefendKey);
    if (defending || keyboardDefending_) defendKeyDown = defending;
    keyboardDefending_ = defending;
}

void InputManager::JoyPadControls() {
    const kp::Vec2 stick = kp::NormalizedOrZero(
        kp::Vec2(kp::Input::GetAxis("Joypad Left-Right"), kp::Input::GetAxis("Joypad Up-Down")));
    // The exact comparison relies on a centred stick giving a true zero vector.
    const bool steering = stick != kp::Vec2(0, 0);
    if (steering || joypadSteering_) dir = stick;
    joypadSteering_ = steering;
    InputEvent(dir);

    if (kp::Input::GetJoypadButtonDown(JoypadPunch)) CombatInputEvent(INPUTACTION::PUNCH);
    if (kp::Input::GetJoypadButtonDown(JoypadKick)) CombatInputEvent(INPUTACTION::KICK);
    if (kp::Input::GetJoypadButton(JoypadJump)) CombatInputEvent(INPUTACTION::JUMP);

    const bool defending = kp::Input::GetJoypadButton(JoypadDefend);
    if (defending || joypadDefending_) defendKeyDown = defending;
    joypadDefending_ = defending;
}

// The first part runs whatever `state` is, because it also normalizes what the other steps wrote:
// (1, 1) becomes about (0.71, 0.71), so diagonals are no faster. `state` decides only about the
// panel.
void InputManager::TouchScreenControls(bool state) {
    dir = kp::NormalizedOrZero(dir);
    InputEvent(dir);

    if (!_UIManager) return;
    // TouchScreenActive remembers whether the panel was opened, so the menu calls happen only when
    // `state` changes and not every frame.
    if (state && !TouchScreenActive) {
        _UIManager->ShowMenu(kTouchPanel, false);
        TouchScreenActive = true;
    } else if (!state && TouchScreenActive) {
        TouchScreenActive = false;
        _UIManager->CloseMenu(kTouchPanel);
    }
}

}  // namespace KEZO
