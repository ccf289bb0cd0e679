#pragma once
// The run's trace (--trace FILE): game events as JSON lines beside the log, for tests and tools
// that read how far a run got. Thread-safe; writing does nothing while no file is open.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace kezo::platform {

// One JSON object a line: {"frame": F, "time": T, "event": NAME, ...fields}, frame as
// Time::runFrameCount() (the program's frames, which go on while a full-screen ad pauses the game,
// as --frames, --screenshot and input scripts count them) and time as scaled game seconds (to the
// microsecond) when the event happened.
// The ad layer's steps ("ad-request", "ad-show", "ad-closed") are written as one event,
// {"event": "ad", "action": "request" | "show" | "closed", ...fields}, so readers follow every ad
// through one name.
class Trace {
  public:
    using Value = std::variant<bool, int64_t, double, std::string>;
    struct Field {
        std::string name;
        Value value;
        Field(std::string n, bool v) : name(std::move(n)), value(v) {}
        Field(std::string n, int v) : name(std::move(n)), value(static_cast<int64_t>(v)) {}
        Field(std::string n, int64_t v) : name(std::move(n)), value(v) {}
        Field(std::string n, float v) : name(std::move(n)), value(static_cast<double>(v)) {}
        Field(std::string n, double v) : name(std::move(n)), value(v) {}
        Field(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
        Field(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    };

    // True while a trace file is open (skip building costly fields otherwise).
    static bool enabled();
    // Writes one event line (flushed at once, so a crash keeps what happened before it).
    static void Event(std::string_view name, std::initializer_list<Field> fields = {});
    // Opens the trace file, replacing an open one; false with a message naming the file.
    static bool Open(const std::string& path, std::string* error);
    static void Close();
    // True once a line of the file opened last could not be written: the trace is incomplete.
    static bool failed();
};

}  // namespace kezo::platform
