// What the desktop and web input backends make of their devices' state alike: the controller's
// buttons and stick, fingers and folded moves. Each backend only reads its own devices.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/input/InputDevices.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

void InputDevices::LogControllerConnected(const char* name) {
    // The name may be null, and building a std::string from a null pointer is undefined, hence the
    // fallback.
    Log::Info(std::string("Input: game controller '") + (name ? name : "unnamed") + "' connected");
}

// Sends an up event just for buttons recorded as down: with buttonsHeld_ at binary 101, buttons 0
// and 2 are released.
void InputDevices::ReleaseController(std::vector<InputEvent>& out) {
    Log::Info("Input: game controller disconnected");
    // Nothing may stay held or tilted once the pad is gone.
    for (int b = 0; b < kJoypadButtonCount; ++b)
        if (buttonsHeld_ & (1u << b)) out.push_back(InputEvent::Button(0, b, false));
    buttonsHeld_ = 0;
    // A direction left set here would override the stick of the next controller.
    dpad_ = 0;
    for (int a = 0; a < kJoypadAxisCount; ++a) {
        if (axes_[a] != 0) out.push_back(InputEvent::Axis(0, static_cast<JoypadAxis>(a), 0));
        axes_[a] = 0;
    }
}

// Compares with the recorded bit, so a caller may pass the full state every frame and still get
// one event per change. `b` must stay below 32, the width of the mask.
void InputDevices::SetButton(int b, bool down, std::vector<InputEvent>& out) {
    uint32_t bit = 1u << b;
    if (down == ((buttonsHeld_ & bit) != 0)) return;
    buttonsHeld_ = down ? (buttonsHeld_ | bit) : (buttonsHeld_ & ~bit);
    out.push_back(InputEvent::Button(0, b, down));
}

void InputDevices::ShapeStick(float& x, float& y) const {
    // A radial dead zone keeps diagonals round; what is left is stretched back to the full range.
    float length = std::sqrt(x * x + y * y);
    if (length <= deadZone_) {
        x = y = 0;
    } else {
        // Here length is above deadZone_ and so above 0, which makes the division valid. With a
        // dead zone of 0.2, x = 0.6 and y = 0 give (0.6 - 0.2) / 0.8 = 0.5, so x becomes 0.5. A
        // corner at (1, 1) is capped to length 1, about 0.71 on each axis.
        float scale = std::min(1.0f, (length - deadZone_) / (1.0f - deadZone_)) / length;
        x = std::clamp(x * scale, -1.0f, 1.0f);
        y = std::clamp(y * scale, -1.0f, 1.0f);
    }
    if (dpad_) {
        // Opposite directions cancel to 0, and a diagonal such as right with up gives a full 1 on
        // both axes.
        x = static_cast<float>(((dpad_ & kDpadRight) ? 1 : 0) - ((dpad_ & kDpadLeft) ? 1 : 0));
        y = static_cast<float>(((dpad_ & kDpadUp) ? 1 : 0) - ((dpad_ & kDpadDown) ? 1 : 0));
    }
}

void InputDevices::ReportAxes(float x, float y, std::vector<InputEvent>& out) {
    const float values[kJoypadAxisCount] = {x, y};
    for (int a = 0; a < kJoypadAxisCount; ++a) {
        // Exact comparison is enough, as the value is checked against the very one last reported.
        if (values[a] == axes_[a]) continue;
        axes_[a] = values[a];
        out.push_back(InputEvent::Axis(0, static_cast<JoypadAxis>(a), values[a]));
    }
}

int InputDevices::FingerId(int64_t deviceFinger, bool begin) {
    auto it = fingers_.find(deviceFinger);
    if (it != fingers_.end()) return it->second;
    if (!begin) return -1;
    int id = 0;
    // The break skips ++id, so id stays at the first free number. With 0 and 1 in use and 0
    // lifted, the next finger gets 0 again.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [finger, used] : fingers_)
            taken = taken || used == id;
        if (!taken) break;
    }
    fingers_[deviceFinger] = id;
    return id;
}

Vec2 InputDevices::WindowToScreen(const RenderDevice* screen, float x, float y) {
    if (screen) return screen->WindowToScreen(Vec2(x, y));
    // Flips y to an origin at the bottom: (100, 20) becomes (100, 700).
    return Vec2(x, 720.0f - y);
}

// Expects `e` to be a move, as it doesn't check that itself. Only the last event is considered, so
// a click or key between two moves keeps both moves and their order.
void InputDevices::AppendMove(std::vector<InputEvent>& out, const InputEvent& e) {
    if (!out.empty()) {
        InputEvent& last = out.back();
        bool sameMouse =
            e.kind == InputEventKind::Mouse && last.kind == InputEventKind::Mouse && !last.hasButton;
        bool sameTouch = e.kind == InputEventKind::Touch && last.kind == InputEventKind::Touch &&
                         last.phase == TouchPhase::Moved && last.fingerId == e.fingerId;
        if (sameMouse || sameTouch) {
            last.position = e.position;
            return;
        }
    }
    out.push_back(e);
}

void InputDevices::AppendText(std::vector<InputEvent>& out, const std::string& text) {
    // Any other event in between, such as a Key, starts a new Text event, which keeps typing in
    // order with the keys.
    if (!out.empty() && out.back().kind == InputEventKind::Text)
        out.back().text += text;
    else
        out.push_back(InputEvent::Text(0, text));
}

}  // namespace kezo::platform
