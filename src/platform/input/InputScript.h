#pragma once
// Input events and input scripts. Every input a run sees, from a device, a script or a bot, is an
// InputEvent stamped with the frame that applies it; a script is a file of such events, one JSON
// object a line, in frame order (frames count from 1, the value Time::runFrameCount() has in the
// frame: a frame a full-screen ad pauses the game in counts too). A recording is written in the
// same format, so replaying it gives the same input frame for frame.
//
//   {"frame": 5, "key": "c", "down": true}                       key "c" goes down in frame 5
//   {"frame": 9, "key": "c", "down": false}                      and comes up in frame 9
//   {"frame": 5, "axis": "Joypad Left-Right", "value": 1}        axis value in [-1, 1], kept until changed
//   {"frame": 5, "button": 0, "down": true}                      joypad button (A=0, B=1, X=2, Y=3, ...)
//   {"frame": 5, "touch": 0, "x": 100, "y": 200, "phase": "began"}  phase: began, moved, ended, canceled
//   {"frame": 5, "mouse": [100, 200], "down": true}              pointer move; "down" presses or releases
//                                                                ("mouseButton": 0 left, 1 right, 2 middle)
//   {"frame": 5, "text": "abc"}                                  text typed in frame 5
//
// Positions are screen pixels, origin bottom-left, y up. Blank lines are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/KeyCode.h"

namespace kezo::platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// The two joypad axes, by index.
enum class JoypadAxis { LeftRight = 0, UpDown = 1 };
constexpr int kJoypadAxisCount = 2;
// Joypad buttons 0 to 10 in the game-controller layout: A, B, X, Y, Back, Guide, Start, left stick,
// right stick, left shoulder, right shoulder. The direction pad feeds the axes.
constexpr int kJoypadButtonCount = 11;
// Mouse buttons: 0 left, 1 right, 2 middle.
constexpr int kMouseButtonCount = 3;

// The axis names GetAxis knows: "Joypad Left-Right" (right positive), "Joypad Up-Down" (up positive).
std::string_view AxisName(JoypadAxis axis);
std::optional<JoypadAxis> ParseAxisName(std::string_view name);
// "began", "moved", "stationary", "ended", "canceled".
std::string_view TouchPhaseName(TouchPhase phase);

enum class InputEventKind { Key, Axis, JoypadButton, Touch, Mouse, Text };

struct InputEvent {
    int64_t frame = 0;  // frame that applies the event (from 1)
    InputEventKind kind = InputEventKind::Key;
    KeyCode key = KeyCode::None;  // Key
    bool down = false;            // Key, JoypadButton, Mouse (with hasButton)
    JoypadAxis axis = JoypadAxis::LeftRight;
    float value = 0;                       // Axis, in [-1, 1]
    int button = 0;                        // JoypadButton index, or Mouse button index
    bool hasButton = false;                // Mouse: the event presses or releases `button`
    int fingerId = 0;                      // Touch
    TouchPhase phase = TouchPhase::Began;  // Touch: Began, Moved, Ended or Canceled
    Vec2 position{0};                      // Touch, Mouse: screen pixels, origin bottom-left
    std::string text;                      // Text (UTF-8)

    bool operator==(const InputEvent&) const = default;

    static InputEvent Key(int64_t frame, KeyCode key, bool down);
    static InputEvent Axis(int64_t frame, JoypadAxis axis, float value);
    static InputEvent Button(int64_t frame, int button, bool down);
    static InputEvent Touch(int64_t frame, int fingerId, Vec2 position, TouchPhase phase);
    // A pointer move to `position`.
    static InputEvent MouseMove(int64_t frame, Vec2 position);
    // A pointer press or release of `button` at `position`.
    static InputEvent MouseButton(int64_t frame, Vec2 position, int button, bool down);
    static InputEvent Text(int64_t frame, std::string text);
};

// Reads one script line (no newline). On failure returns nothing and sets `error` to the member
// and what is wrong ("down: expected true or false, found number"), without file or line.
std::optional<InputEvent> ParseInputLine(std::string_view line, std::string* error);
// Reads a whole script. On failure returns false with `error` = "FILE:LINE: member: what is wrong"
// (no member for a fault of the whole line).
// Checks that frames never go back and that touches begin before they move or end.
bool ParseInputScript(std::string_view text, const std::string& fileName, std::vector<InputEvent>& out,
                      std::string* error);
// Reads a script file; errors as ParseInputScript, or "FILE: cannot be read".
bool LoadInputScript(const std::string& path, std::vector<InputEvent>& out, std::string* error);
// One script line for the event, without a newline; ParseInputLine reads it back exactly.
std::string FormatInputLine(const InputEvent& event);

}  // namespace kezo::platform
