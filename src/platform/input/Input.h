#pragma once
// Player input: keyboard keys, the two joypad axes and joypad buttons of the first game
// controller, touches, and the mouse (which also counts as touch finger 0 while no real touch is
// down, so desktop clicks drive touch controls).
//
// Game code asks the static `Input` facade. The `InputSystem` builds each frame's input at the
// start of the frame, before physics, from the frame's events: those of an input script
// (`--input`), those queued by code (a bot, tests) and, in a window run, those of the SDL devices.
// Every event it applies can be recorded to a script (`--record`) that replays the run.
//
// Edges: GetKeyDown/GetKeyUp (and the joypad and mouse button forms) are true in exactly the one
// frame that applies the press or release; a press and release in the same frame show both edges
// and leave the key up. Screen positions are drawable pixels, origin bottom-left, y up, as the
// renderer's screen space (CameraMath.h).
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/input/InputScript.h"
#include "platform/input/KeyCode.h"

namespace kezo::platform {

class RenderDevice;
class InputDevices;

// One finger on the screen as this frame sees it.
struct Touch {
    int fingerId = 0;       // stable while the finger is down; the lowest free id when it begins
    Vec2 position{0};       // screen pixels, origin bottom-left
    Vec2 deltaPosition{0};  // pixels moved since the last frame (zero in the Began frame)
    TouchPhase phase = TouchPhase::Began;
};

// The input of the current frame, built from events. The system owns one; tests may drive one.
class InputState {
  public:
    // Starts a frame: clears last frame's edges and text, drops touches that ended, and turns the
    // rest Stationary (or ends those that began and ended within the last frame).
    void BeginFrame();
    // Applies one event in this frame.
    void Apply(const InputEvent& event);

    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    // Any key held / any key (or mouse or joypad button) went down this frame.
    bool anyKey() const;
    bool anyKeyDown() const;
    // Axis value in [-1, 1].
    float GetAxis(JoypadAxis axis) const { return axes_[static_cast<int>(axis)]; }
    bool GetJoypadButton(int button) const;
    bool GetJoypadButtonDown(int button) const;
    bool GetJoypadButtonUp(int button) const;
    // Touches of this frame in the order they began (Ended and Canceled ones in their last frame).
    const std::vector<Touch>& touches() const { return touches_; }
    Vec2 mousePosition() const { return mouse_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    // Text typed this frame (UTF-8); Return and keypad Enter add '\n', Backspace adds '\b'.
    const std::string& inputString() const { return text_; }

  private:
    struct TouchExtra {
        bool fromMouse = false;
        bool endPending = false;  // began and ended in one frame: the end shows next frame
        TouchPhase pendingPhase = TouchPhase::Ended;
        Vec2 pendingPosition{0};
        Vec2 frameStart{0};
    };
    int FindLive(int fingerId, bool fromMouse) const;
    bool AnyRealTouchLive() const;
    void TouchBegan(int fingerId, bool fromMouse, Vec2 position);
    void TouchMoved(int index, Vec2 position);
    void TouchEnded(int index, Vec2 position, TouchPhase phase);
    bool Live(int index) const;

    std::bitset<kKeyCodeCount> keyHeld_, keyDown_, keyUp_;
    float axes_[kJoypadAxisCount] = {0, 0};
    std::bitset<kJoypadButtonCount> buttonHeld_, buttonDown_, buttonUp_;
    std::bitset<kMouseButtonCount> mouseHeld_, mouseDown_, mouseUp_;
    Vec2 mouse_{0};
    std::vector<Touch> touches_;
    std::vector<TouchExtra> touchExtra_;  // parallel to touches_
    std::string text_;
};

// How the input system is set up. Defaults live here.
struct InputSystemDef {
    bool devices = false;           // read SDL's keyboard, mouse, touch, controllers and window close
    bool keyboardAndJoypad = true;  // false: keys and joypad read as idle, as on a phone
    float deadZone = 0.2f;          // share of the stick's travel around the centre that reads as 0
};

class InputSystem : public EngineSystem {
  public:
    explicit InputSystem(const InputSystemDef& def = {});
    ~InputSystem() override;

    // Adds an input system to the engine unless it has one; returns the engine's system.
    static InputSystem* Install(Engine& engine, const InputSystemDef& def = {});
    // The input system the Input facade reads, or nullptr.
    static InputSystem* Active();

    // Drives the run from a script file. False with "FILE:LINE: what is wrong" (nothing changes).
    bool LoadScript(const std::string& path, std::string* error);
    // Drives the run from events in frame order; events of frames already past are dropped.
    void SetScript(std::vector<InputEvent> events);
    // True once every script event has been applied (also with no script).
    bool scriptFinished() const { return nextScriptEvent_ >= script_.size(); }

    // Writes every event applied from now on to `path` (the script format), flushed every frame.
    // False with a message naming the file when it cannot be created.
    bool StartRecording(const std::string& path, std::string* error);
    // Closes the recording.
    void StopRecording();
    // True once a line of the recording could not be written (disk full, a device that takes
    // nothing): the recording is incomplete.
    bool recordingFailed() const { return recordFailed_; }

    // Queues an event that the next frame applies (its frame is set then); for bots and tests.
    void Queue(const InputEvent& event);

    // The screen that converts SDL window positions to screen pixels; nullptr for a 1280x720
    // screen of window points. The device must outlive the system or be unset first.
    void SetScreen(const RenderDevice* device) { screen_ = device; }

    const InputState& state() const { return state_; }
    // The events applied this frame, in order (after the touch-only filter).
    const std::vector<InputEvent>& frameEvents() const { return frameEvents_; }
    // True while a game controller is open.
    bool joypadConnected() const;
    // Raised at the start of a frame when the window gained (true) or lost (false) the focus; the
    // desktop stand-in for a phone app going to the background and back.
    Event<bool>& focusChanged() { return focusChanged_; }

    void BeginFrame() override;

  private:
    InputSystemDef def_;
    InputState state_;
    std::unique_ptr<InputDevices> devices_;
    const RenderDevice* screen_ = nullptr;
    std::vector<InputEvent> script_;
    size_t nextScriptEvent_ = 0;
    std::vector<InputEvent> queued_;
    std::vector<InputEvent> frameEvents_;
    std::vector<InputEvent> scratch_;
    std::FILE* record_ = nullptr;
    std::string recordPath_;
    bool recordFailed_ = false;
    bool warnedFiltered_ = false;
    Event<bool> focusChanged_;
};

// The input of the current frame, for game code. Without an input system everything reads idle.
class Input {
  public:
    // True while the key is held.
    static bool GetKey(KeyCode key);
    // True in the frame the key went down.
    static bool GetKeyDown(KeyCode key);
    // True in the frame the key came up.
    static bool GetKeyUp(KeyCode key);
    // True while any key is held.
    static bool anyKey();
    // True in a frame where any key, mouse button or joypad button went down.
    static bool anyKeyDown();

    // Value in [-1, 1] of "Joypad Left-Right" (right positive) or "Joypad Up-Down" (up positive),
    // with the dead zone applied. Other names log an error once and read 0.
    static float GetAxis(std::string_view name);
    static float GetAxis(JoypadAxis axis);

    // Joypad buttons 0 to 10: A=0, B=1, X=2, Y=3 (then Back, Guide, Start, sticks, shoulders).
    // True while held / in the frame it went down / in the frame it came up.
    static bool GetJoypadButton(int button);
    static bool GetJoypadButtonDown(int button);
    static bool GetJoypadButtonUp(int button);

    // Number of touches this frame (the mouse counts as one while its left button is down and
    // no real touch is).
    static int touchCount();
    // Touch `index` in [0, touchCount()); out of range logs an error and returns a default touch.
    static Touch GetTouch(int index);

    // Mouse position in screen pixels, origin bottom-left.
    static Vec2 mousePosition();
    // Mouse buttons 0 left, 1 right, 2 middle: held / went down this frame / came up this frame.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // Text typed this frame (UTF-8; '\n' for Return, '\b' for Backspace).
    static const std::string& inputString();
};

}  // namespace kezo::platform
