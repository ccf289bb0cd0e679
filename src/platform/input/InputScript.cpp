#include "platform/input/InputScript.h"

#include <charconv>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/Json.h"

namespace kezo::platform {

namespace {

using nlohmann::json;

constexpr std::string_view kAxisNames[kJoypadAxisCount] = {"Joypad Left-Right", "Joypad Up-Down"};
constexpr std::string_view kPhaseNames[] = {"began", "moved", "stationary", "ended", "canceled"};

std::string FormatNumber(float v) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
    return std::string(buffer, result.ptr);
}

// Invalid UTF-8 (which no device should send) becomes U+FFFD rather than failing the recording.
std::string Quoted(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// The members every event kind may have besides "frame".
struct Shape {
    const char* name;
    std::vector<const char*> members;
};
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

bool ReadFloat(const json& v, const char* member, float& out, std::string* error) {
    if (!v.is_number()) return Fail(error, std::string("\"") + member + "\" must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) return Fail(error, std::string("\"") + member + "\" must be a finite number");
    out = static_cast<float>(d);
    return true;
}

bool ReadBool(const json& object, const char* member, bool& out, std::string* error) {
    auto it = object.find(member);
    if (it == object.end()) return Fail(error, std::string("missing \"") + member + "\" (true or false)");
    if (!it->is_boolean()) return Fail(error, std::string("\"") + member + "\" must be true or false");
    out = it->get<bool>();
    return true;
}

bool ReadIndex(const json& v, const char* member, int count, int& out, std::string* error) {
    if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() >= count)
        return Fail(error, std::string("\"") + member + "\" must be a whole number from 0 to " +
                               std::to_string(count - 1));
    out = static_cast<int>(v.get<int64_t>());
    return true;
}

}  // namespace

std::string_view AxisName(JoypadAxis axis) {
    return kAxisNames[static_cast<int>(axis)];
}

std::optional<JoypadAxis> ParseAxisName(std::string_view name) {
    for (int i = 0; i < kJoypadAxisCount; ++i)
        if (kAxisNames[i] == name) return static_cast<JoypadAxis>(i);
    return std::nullopt;
}

std::string_view TouchPhaseName(TouchPhase phase) {
    return kPhaseNames[static_cast<int>(phase)];
}

InputEvent InputEvent::Key(int64_t frame, KeyCode key, bool down) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEventKind::Key;
    e.key = key;
    e.down = down;
    return e;
}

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

std::optional<InputEvent> ParseInputLine(std::string_view line, std::string* error) {
    json object;
    try {
        object = json::parse(line);
    } catch (const json::parse_error& e) {
        // The library's message starts with its own error id; keep the part that says where.
        std::string what = e.what();
        size_t at = what.find("] ");
        Fail(error, "not valid JSON: " + (at == std::string::npos ? what : what.substr(at + 2)));
        return std::nullopt;
    }
    if (!object.is_object()) {
        Fail(error, "expected a JSON object, found " + std::string(object.type_name()));
        return std::nullopt;
    }
    InputEvent e;
    auto frame = object.find("frame");
    if (frame == object.end()) {
        Fail(error, "missing \"frame\"");
        return std::nullopt;
    }
    if (!frame->is_number_integer() || frame->get<int64_t>() < 1) {
        Fail(error, "\"frame\" must be a whole number of 1 or more (the first frame is 1)");
        return std::nullopt;
    }
    e.frame = frame->get<int64_t>();

    const Shape* shape = nullptr;
    for (const Shape& s : Shapes()) {
        if (!object.contains(s.name)) continue;
        if (shape) {
            Fail(error, std::string("a line holds one event; found both \"") + shape->name + "\" and \"" +
                            s.name + "\"");
            return std::nullopt;
        }
        shape = &s;
    }
    if (!shape) {
        Fail(error,
             "no event: expected one of \"key\", \"axis\", \"button\", \"touch\", \"mouse\", \"text\"");
        return std::nullopt;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == "frame") continue;
        bool known = false;
        for (const char* m : shape->members)
            known = known || it.key() == m;
        if (!known) {
            Fail(error, "unknown member \"" + it.key() + "\" in a " + shape->name + " event");
            return std::nullopt;
        }
    }

    const std::string kind = shape->name;
    const json& main = object[kind];
    bool ok = true;
    if (kind == "key") {
        e.kind = InputEventKind::Key;
        if (!main.is_string()) {
            Fail(error, "\"key\" must be a key name such as \"c\", \"space\" or \"left\"");
            return std::nullopt;
        }
        auto key = ParseKeyName(main.get<std::string>());
        if (!key || *key == KeyCode::None) {
            Fail(error, "unknown key name \"" + main.get<std::string>() + "\"");
            return std::nullopt;
        }
        e.key = *key;
        ok = ReadBool(object, "down", e.down, error);
    } else if (kind == "axis") {
        e.kind = InputEventKind::Axis;
        auto axis = main.is_string() ? ParseAxisName(main.get<std::string>()) : std::nullopt;
        if (!axis) {
            Fail(error, "\"axis\" must be \"Joypad Left-Right\" or \"Joypad Up-Down\"");
            return std::nullopt;
        }
        e.axis = *axis;
        auto value = object.find("value");
        if (value == object.end()) {
            Fail(error, "missing \"value\" (a number from -1 to 1)");
            return std::nullopt;
        }
        ok = ReadFloat(*value, "value", e.value, error);
        if (ok && (e.value < -1 || e.value > 1)) {
            Fail(error, "\"value\" " + FormatNumber(e.value) + " is outside -1 to 1");
            return std::nullopt;
        }
    } else if (kind == "button") {
        e.kind = InputEventKind::JoypadButton;
        ok = ReadIndex(main, "button", kJoypadButtonCount, e.button, error) &&
             ReadBool(object, "down", e.down, error);
    } else if (kind == "touch") {
        e.kind = InputEventKind::Touch;
        ok = ReadIndex(main, "touch", 1000, e.fingerId, error);
        for (const char* m : {"x", "y"}) {
            if (!ok) break;
            if (!object.contains(m)) {
                Fail(error, std::string("missing \"") + m + "\" (screen pixels)");
                return std::nullopt;
            }
            ok = ReadFloat(object[m], m, m[0] == 'x' ? e.position.x : e.position.y, error);
        }
        if (ok) {
            auto phase = object.find("phase");
            std::string name = phase != object.end() && phase->is_string() ? phase->get<std::string>() : "";
            if (name == "began") {
                e.phase = TouchPhase::Began;
            } else if (name == "moved") {
                e.phase = TouchPhase::Moved;
            } else if (name == "ended") {
                e.phase = TouchPhase::Ended;
            } else if (name == "canceled") {
                e.phase = TouchPhase::Canceled;
            } else {
                Fail(error, "\"phase\" must be \"began\", \"moved\", \"ended\" or \"canceled\"");
                return std::nullopt;
            }
        }
    } else if (kind == "mouse") {
        e.kind = InputEventKind::Mouse;
        if (!main.is_array() || main.size() != 2) {
            Fail(error, "\"mouse\" must be [x, y] in screen pixels");
            return std::nullopt;
        }
        ok = ReadFloat(main[0], "mouse", e.position.x, error) &&
             ReadFloat(main[1], "mouse", e.position.y, error);
        if (ok && object.contains("mouseButton")) {
            ok = ReadIndex(object["mouseButton"], "mouseButton", kMouseButtonCount, e.button, error);
            if (ok && !object.contains("down")) {
                Fail(error, "\"mouseButton\" needs \"down\" (true or false)");
                return std::nullopt;
            }
        }
        if (ok && object.contains("down")) {
            e.hasButton = true;
            ok = ReadBool(object, "down", e.down, error);
        }
    } else {
        e.kind = InputEventKind::Text;
        if (!main.is_string()) {
            Fail(error, "\"text\" must be a string");
            return std::nullopt;
        }
        e.text = main.get<std::string>();
    }
    if (!ok) return std::nullopt;
    return e;
}

bool ParseInputScript(std::string_view text, const std::string& fileName, std::vector<InputEvent>& out,
                      std::string* error) {
    std::vector<InputEvent> events;
    std::map<int, bool> touching;  // finger id -> down
    int64_t lastFrame = 1;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            if (end == text.size()) break;
            continue;
        }
        auto where = [&] { return fileName + ":" + std::to_string(lineNumber) + ": "; };
        std::string why;
        auto event = ParseInputLine(line, &why);
        if (!event) return Fail(error, where() + why);
        if (event->frame < lastFrame)
            return Fail(error, where() + "frame " + std::to_string(event->frame) + " comes after frame " +
                                   std::to_string(lastFrame) + "; lines must be in frame order");
        lastFrame = event->frame;
        if (event->kind == InputEventKind::Touch) {
            bool& down = touching[event->fingerId];
            std::string finger = "touch " + std::to_string(event->fingerId);
            if (event->phase == TouchPhase::Began && down)
                return Fail(error, where() + finger + " begins again before it ended");
            if (event->phase != TouchPhase::Began && !down)
                return Fail(error, where() + finger + " is " + std::string(TouchPhaseName(event->phase)) +
                                       " but has not begun");
            down = event->phase == TouchPhase::Began || event->phase == TouchPhase::Moved;
        }
        events.push_back(std::move(*event));
        if (end == text.size()) break;
    }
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
                if (e.button != 0) line += ",\"mouseButton\":" + std::to_string(e.button);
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
