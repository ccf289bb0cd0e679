/*
 * Maps key codes to their two names and back through one constant table, indexed by the code's
 * value and checked against the enum at compile time. Code to name is a bounds-checked index; name
 * to code is a linear search, short names first. Scene fields come in through
 * FieldTraits<KeyCode>::Read, which takes a number directly and sends a string through the same
 * search.
 */
#include "platform/input/KeyCode.h"

#include <array>
#include <cctype>

namespace kezo::platform {

namespace {

// The views point at string literals, so names handed out by KeyName and KeyEnumName stay valid
// for the whole run.
struct KeyNames {
    KeyCode key;
    std::string_view shortName;
    std::string_view enumName;
};

// Indexed by KeyCode value; the static_assert below keeps the table in step with the enum.
constexpr std::array<KeyNames, kKeyCodeCount> kKeys = {{
    {KeyCode::None, "none", "None"},
    {KeyCode::Backspace, "backspace", "Backspace"},
    {KeyCode::Tab, "tab", "Tab"},
    {KeyCode::Return, "return", "Return"},
    {KeyCode::Escape, "escape", "Escape"},
    {KeyCode::Space, "space", "Space"},
    {KeyCode::Delete, "delete", "Delete"},
    {KeyCode::Insert, "insert", "Insert"},
    {KeyCode::Home, "home", "Home"},
    {KeyCode::End, "end", "End"},
    {KeyCode::PageUp, "page up", "PageUp"},
    {KeyCode::PageDown, "page down", "PageDown"},
    {KeyCode::UpArrow, "up", "UpArrow"},
    {KeyCode::DownArrow, "down", "DownArrow"},
    {KeyCode::RightArrow, "right", "RightArrow"},
    {KeyCode::LeftArrow, "left", "LeftArrow"},
    {KeyCode::Alpha0, "0", "Alpha0"},
    {KeyCode::Alpha1, "1", "Alpha1"},
    {KeyCode::Alpha2, "2", "Alpha2"},
    {KeyCode::Alpha3, "3", "Alpha3"},
    {KeyCode::Alpha4, "4", "Alpha4"},
    {KeyCode::Alpha5, "5", "Alpha5"},
    {KeyCode::Alpha6, "6", "Alpha6"},
    {KeyCode::Alpha7, "7", "Alpha7"},
    {KeyCode::Alpha8, "8", "Alpha8"},
    {KeyCode::Alpha9, "9", "Alpha9"},
    {KeyCode::A, "a", "A"},
    {KeyCode::B, "b", "B"},
    {KeyCode::C, "c", "C"},
    {KeyCode::D, "d", "D"},
    {KeyCode::E, "e", "E"},
    {KeyCode::F, "f", "F"},
    {KeyCode::G, "g", "G"},
    {KeyCode::H, "h", "H"},
    {KeyCode::I, "i", "I"},
    {KeyCode::J, "j", "J"},
    {KeyCode::K, "k", "K"},
    {KeyCode::L, "l", "L"},
    {KeyCode::M, "m", "M"},
    {KeyCode::N, "n", "N"},
    {KeyCode::O, "o", "O"},
    {KeyCode::P, "p", "P"},
    {KeyCode::Q, "q", "Q"},
    {KeyCode::R, "r", "R"},
    {KeyCode::S, "s", "S"},
    {KeyCode::T, "t", "T"},
    {KeyCode::U, "u", "U"},
    {KeyCode::V, "v", "V"},
    {KeyCode::W, "w", "W"},
    {KeyCode::X, "x", "X"},
    {KeyCode::Y, "y", "Y"},
    {KeyCode::Z, "z", "Z"},
    {KeyCode::Keypad0, "[0]", "Keypad0"},
    {KeyCode::Keypad1, "[1]", "Keypad1"},
    {KeyCode::Keypad2, "[2]", "Keypad2"},
    {KeyCode::Keypad3, "[3]", "Keypad3"},
    {KeyCode::Keypad4, "[4]", "Keypad4"},
    {KeyCode::Keypad5, "[5]", "Keypad5"},
    {KeyCode::Keypad6, "[6]", "Keypad6"},
    {KeyCode::Keypad7, "[7]", "Keypad7"},
    {KeyCode::Keypad8, "[8]", "Keypad8"},
    {KeyCode::Keypad9, "[9]", "Keypad9"},
    {KeyCode::KeypadEnter, "enter", "KeypadEnter"},
    {KeyCode::KeypadPlus, "[+]", "KeypadPlus"},
    {KeyCode::KeypadMinus, "[-]", "KeypadMinus"},
    {KeyCode::KeypadMultiply, "[*]", "KeypadMultiply"},
    {KeyCode::KeypadDivide, "[/]", "KeypadDivide"},
    {KeyCode::KeypadPeriod, "[.]", "KeypadPeriod"},
    {KeyCode::F1, "f1", "F1"},
    {KeyCode::F2, "f2", "F2"},
    {KeyCode::F3, "f3", "F3"},
    {KeyCode::F4, "f4", "F4"},
    {KeyCode::F5, "f5", "F5"},
    {KeyCode::F6, "f6", "F6"},
    {KeyCode::F7, "f7", "F7"},
    {KeyCode::F8, "f8", "F8"},
    {KeyCode::F9, "f9", "F9"},
    {KeyCode::F10, "f10", "F10"},
    {KeyCode::F11, "f11", "F11"},
    {KeyCode::F12, "f12", "F12"},
    {KeyCode::LeftShift, "left shift", "LeftShift"},
    {KeyCode::RightShift, "right shift", "RightShift"},
    {KeyCode::LeftControl, "left ctrl", "LeftControl"},
    {KeyCode::RightControl, "right ctrl", "RightControl"},
    {KeyCode::LeftAlt, "left alt", "LeftAlt"},
    {KeyCode::RightAlt, "right alt", "RightAlt"},
    {KeyCode::Minus, "-", "Minus"},
    {KeyCode::Equals, "=", "Equals"},
    {KeyCode::Comma, ",", "Comma"},
    {KeyCode::Period, ".", "Period"},
    {KeyCode::Slash, "/", "Slash"},
    {KeyCode::Semicolon, ";", "Semicolon"},
    {KeyCode::Quote, "'", "Quote"},
    {KeyCode::LeftBracket, "[", "LeftBracket"},
    {KeyCode::RightBracket, "]", "RightBracket"},
    {KeyCode::Backslash, "\\", "Backslash"},
    {KeyCode::BackQuote, "`", "BackQuote"},
}};

// Also catches a forgotten row: the array has a fixed size, so missing rows at the end are filled
// with zeros, and their key 0 differs from their index.
constexpr bool TableInOrder() {
    for (int i = 0; i < kKeyCodeCount; ++i)
        if (static_cast<int>(kKeys[i].key) != i) return false;
    return true;
}
static_assert(TableInOrder(), "every KeyCode needs its names, in enum order");

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Different lengths can never match, and the loop below relies on equal lengths to index both.
    if (a.size() != b.size()) return false;
    // The casts matter because std::tolower is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Gives null for a value outside the table, including KeyCode::Count, which a cast from a number
// could produce.
const KeyNames* Entry(KeyCode key) {
    int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCodeCount ? &kKeys[i] : nullptr;
}

}  // namespace

std::string_view KeyName(KeyCode key) {
    const KeyNames* e = Entry(key);
    // An out-of-range code reads the same as KeyCode::None.
    return e ? e->shortName : "none";
}

std::string_view KeyEnumName(KeyCode key) {
    const KeyNames* e = Entry(key);
    return e ? e->enumName : "None";
}

std::optional<KeyCode> ParseKeyName(std::string_view name) {
    // Short names must match exactly and enumerator names in any case. "C" misses "c" here but
    // matches the enumerator C below; "Left Shift" matches neither, as the short name is "left
    // shift" and the enumerator "LeftShift". Note that "enter" is the keypad key, while the main
    // one is "return".
    for (const KeyNames& e : kKeys)
        if (e.shortName == name) return e.key;
    // "none" and "None" are found like any other name and give KeyCode::None, so a caller that
    // needs a real key must test for it as well as for an empty result.
    for (const KeyNames& e : kKeys)
        if (EqualsIgnoringCase(e.enumName, name)) return e.key;
    return std::nullopt;
}

bool FieldTraits<KeyCode>::Read(KeyCode& out, JsonRef v, LoadContext& ctx) {
    // A number is the code itself, while a string is a name: 5 means Space, but "5" means Alpha5.
    // Numbers in scene files therefore depend on the enum order, and a code inserted in the middle
    // would shift those after it.
    if (v.isInteger()) {
        int64_t n = v.asInt();
        // Checked as 64 bits before the cast, so a huge number cannot wrap round into a valid
        // code.
        if (n < 0 || n >= kKeyCodeCount)
            return ctx.Fail("key code " + std::to_string(n) + " is out of range");
        out = static_cast<KeyCode>(n);
        return true;
    }
    if (!v.isString()) return ctx.Fail(std::string("expected a key name, found ") + v.typeName());
    std::string text = v.asString();
    auto key = ParseKeyName(text);
    if (!key)
        return ctx.Fail("unknown key name '" + text +
                        "' (for example \"c\", \"space\", \"left\", \"LeftArrow\")");
    // `out` changes only on success. Unlike a script line, a field may name "none".
    out = *key;
    return true;
}

}  // namespace kezo::platform
