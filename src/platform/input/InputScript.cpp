/*
 * Converts input events to script lines of JSON and back. A line is parsed into an EventLine,
 * whose Reflect gives member types and ranges and whose CheckShape settles which event it holds;
 * ReadInputLine then turns it into an InputEvent through the factory functions. ParseInputScript
 * runs that for each line of a text and adds the rules that span lines: frame order and the state
 * of each finger. FormatInputLine goes the other way and leaves out what the reader fills in by
 * default, so both sides have to change together.
 */
#include "platform/input/InputScript.h"

#include <charconv>
#include <limits>
#include <map>

#include "platform/core/Json.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

namespace {

// Indexed by JoypadAxis, so the order must follow the enum. Reflect and AxisName both take the
// names from here, which keeps reading and writing in step.
constexpr std::string_view kAxisNames[kJoypadAxisCount] = {"Joypad Left-Right", "Joypad Up-Down"};
// Indexed by TouchPhase, including the Stationary phase that script lines cannot name.
constexpr std::string_view kPhaseNames[] = {"began", "moved", "stationary", "ended", "canceled"};

// Without a precision argument std::to_chars writes the shortest text that reads back as the same
// float, with a decimal point whatever the locale: 0.1f gives "0.1" and 100 gives "100".
std::string FormatNumber(float v) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
    return std::string(buffer, result.ptr);
}

// Invalid UTF-8 (which no device should send) becomes U+FFFD rather than failing the recording.
std::string Quoted(std::string_view text) {
    return JsonQuote(text);
}

// Returns false in every case so that a caller can report and leave in one statement; a null
// `error` drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// One script line as written; which members a line may have depends on its event.
struct EventLine {
    // The one member every event needs. The others are optional, so that an absent member differs
    // from a zero or false one.
    int64_t frame = 0;
    std::optional<std::string> key;
    std::optional<JoypadAxis> axis;
    std::optional<float> value;
    std::optional<int> button;
    std::optional<int> touch;
    std::optional<float> x;
    std::optional<float> y;
    std::optional<TouchPhase> phase;
    std::optional<Vec2> mouse;
    std::optional<int> mouseButton;
    std::optional<bool> down;
    std::optional<std::string> text;

    static void Reflect(RecordBuilder<EventLine>& r);
};

// The members each event may have besides "frame"; the first names the event.
struct Shape {
    const char* name;
    std::vector<const char*> members;
};
// CheckShape walks this table, but a new event also needs its fields in Reflect, a branch in
// ReadInputLine, a case in FormatInputLine and its name in CheckShape's "no event" message.
const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"key", {"key", "down"}},
        {"axis", {"axis", "value"}},
        {"button", {"button", "down"}},
        {"touch", {"touch", "x", "y", "phase"}},
        {"mouse", {"mouse", "down", "mouseButton"}},
        {"text", {"text"}},
    };
    return shapes;
}

// The event a line holds: exactly one, with only its own members.
bool CheckShape(EventLine&, JsonRef v, LoadContext& ctx) {
    // Asks the JSON object which members were written, since the rules here are about presence;
    // the ranges of values belong to Reflect.
    const Shape* shape = nullptr;
    for (const Shape& s : Shapes()) {
        if (!v.has(s.name)) continue;
        // A second event name is an error rather than a tie to break: a line with both "key" and
        // "text" is refused, naming the two.
        if (shape)
            return ctx.Fail(std::string("a line holds one event; found both \"") + shape->name + "\" and \"" +
                            s.name + "\"");
        shape = &s;
    }
    if (!shape)
        return ctx.Fail(
            "no event: expected one of \"key\", \"axis\", \"button\", \"touch\", \"mouse\", \"text\"");
    // Members are judged against the event found, so "x" is fine beside "touch" but unknown beside
    // "key".
    for (const std::string& key : v.keys()) {
        if (key == "frame") continue;
        bool known = false;
        for (const char* m : shape->members)
            known = known || key == m;
        if (!known) return ctx.FailAt(key, "unknown member");
    }
    const std::string kind = shape->name;
    auto need = [&](const char* member) { return v.has(member) || ctx.FailAt(member, "missing"); };
    // ReadInputLine dereferences these optionals without testing them, so whatever it uses for an
    // event must be demanded here. The && chain for touches stops at the first missing member.
    if (kind == "key" || kind == "button") return need("down");
    if (kind == "axis") return need("value");
    if (kind == "touch") return need("x") && need("y") && need("phase");
    // A mouse line without "down" is a plain move, in which a button number would mean nothing.
    if (kind == "mouse" && v.has("mouseButton") && !v.has("down"))
        return ctx.FailAt("mouseButton", "needs \"down\" (true or false)");
    return true;
}

void EventLine::Reflect(RecordBuilder<EventLine>& r) {
    // Frames count from 1, hence a lower bound and no upper one. ParseInputScript starts its order
    // check from the same 1.
    r.Field("frame", &EventLine::frame, Range{1, kNoLimit})
        .Required()
        .Field("key", &EventLine::key)
        .Choice("axis", &EventLine::axis,
                {{std::string(kAxisNames[0]), JoypadAxis::LeftRight},
                 {std::string(kAxisNames[1]), JoypadAxis::UpDown}})
        .Field("value", &EventLine::value, Range{-1, 1})
        .Field("button", &EventLine::button, Range{0, kJoypadButtonCount - 1})
        .Field("touch", &EventLine::touch, Range{0, 999})
        .Field("x", &EventLine::x)
        .Field("y", &EventLine::y)
        // A script's touches begin, move and end; "stationary" is only ever reported by devices.
        .Choice("phase", &EventLine::phase,
                {{"began", TouchPhase::Began},
                 {"moved", TouchPhase::Moved},
                 {"ended", TouchPhase::Ended},
                 {"canceled", TouchPhase::Canceled}})
        .Field("mouse", &EventLine::mouse)
        .Field("mouseButton", &EventLine::mouseButton, Range{0, kMouseButtonCount - 1})
        .Field("down", &EventLine::down)
        .Field("text", &EventLine::text)
        .Check(CheckShape);
}

}  // namespace

std::string_view AxisName(JoypadAxis axis) {
    // No range check: the axis must be one of the enumerators.
    return kAxisNames[static_cast<int>(axis)];
}

std::optional<JoypadAxis> ParseAxisName(std::string_view name) {
    // The match is exact, case included: "joypad up-down" gives nothing.
    for (int i = 0; i < kJoypadAxisCount; ++i)
        if (kAxisNames[i] == name) return static_cast<JoypadAxis>(i);
    return std::nullopt;
}

std::string_view TouchPhaseName(TouchPhase phase) {
    return kPhaseNames[static_cast<int>(phase)];
}

// Like the other factories, sets just the fields its kind uses. The rest keep their defaults, so
// the defaulted operator== finds two events equal when they were built from equal arguments.
InputEvent InputEvent::Key(int64_t frame, KeyCode key, bool down) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEventKind::Key;
    e.key = key;
    e.down = down;
    return e;
}

// Stores the value as given; for script lines the limit to [-1, 1] comes from Reflect.
InputEvent InputEvent::Axis(int64_t frame, JoypadAxis axis, float value) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEventKind::Axis;
    e.axis = axis;
    e.value = value;
    return e;
}

InputEvent InputEvent::Button(int64_t frame, int button, bool down) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEventKind::JoypadButton;
    e.button = button;
    e.down = down;
    return e;
}

InputEvent InputEvent::Touch(int64_t frame, int fingerId, Vec2 position, TouchPhase phase) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEventKind::Touch;
    e.fingerId = fingerId;
    e.position = position;
    e.phase = phase;
    return e;
}

InputEvent InputEvent::MouseMove(int64_t frame, Vec2 position) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEventKind::Mouse;
    e.position = position;
    return e;
}

// Shares its kind with MouseMove; `hasButton` alone tells a press or release from a move, so
// readers must test it before using `button` or `down`.
InputEvent InputEvent::MouseButton(int64_t frame, Vec2 position, int button, bool down) {
    InputEvent e = MouseMove(frame, position);
    e.hasButton = true;
    e.button = button;
    e.down = down;
    return e;
}

InputEvent InputEvent::Text(int64_t frame, std::string text) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEventKind::Text;
    e.text = std::move(text);
    return e;
}

namespace {

// Reads one line into `out`; errors go to `ctx` (whose file names the script and the line).
bool ReadInputLine(std::string_view line, InputEvent& out, LoadContext& ctx) {
    // Syntax first, then the record with its ranges and shape. `out` is assigned only at the end,
    // so a failed line leaves it as it was.
    JsonDocument doc;
    EventLine l;
    if (!ParseDocument(doc, line, ctx) || !ReadRecord(l, doc.root(), ctx)) return false;
    InputEvent e;
    e.frame = l.frame;
    // CheckShape allows one event a line, so the order of these branches decides nothing.
    if (l.key) {
        auto key = ParseKeyName(*l.key);
        // ParseKeyName accepts "none" as a name, so KeyCode::None has to be refused separately: a
        // script cannot press it.
        if (!key || *key == KeyCode::None) return ctx.FailAt("key", "unknown key name '" + *l.key + "'");
        e = InputEvent::Key(l.frame, *key, *l.down);
    } else if (l.axis) {
        e = InputEvent::Axis(l.frame, *l.axis, *l.value);
    } else if (l.button) {
        e = InputEvent::Button(l.frame, *l.button, *l.down);
    } else if (l.touch) {
        e = InputEvent::Touch(l.frame, *l.touch, Vec2(*l.x, *l.y), *l.phase);
    } else if (l.mouse) {
        // The presence of "down", not its value, makes this a button event. With "mouse": [100,
        // 200] and "down": true but no "mouseButton", button 0 is pressed at (100, 200).
        e = l.down ? InputEvent::MouseButton(l.frame, *l.mouse, l.mouseButton.value_or(0), *l.down)
                   : InputEvent::MouseMove(l.frame, *l.mouse);
    } else {
        // Text is the one event left, so `text` is set here.
        e = InputEvent::Text(l.frame, *l.text);
    }
    out = std::move(e);
    return true;
}

}  // namespace

std::optional<InputEvent> ParseInputLine(std::string_view line, std::string* error) {
    // No file is set on this context, so the error carries neither file nor line.
    LoadContext ctx;
    InputEvent e;
    if (!ReadInputLine(line, e, ctx)) {
        Fail(error, ctx.error());
        return std::nullopt;
    }
    return e;
}

bool ParseInputScript(std::string_view text, const std::string& fileName, std::vector<InputEvent>& out,
                      std::string* error) {
    // Events gather here first, so an error on a late line leaves the caller's `out` untouched.
    std::vector<InputEvent> events;
    std::map<int, bool> touching;  // finger id -> down
    int64_t lastFrame = 1;
    size_t lineNumber = 0;
    size_t start = 0;
    // The <= lets a last line without a newline, and an empty text, go through the same path. For
    // "a\n" the second pass sees an empty line at start 2 and stops.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Accepts files with Windows line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A blank line gives no event, but it has been counted, so line numbers in errors match
        // the file.
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            if (end == text.size()) break;
            continue;
        }
        LoadContext ctx;
        ctx.file = fileName + ":" + std::to_string(lineNumber);
        InputEvent event;
        if (!ReadInputLine(line, event, ctx)) return Fail(error, ctx.error());
        // Equal frames pass, since several events may fall in one frame: 5, 5, 9 is fine, 9 then 5
        // is not.
        if (event.frame < lastFrame)
            return Fail(error, ctx.Describe("frame " + std::to_string(event.frame) + " comes after frame " +
                                            std::to_string(lastFrame) + "; lines must be in frame order"));
        lastFrame = event.frame;
        if (event.kind == InputEventKind::Touch) {
            // A finger not seen before gets a new entry that starts as false, meaning not
            // touching. The reference writes straight back into the map.
            bool& down = touching[event.fingerId];
            std::string finger = "touch " + std::to_string(event.fingerId);
            if (event.phase == TouchPhase::Began && down)
                return Fail(error, ctx.Describe(finger + " begins again before it ended"));
            if (event.phase != TouchPhase::Began && !down)
                return Fail(error, ctx.Describe(finger + " is " + std::string(TouchPhaseName(event.phase)) +
                                                " but has not begun"));
            // Ended and Canceled free the finger id for a new touch. Began, moved, ended leaves
            // false, so another "moved" fails while another "began" passes. A finger still down
            // when the script ends is no error.
            down = event.phase == TouchPhase::Began || event.phase == TouchPhase::Moved;
        }
        events.push_back(std::move(event));
        if (end == text.size()) break;
    }
    // Replaces what `out` held rather than adding to it.
    out = std::move(events);
    return true;
}

bool LoadInputScript(const std::string& path, std::vector<InputEvent>& out, std::string* error) {
    std::string text;
    if (!ReadTextFile(path, text)) return Fail(error, path + ": cannot be read");
    return ParseInputScript(text, path, out, error);
}

std::string FormatInputLine(const InputEvent& e) {
    std::string line = "{\"frame\":" + std::to_string(e.frame);
    switch (e.kind) {
        case InputEventKind::Key:
            // KeyName gives the short name, which ParseKeyName matches exactly.
            line += ",\"key\":" + Quoted(KeyName(e.key)) + ",\"down\":" + (e.down ? "true" : "false");
            break;
        case InputEventKind::Axis:
            line += ",\"axis\":" + Quoted(AxisName(e.axis)) + ",\"value\":" + FormatNumber(e.value);
            break;
        case InputEventKind::JoypadButton:
            line += ",\"button\":" + std::to_string(e.button) + ",\"down\":" + (e.down ? "true" : "false");
            break;
        case InputEventKind::Touch:
            line += ",\"touch\":" + std::to_string(e.fingerId) + ",\"x\":" + FormatNumber(e.position.x) +
                    ",\"y\":" + FormatNumber(e.position.y) + ",\"phase\":" + Quoted(TouchPhaseName(e.phase));
            break;
        case InputEventKind::Mouse:
            line += ",\"mouse\":[" + FormatNumber(e.position.x) + "," + FormatNumber(e.position.y) + "]";
            if (e.hasButton) {
                // Button 0 is left out because the reader assumes it. A press of button 1 at (100,
                // 200) in frame 5 becomes
                // {"frame":5,"mouse":[100,200],"mouseButton":1,"down":true}.
                if (e.button != 0) line += ",\"mouseButton\":" + std::to_string(e.button);
                // Written even for a release, because without "down" the line would read back as a
                // move.
                line += std::string(",\"down\":") + (e.down ? "true" : "false");
            }
            break;
        case InputEventKind::Text:
            line += ",\"text\":" + Quoted(e.text);
            break;
    }
    line += "}";
    return line;
}

}  // namespace kezo::platform
