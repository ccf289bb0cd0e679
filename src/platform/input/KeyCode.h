#pragma once
// Keyboard key codes. Keys are named by what the layout prints on them (the "c" key is the one
// that types c), not by their physical place.
//
// Names: input scripts and scene fields use short lower-case names ("c", "1", "space", "return",
// "left", "left shift", "[1]" for keypad 1, "f5"); the enumerator names ("C", "Alpha1",
// "LeftArrow", "Space") are accepted too, in any case, and so are numbers in scene fields.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/TypeInfo.h"

namespace kezo::platform {

enum class KeyCode : int {
    None = 0,
    Backspace,
    Tab,
    Return,
    Escape,
    Space,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    UpArrow,
    DownArrow,
    RightArrow,
    LeftArrow,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadEnter,
    KeypadPlus,
    KeypadMinus,
    KeypadMultiply,
    KeypadDivide,
    KeypadPeriod,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Minus,
    Equals,
    Comma,
    Period,
    Slash,
    Semicolon,
    Quote,
    LeftBracket,
    RightBracket,
    Backslash,
    BackQuote,
    Count  // number of codes; not a key
};

constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);

// The short script name of a key ("c", "left", "space"); "none" for KeyCode::None.
std::string_view KeyName(KeyCode key);
// The enumerator name of a key ("C", "LeftArrow", "Space").
std::string_view KeyEnumName(KeyCode key);
// The key of a short or enumerator name (enumerator names in any case); nothing when unknown.
std::optional<KeyCode> ParseKeyName(std::string_view name);

// Scene and template fields of type KeyCode read a key name or a number.
template <>
struct FieldTraits<KeyCode> {
    static bool Read(KeyCode& out, JsonRef v, LoadContext& ctx);
    static void Remap(KeyCode&, const RefRemap&) {}
};

}  // namespace kezo::platform
