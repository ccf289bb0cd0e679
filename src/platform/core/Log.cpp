/*
 * Sends log lines to stderr, to an optional file and to registered sinks, all kept in one
 * mutex-guarded state created on first use. Write prints under the lock, then calls copies of the
 * sinks after releasing it. LogCapture is such a sink: it registers itself on construction, stores
 * the lines it receives and unregisters on destruction.
 */
#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace kezo::platform {
namespace {

struct LogState {
    std::mutex mutex;
    bool echo = true;
    std::FILE* file = nullptr;
    int nextId = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        static const char* prefixes[] = {"", "Warning: ", "Error: "};
        // The enum value is the index, so the prefixes must stay in the order of LogLevel.
        const char* prefix = prefixes[static_cast<int>(level)];
        // A string_view need not end in a zero byte, so the length is passed along with the text.
        if (s.echo) std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
        if (s.file) {
            std::fprintf(s.file, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
            std::fflush(s.file);
        }
        sinks.reserve(s.sinks.size());
        for (auto& [id, sink] : s.sinks)
            sinks.push_back(sink);
    }
    // Sinks run outside the lock so that a sink may itself log or add sinks.
    for (auto& sink : sinks)
        sink(level, text);
}

// The old file is closed before the new one opens, so after a failed open there is no log file at
// all. Mode "w" empties a file that already exists.
bool Log::SetFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "w");
    return s.file != nullptr;
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1, and removing a sink does not free its id for another.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

LogCapture::LogCapture() {
    // The sink keeps the address of this object, so the object has to stay where it is. The text
    // arrives without the level prefix and is copied, because the view may not outlive the call.
    id_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(id_);
}

int LogCapture::Count(std::string_view text) const {
    int n = 0;
    for (const Line& line : lines_)
        n += line.text == text ? 1 : 0;
    return n;
}

int LogCapture::CountContaining(std::string_view part) const {
    int n = 0;
    for (const Line& line : lines_)
        n += line.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

}  // namespace kezo::platform
