/*
 * Appends game events as JSON lines to one file shared by the whole process, with one mutex around
 * every access. Event builds, writes and flushes a line while holding the lock. The first write
 * failure is logged once; later events still try to write, and the failed flag stays up until the
 * next successful Open.
 */
#include "platform/core/Trace.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace kezo::platform {

namespace {

struct TraceFile {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string path;
    bool failed = false;
};

// Built on first call, so code running during static initialization can use it as well.
TraceFile& TraceState() {
    static TraceFile trace;
    return trace;
}

}  // namespace

bool Trace::enabled() {
    TraceFile& t = TraceState();
    std::lock_guard lock(t.mutex);
    return t.file != nullptr;
}

void Trace::Event(std::string_view name, std::initializer_list<Field> fields) {
    TraceFile& t = TraceState();
    std::unique_lock lock(t.mutex);
    if (!t.file) return;
    nlohmann::ordered_json line;
    line["frame"] = Time::runFrameCount();
    // Microseconds are plenty and keep the lines readable (0.05 rather than 0.05000000260770321).
    line["time"] = std::round(Time::timeAsDouble() * 1e6) / 1e6;
    constexpr std::string_view kAdPrefix = "ad-";
    if (name.starts_with(kAdPrefix)) {
        line["event"] = "ad";
        line["action"] = std::string(name.substr(kAdPrefix.size()));
    } else {
        line["event"] = std::string(name);
    }
    for (const Field& f : fields) {
        // Assigning by key means a field named "frame", "time" or "event" replaces the value set
        // above.
        std::visit([&](const auto& v) { line[f.name] = v; }, f.value);
    }
    // The replace handler turns invalid UTF-8 into the replacement character; the default one
    // would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), t.file) == text.size() && std::fflush(t.file) == 0;
    if (!ok && !t.failed) {
        t.failed = true;
        std::string message = "Trace " + t.path + ": cannot write (disk full?); the trace is incomplete";
        // The message is built under the lock because it reads the path; logging then happens with
        // the mutex free.
        lock.unlock();
        Log::Error(message);
    }
}

bool Trace::Open(const std::string& path, std::string* error) {
    // Must come before the lock below: Close takes the same mutex, which is not recursive.
    Close();
    TraceFile& t = TraceState();
    std::lock_guard lock(t.mutex);
    t.file = std::fopen(path.c_str(), "wb");
    if (!t.file) {
        if (error) *error = path + ": cannot be created for the trace";
        return false;
    }
    t.path = path;
    t.failed = false;
    return true;
}

void Trace::Close() {
    TraceFile& t = TraceState();
    std::unique_lock lock(t.mutex);
    // fclose comes before the failed test so that an open file is closed even after an earlier
    // write error. The stream is gone even when fclose fails, hence the null on both paths.
    if (t.file && std::fclose(t.file) != 0 && !t.failed) {
        t.failed = true;
        std::string message = "Trace " + t.path + ": the last lines could not be written";
        t.file = nullptr;
        lock.unlock();
        Log::Error(message);
        return;
    }
    t.file = nullptr;
}

bool Trace::failed() {
    TraceFile& t = TraceState();
    std::lock_guard lock(t.mutex);
    return t.failed;
}

}  // namespace kezo::platform
