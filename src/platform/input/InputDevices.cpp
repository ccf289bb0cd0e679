/*
 * Drains SDL's event queue on each Poll and translates it into engine input events. Keys, mouse,
 * touches and controller buttons are handled as they come off the queue, while the stick is
 * sampled once at the end, when the d-pad bits and any controller swap are up to date. The
 * constructor records in started_ and controllers_ which subsystems came up; Poll,
 * OpenFirstController and the destructor act on those flags. The d-pad bits, held buttons, last
 * axes and finger ids carry over between Polls, so that changes can be told from unchanged state.
 */
#include "platform/input/InputDevices.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

namespace {

// Maps runs of keys by offset and the rest by the switch. The offsets need KeyCode to keep its
// letters, digits, F-keys and keypad digits consecutive: SDLK_c is 2 past SDLK_a, so it becomes
// KeyCode::A + 2. A key with no mapping gives None, which Poll drops.
KeyCode TranslateKey(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sym - SDLK_F1));
    // SDL places keypad 0 after keypad 9, so 0 can't join this run and has its own case below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Keypad1) + (sym - SDLK_KP_1));
    switch (sym) {
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // a phone's back button
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_INSERT:
            return KeyCode::Insert;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_PAGEUP:
            return KeyCode::PageUp;
        case SDLK_PAGEDOWN:
            return KeyCode::PageDown;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_KP_0:
            return KeyCode::Keypad0;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDLK_KP_PLUS:
            return KeyCode::KeypadPlus;
        case SDLK_KP_MINUS:
            return KeyCode::KeypadMinus;
        case SDLK_KP_MULTIPLY:
            return KeyCode::KeypadMultiply;
        case SDLK_KP_DIVIDE:
            return KeyCode::KeypadDivide;
        case SDLK_KP_PERIOD:
            return KeyCode::KeypadPeriod;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_MINUS:
            return KeyCode::Minus;
        case SDLK_EQUALS:
            return KeyCode::Equals;
        case SDLK_COMMA:
            return KeyCode::Comma;
        case SDLK_PERIOD:
            return KeyCode::Period;
        case SDLK_SLASH:
            return KeyCode::Slash;
        case SDLK_SEMICOLON:
            return KeyCode::Semicolon;
        case SDLK_QUOTE:
            return KeyCode::Quote;
        case SDLK_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDLK_BACKSLASH:
            return KeyCode::Backslash;
        case SDLK_BACKQUOTE:
            return KeyCode::BackQuote;
        default:
            return KeyCode::None;
    }
}

// SDL gives finger positions as 0..1 shares of the window with y pointing down, so they are scaled
// by the screen size and y is flipped. Without a screen, (0.25, 0.25) becomes (320, 540).
Vec2 TouchToScreen(const RenderDevice* screen, float x, float y) {
    float w = screen ? static_cast<float>(screen->width()) : 1280.0f;
    float h = screen ? static_cast<float>(screen->height()) : 720.0f;
    return Vec2(x * w, (1.0f - y) * h);
}

// A Sint16 reaches one step further below zero than above it. Dividing each side by its own limit
// makes both ends exact: -32768 gives -1 and 32767 gives 1.
float StickValue(Sint16 raw) {
    return raw < 0 ? static_cast<float>(raw) / 32768.0f : static_cast<float>(raw) / 32767.0f;
}

}  // namespace

// The 0.95 ceiling keeps 1 - deadZone_ well above zero, because ShapeStick divides by it.
InputDevices::InputDevices(float deadZone) : deadZone_(std::clamp(deadZone, 0.0f, 0.95f)) {
    // Touches come to us as touches; the mouse counts as a touch in InputState, not in SDL.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // On failure started_ stays false, so Poll returns at once and the destructor has no subsystem
    // to quit.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Log::Error(std::string("Input: cannot start SDL events: ") + SDL_GetError());
        return;
    }
    started_ = true;
    // Losing controller support is only a warning: keyboard, mouse and touch need just the event
    // subsystem started above.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Log::Warning(std::string("Input: no game controller support: ") + SDL_GetError());
    } else {
        controllers_ = true;
        OpenFirstController();
    }
}

// Tears down in reverse order of the constructor: the controller has to be closed while its
// subsystem is still running.
InputDevices::~InputDevices() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (started_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Does nothing while a controller is open, so it can be called at start, on every plug-in event
// and again after a removal without replacing the pad in use.
void InputDevices::OpenFirstController() {
    if (!controllers_ || controller_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        controller_ = SDL_GameControllerOpen(i);
        if (!controller_) {
            Log::Warning(std::string("Input: cannot open game controller ") + std::to_string(i) + ": " +
                         SDL_GetError());
            // A pad that fails to open doesn't end the search; the next index is tried.
            continue;
        }
        // The loop index is just a position in SDL's current device list. Button and removal
        // events name the pad by its instance id, so that is what gets stored for comparison.
        controllerInstance_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
        LogControllerConnected(SDL_GameControllerName(controller_));
        return;
    }
}

void InputDevices::CloseController(std::vector<InputEvent>& out) {
    if (!controller_) return;
    SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    controllerInstance_ = -1;
    // The handle and id are already cleared here; the release works from the recorded button and
    // axis state, not from the device.
    ReleaseController(out);
}

// With no controller open, x and y stay 0, and ReportAxes then sends nothing unless an axis was
// last reported off centre.
void InputDevices::ReadAxes(std::vector<InputEvent>& out) {
    float x = 0, y = 0;
    if (controller_) {
        x = StickValue(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX));
        y = -StickValue(
            SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY));  // SDL's y points down
        ShapeStick(x, y);
    }
    ReportAxes(x, y, out);
}

// Writes `quit` and `focus` only when a matching event arrives, so the caller must give them their
// starting values.
void InputDevices::Poll(const RenderDevice* screen, std::vector<InputEvent>& out, bool& quit, int& focus) {
    if (!started_) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus = 1;
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus = 0;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                KeyCode key = TranslateKey(ev.key.keysym.sym);
                // An unmapped key sends no Key event, but a character it types still arrives
                // through SDL_TEXTINPUT.
                if (key == KeyCode::None) break;
                // A repeat never sends a second Key down. SDL sends no text input for Return or
                // Backspace, so their repeats are turned into text here.
                if (ev.key.repeat) {
                    // Held Return and Backspace repeat in typed text like the characters do.
                    if (ev.type == SDL_KEYDOWN && (key == KeyCode::Return || key == KeyCode::KeypadEnter))
                        out.push_back(InputEvent::Text(0, "\n"));
                    if (ev.type == SDL_KEYDOWN && key == KeyCode::Backspace)
                        out.push_back(InputEvent::Text(0, "\b"));
                    break;
                }
                out.push_back(InputEvent::Key(0, key, ev.type == SDL_KEYDOWN));
                break;
            }
            case SDL_TEXTINPUT:
                AppendText(out, ev.text.text);
                break;
            case SDL_MOUSEMOTION:
                // SDL marks mouse events it made from a touch with this id. The finger events
                // already cover them, and passing both would report one finger twice.
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                AppendMove(out,
                           InputEvent::MouseMove(0, WindowToScreen(screen, static_cast<float>(ev.motion.x),
                                                                   static_cast<float>(ev.motion.y))));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                // SDL counts left, middle, right as 1, 2, 3, while ours are 0 left, 1 right, 2
                // middle. Side buttons get -1 and are dropped.
                int button = ev.button.button == SDL_BUTTON_LEFT     ? 0
                             : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                             : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                     : -1;
                if (button < 0) break;
                out.push_back(InputEvent::MouseButton(
                    0,
                    WindowToScreen(screen, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)),
                    button, ev.type == SDL_MOUSEBUTTONDOWN));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Only a finger going down may claim a new id; a motion or lift from a finger not
                // in the map gets -1 and is skipped.
                int id = FingerId(ev.tfinger.fingerId, ev.type == SDL_FINGERDOWN);
                if (id < 0) break;
                Vec2 p = TouchToScreen(screen, ev.tfinger.x, ev.tfinger.y);
                if (ev.type == SDL_FINGERDOWN) {
                    out.push_back(InputEvent::Touch(0, id, p, TouchPhase::Began));
                } else if (ev.type == SDL_FINGERMOTION) {
                    AppendMove(out, InputEvent::Touch(0, id, p, TouchPhase::Moved));
                } else {
                    out.push_back(InputEvent::Touch(0, id, p, TouchPhase::Ended));
                    // Frees the id for the next finger. This has to follow the lookup above, which
                    // still needs the entry.
                    fingers_.erase(ev.tfinger.fingerId);
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                OpenFirstController();
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                // For a removal `which` is an instance id, so unplugging some other pad leaves the
                // open one alone.
                if (controller_ && ev.cdevice.which == controllerInstance_) {
                    CloseController(out);
                    OpenFirstController();
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                // Buttons of pads other than the open one are ignored.
                if (!controller_ || ev.cbutton.which != controllerInstance_) break;
                bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
                int b = ev.cbutton.button;
                // The d-pad acts as a stick, not as buttons: its bits are kept in dpad_ and take
                // effect when ReadAxes runs at the end of Poll.
                uint32_t dpadBit = b == SDL_CONTROLLER_BUTTON_DPAD_UP      ? kDpadUp
                                   : b == SDL_CONTROLLER_BUTTON_DPAD_DOWN  ? kDpadDown
                                   : b == SDL_CONTROLLER_BUTTON_DPAD_LEFT  ? kDpadLeft
                                   : b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ? kDpadRight
                                                                           : 0;
                if (dpadBit) {
                    dpad_ = down ? (dpad_ | dpadBit) : (dpad_ & ~dpadBit);
                } else if (b >= 0 && b < kJoypadButtonCount) {
                    // SDL's button number is passed on as our joypad button number, so the two
                    // orders must agree.
                    SetButton(b, down, out);
                }
                break;
            }
            // Stick motion events end up here too, since ReadAxes samples the stick directly.
            default:
                break;
        }
    }
    // Runs after the queue is empty, so a frame with many stick movements adds at most one event
    // per axis here.
    ReadAxes(out);
}

}  // namespace kezo::platform
