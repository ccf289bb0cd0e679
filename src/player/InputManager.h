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
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"

namespace KEZO {

class UIManager;

class InputManager : public kezo::platform::Component {
    KEZO_COMPONENT(InputManager)
  public:
    bool UseKeyboardInput = false;    // poll the keyboard (forced off at start)
    bool UseJoypadInput = false;      // poll the joypad (forced off at start)
    bool UseTouchScreenInput = true;  // use the on-screen controls (forced on at start)
    kezo::platform::KeyCode Left = kezo::platform::KeyCode::LeftArrow;
    kezo::platform::KeyCode Right = kezo::platform::KeyCode::RightArrow;
    kezo::platform::KeyCode Up = kezo::platform::KeyCode::UpArrow;
    kezo::platform::KeyCode Down = kezo::platform::KeyCode::DownArrow;
    kezo::platform::KeyCode PunchKey = kezo::platform::KeyCode::C;
    kezo::platform::KeyCode KickKey = kezo::platform::KeyCode::X;
    kezo::platform::KeyCode DefendKey = kezo::platform::KeyCode::Z;
    kezo::platform::KeyCode JumpKey = kezo::platform::KeyCode::Space;
    kezo::platform::KeyCode PK_PickupKey = kezo::platform::KeyCode::D;  // lift or item
    kezo::platform::KeyCode PK_ThrowKey = kezo::platform::KeyCode::D;   // the pick-up key by default
    int JoypadPunch = 2;                                                // joypad buttons (A=0, B=1, X=2, Y=3)
    int JoypadKick = 3;
    int JoypadDefend = 1;
    int JoypadJump = 0;

    // The movement direction, raised every frame (and once more by keyboard or joypad polling).
    static inline kezo::platform::Event<kezo::platform::Vec2> onInputEvent;
    // Combat actions, raised as they happen.
    static inline kezo::platform::Event<INPUTACTION> onCombatInputEvent;

    kezo::platform::Ref<UIManager> _UIManager;  // the level's screen manager, found at start
    kezo::platform::Vec2 dir{0, 0};             // written by the joystick or by polling
    bool TouchScreenActive = false;             // the "TouchScreenControls" panel is shown
    // The defend control is held; kept across scenes until the next write.
    static inline bool defendKeyDown = false;

    // Platform setting of desktop builds: after the phone-like start, poll the keyboard (and the
    // joypad while a controller is connected). Off on phones and in touch-only runs.
    static inline bool desktopKeyboardAndJoypad = false;

    // Raises onInputEvent with `dir` when it has subscribers.
    static void InputEvent(kezo::platform::Vec2 dir);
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
};

}  // namespace KEZO
