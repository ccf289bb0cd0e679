#pragma once
// The level's input hub: turns keyboard, joypad and the on-screen touch controls into two
// process-wide events, a movement direction every frame and discrete combat actions, and holds
// the defend control as a flag that the fighter polls.
//
// Like a phone build, the hub switches keyboard and joypad off and touch on when it starts. On a
// desktop the program then turns keyboard polling back on (and joypad polling while a game
// controller is connected) through `desktopKeyboardAndJoypad`, unless the run is touch-only.
// The joypad is polled after the keyboard, so while a controller is connected its stick and
// defend button decide the direction and the defend flag; keys still punch, kick and jump.
#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"

namespace KEZO {

class UIManager;

class InputManager : public kp::Component {
    KEZO_COMPONENT(InputManager)
  public:
    bool UseKeyboardInput = false;    // poll the keyboard (forced off at start)
    bool UseJoypadInput = false;      // poll the joypad (forced off at start)
    bool UseTouchScreenInput = true;  // use the on-screen controls (forced on at start)
    kp::KeyCode Left = kp::KeyCode::LeftArrow;
    kp::KeyCode Right = kp::KeyCode::RightArrow;
    kp::KeyCode Up = kp::KeyCode::UpArrow;
    kp::KeyCode Down = kp::KeyCode::DownArrow;
    kp::KeyCode PunchKey = kp::KeyCode::C;
    kp::KeyCode KickKey = kp::KeyCode::X;
    kp::KeyCode DefendKey = kp::KeyCode::Z;
    kp::KeyCode JumpKey = kp::KeyCode::Space;
    kp::KeyCode PK_PickupKey = kp::KeyCode::D;  // lift or item
    kp::KeyCode PK_ThrowKey = kp::KeyCode::D;   // the pick-up key by default
    int JoypadPunch = 2;                        // joypad buttons (A=0, B=1, X=2, Y=3)
    int JoypadKick = 3;
    int JoypadDefend = 1;
    int JoypadJump = 0;

    // The movement direction, raised every frame (and once more by keyboard or joypad polling).
    static inline kp::Event<kp::Vec2> onInputEvent;
    // Combat actions, raised as they happen.
    static inline kp::Event<INPUTACTION> onCombatInputEvent;

    kp::Ref<UIManager> _UIManager;   // the level's screen manager, found at start
    kp::Vec2 dir{0, 0};              // written by the joystick or by polling
    bool TouchScreenActive = false;  // the "TouchScreenControls" panel is shown
    // The defend control is held; kept across scenes until the next write.
    static inline bool defendKeyDown = false;

    // Platform setting of desktop builds: after the phone-like start, poll the keyboard (and the
    // joypad while a controller is connected). Off on phones and in touch-only runs.
    static inline bool desktopKeyboardAndJoypad = false;

    // Raises onInputEvent with `dir` when it has subscribers.
    static void InputEvent(kp::Vec2 dir);
    // Raises onCombatInputEvent with `action` when it has subscribers.
    static void CombatInputEvent(INPUTACTION action);
    // Sets the held defend flag.
    static void OnDefendButtonPress(bool state);
    static bool isDefendKeyDown() { return defendKeyDown; }

    // By-name forms for authored actions and UI bindings (actions by number).
    void CombatInputEventByNumber(int action) { CombatInputEvent(static_cast<INPUTACTION>(action)); }
    void OnDefendButtonPressNamed(bool state) { OnDefendButtonPress(state); }

    void Start() override;
    void Update() override;

  private:
    void KeyboardControls();
    void JoyPadControls();
    void TouchScreenControls(bool state);
    void FollowDesktopDevices();

    // What keyboard and joypad held last frame, so that they write the direction and the defend
    // flag only while held and in the frame they are let go.
    bool keyboardSteering_ = false;
    bool keyboardDefending_ = false;
    bool joypadSteering_ = false;
    bool joypadDefending_ = false;
};

}  // namespace KEZO
