// The web side of input: the page's touches (every finger, so the stick is held while the other
// hand taps the buttons), the mouse as a pointer, the keyboard and the browser's gamepad API, all
// through Emscripten's html5.h. The browser calls our handlers between frames; Poll hands the
// events collected since the last frame to the input system, in the order they happened.
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/InputDevices.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

namespace {

constexpr const char* kCanvas = "#canvas";

// One browser input as it came: positions in CSS pixels of the canvas, origin top-left.
struct PageInput {
    enum class Kind { Key, Text, MouseMove, MouseButton, TouchBegin, TouchMove, TouchEnd, TouchCancel };
    Kind kind = Kind::Key;
    KeyCode key = KeyCode::None;
    bool down = false;
    int button = 0;
    long finger = 0;
    float x = 0, y = 0;
    std::string text;
};

std::vector<PageInput>& Pending() {
    static auto* pending = new std::vector<PageInput>();
    return *pending;
}

KeyCode TranslateKey(const EmscriptenKeyboardEvent& e) {
    std::string_view key = e.key, code = e.code;
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (code[3] - 'A'));
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (code[5] - '0'));
    if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad0) + (code[6] - '0'));
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
        int n = key.size() == 2 ? key[1] - '0' : (key[1] - '0') * 10 + (key[2] - '0');
        if (n >= 1 && n <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1);
    }
    struct Name {
        const char* code;
        KeyCode key;
    };
    static const Name names[] = {
        {"Backspace", KeyCode::Backspace},
        {"Tab", KeyCode::Tab},
        {"Enter", KeyCode::Return},
        {"Escape", KeyCode::Escape},
        {"Space", KeyCode::Space},
        {"Delete", KeyCode::Delete},
        {"Insert", KeyCode::Insert},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"PageUp", KeyCode::PageUp},
        {"PageDown", KeyCode::PageDown},
        {"ArrowUp", KeyCode::UpArrow},
        {"ArrowDown", KeyCode::DownArrow},
        {"ArrowRight", KeyCode::RightArrow},
        {"ArrowLeft", KeyCode::LeftArrow},
        {"NumpadEnter", KeyCode::KeypadEnter},
        {"NumpadAdd", KeyCode::KeypadPlus},
        {"NumpadSubtract", KeyCode::KeypadMinus},
        {"NumpadMultiply", KeyCode::KeypadMultiply},
        {"NumpadDivide", KeyCode::KeypadDivide},
        {"NumpadDecimal", KeyCode::KeypadPeriod},
        {"ShiftLeft", KeyCode::LeftShift},
        {"ShiftRight", KeyCode::RightShift},
        {"ControlLeft", KeyCode::LeftControl},
        {"ControlRight", KeyCode::RightControl},
        {"AltLeft", KeyCode::LeftAlt},
        {"AltRight", KeyCode::RightAlt},
        {"Minus", KeyCode::Minus},
        {"Equal", KeyCode::Equals},
        {"Comma", KeyCode::Comma},
        {"Period", KeyCode::Period},
        {"Slash", KeyCode::Slash},
        {"Semicolon", KeyCode::Semicolon},
        {"Quote", KeyCode::Quote},
        {"BracketLeft", KeyCode::LeftBracket},
        {"BracketRight", KeyCode::RightBracket},
        {"Backslash", KeyCode::Backslash},
        {"Backquote", KeyCode::BackQuote},
    };
    for (const Name& n : names)
        if (code == n.code) return n.key;
    return KeyCode::None;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    KeyCode key = TranslateKey(*e);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // A printable key (one character, no shortcut modifier) types its character, as text input does.
    std::string_view typed = e->key;
    bool printable =
        down && !e->ctrlKey && !e->metaKey && !typed.empty() &&
        (typed.size() == 1 ? typed[0] >= 0x20
                           : (static_cast<unsigned char>(typed[0]) >= 0xC0 && typed.size() <= 4));
    if (printable) {
        PageInput text;
        text.kind = PageInput::Kind::Text;
        text.text = std::string(typed);
        Pending().push_back(std::move(text));
    }
    if (key == KeyCode::None) return EM_FALSE;
    if (!e->repeat) {
        PageInput in;
        in.kind = PageInput::Kind::Key;
        in.key = key;
        in.down = down;
        Pending().push_back(in);
    } else if (down && (key == KeyCode::Return || key == KeyCode::KeypadEnter || key == KeyCode::Backspace)) {
        // Held Return and Backspace repeat in typed text like the characters do.
        PageInput text;
        text.kind = PageInput::Kind::Text;
        text.text = key == KeyCode::Backspace ? "\b" : "\n";
        Pending().push_back(std::move(text));
    }
    // The page must not scroll on arrows and space, nor leave on Backspace; function keys (reload,
    // developer tools) stay the browser's.
    return (key >= KeyCode::F1 && key <= KeyCode::F12) ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    PageInput in;
    in.x = static_cast<float>(e->targetX);
    in.y = static_cast<float>(e->targetY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        in.kind = PageInput::Kind::MouseMove;
    } else {
        // DOM buttons: 0 left, 1 middle, 2 right; ours: 0 left, 1 right, 2 middle.
        int button = e->button == 0 ? 0 : e->button == 2 ? 1 : e->button == 1 ? 2 : -1;
        if (button < 0) return EM_FALSE;
        in.kind = PageInput::Kind::MouseButton;
        in.button = button;
        in.down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    }
    Pending().push_back(in);
    return EM_TRUE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
    PageInput::Kind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PageInput::Kind::TouchBegin
                           : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PageInput::Kind::TouchMove
                           : type == EMSCRIPTEN_EVENT_TOUCHEND  ? PageInput::Kind::TouchEnd
                                                                : PageInput::Kind::TouchCancel;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        PageInput in;
        in.kind = kind;
        in.finger = t.identifier;
        in.x = static_cast<float>(t.targetX);
        in.y = static_cast<float>(t.targetY);
        Pending().push_back(in);
    }
    // Handled touches neither scroll, zoom nor turn into emulated mouse clicks.
    return EM_TRUE;
}

// Browser gamepads in the standard mapping, to our game-controller buttons (A, B, X, Y, Back,
// Guide, Start, left stick, right stick, left shoulder, right shoulder).
constexpr int kStandardButton[kJoypadButtonCount] = {0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5};

// Sets the page's handlers (keys on the window, the pointer and touches on the canvas); all null
// takes them off again.
void Listen(void* user, em_key_callback_func onKey, em_mouse_callback_func onMouse,
            em_touch_callback_func onTouch) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, onKey);
    emscripten_set_mousedown_callback(kCanvas, user, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(kCanvas, user, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(kCanvas, user, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(kCanvas, user, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, user, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, user, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, user, EM_TRUE, onTouch);
}

}  // namespace

InputDevices::InputDevices(float deadZone) : deadZone_(std::clamp(deadZone, 0.0f, 0.95f)) {
    Listen(this, OnKey, OnMouse, OnTouch);
    started_ = true;
    controllers_ = emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS;
}

InputDevices::~InputDevices() {
    Listen(nullptr, nullptr, nullptr, nullptr);
    Pending().clear();
}

// The browser has no controller objects to open: the first connected gamepad is "open" while it
// stays connected, and controllerInstance_ holds its index.
void InputDevices::OpenFirstController() {
    if (!controllers_ || controllerInstance_ >= 0) return;
    int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count; ++i) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected) continue;
        controllerInstance_ = i;
        LogControllerConnected(pad.id[0] ? pad.id : nullptr);
        return;
    }
}

void InputDevices::CloseController(std::vector<InputEvent>& out) {
    if (controllerInstance_ < 0) return;
    controllerInstance_ = -1;
    ReleaseController(out);
}

void InputDevices::ReadAxes(std::vector<InputEvent>& out) {
    float x = 0, y = 0;
    if (controllerInstance_ >= 0) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(controllerInstance_, &pad) == EMSCRIPTEN_RESULT_SUCCESS &&
            pad.connected) {
            x = pad.numAxes > 0 ? static_cast<float>(pad.axis[0]) : 0.0f;
            y = pad.numAxes > 1 ? -static_cast<float>(pad.axis[1]) : 0.0f;  // the browser's y points down
            if (pad.numButtons > 15) {
                dpad_ = (pad.digitalButton[12] ? kDpadUp : 0) | (pad.digitalButton[13] ? kDpadDown : 0) |
                        (pad.digitalButton[14] ? kDpadLeft : 0) | (pad.digitalButton[15] ? kDpadRight : 0);
            }
            ShapeStick(x, y);
            for (int b = 0; b < kJoypadButtonCount; ++b) {
                int standard = kStandardButton[b];
                SetButton(b, standard < pad.numButtons && pad.digitalButton[standard], out);
            }
        }
    }
    ReportAxes(x, y, out);
}

void InputDevices::Poll(const RenderDevice* screen, std::vector<InputEvent>& out, bool& quit, int& focus) {
    // A page is never closed from inside, and its hiding and showing is the page life's
    // (PageLife.h), which tells the ad layer at once rather than at the next frame.
    (void)quit;
    (void)focus;
    if (!started_) return;
    auto toScreen = [screen](float x, float y) { return WindowToScreen(screen, x, y); };
    std::vector<PageInput> pending;
    pending.swap(Pending());
    for (const PageInput& in : pending) {
        switch (in.kind) {
            case PageInput::Kind::Key:
                out.push_back(InputEvent::Key(0, in.key, in.down));
                break;
            case PageInput::Kind::Text:
                AppendText(out, in.text);
                break;
            case PageInput::Kind::MouseMove:
                AppendMove(out, InputEvent::MouseMove(0, toScreen(in.x, in.y)));
                break;
            case PageInput::Kind::MouseButton:
                out.push_back(InputEvent::MouseButton(0, toScreen(in.x, in.y), in.button, in.down));
                break;
            case PageInput::Kind::TouchBegin: {
                int id = FingerId(in.finger, true);
                out.push_back(InputEvent::Touch(0, id, toScreen(in.x, in.y), TouchPhase::Began));
                break;
            }
            case PageInput::Kind::TouchMove: {
                int id = FingerId(in.finger, false);
                if (id < 0) break;
                AppendMove(out, InputEvent::Touch(0, id, toScreen(in.x, in.y), TouchPhase::Moved));
                break;
            }
            case PageInput::Kind::TouchEnd:
            case PageInput::Kind::TouchCancel: {
                int id = FingerId(in.finger, false);
                if (id < 0) break;
                out.push_back(InputEvent::Touch(
                    0, id, toScreen(in.x, in.y),
                    in.kind == PageInput::Kind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled));
                fingers_.erase(in.finger);
                break;
            }
        }
    }
    if (controllers_) {
        emscripten_sample_gamepad_data();
        if (controllerInstance_ >= 0) {
            EmscriptenGamepadEvent pad;
            if (emscripten_get_gamepad_status(controllerInstance_, &pad) != EMSCRIPTEN_RESULT_SUCCESS ||
                !pad.connected) {
                CloseController(out);
            }
        }
        OpenFirstController();
    }
    ReadAxes(out);
}

}  // namespace kezo::platform
