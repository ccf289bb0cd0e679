#pragma once
// The engine log: info, warning and error lines to stderr, optionally a file, and capture hooks
// for tests and the trace. Thread-safe; hooks run on the thread that logs.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::platform {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    // Writes one line at the given level. The text is written exactly as given.
    static void Write(LogLevel level, std::string_view text);
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    // Also appends every line to this file (empty path closes it). Returns false if it cannot be opened.
    static bool SetFile(const std::string& path);
    // Turns the stderr copy on or off (tests keep it quiet).
    static void SetEcho(bool echo);
    // Adds a sink that receives every line; returns an id for RemoveSink.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static const char* LevelName(LogLevel level);
};

// Collects log lines while it lives; tests assert on the exact texts.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return lines_; }
    // Number of lines whose text equals `text` exactly.
    int Count(std::string_view text) const;
    // Number of lines whose text contains `part`.
    int CountContaining(std::string_view part) const;
    bool Contains(std::string_view part) const { return CountContaining(part) > 0; }
    void Clear() { lines_.clear(); }

  private:
    int id_;
    std::vector<Line> lines_;
};

}  // namespace kezo::platform
