#include "app/GameLink.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace kezo::app {

namespace {

struct Registry {
    std::vector<GameStartup> startups;
    std::set<std::string, std::less<>> wiredOptions;
    std::map<std::string, UntilEntry, std::less<>> conditions;
    std::vector<Validator> validators;
    std::string firstScene;
    std::string startupFailure;
};

// Built on first use, so static initialisers in any file may register.
Registry& Reg() {
    static Registry registry;
    return registry;
}

struct TraceFile {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string path;
    bool failed = false;
};

TraceFile& TraceState() {
    static TraceFile trace;
    return trace;
}

}  // namespace

void RegisterGameStartup(GameStartup startup) {
    Reg().startups.push_back(std::move(startup));
}
const std::vector<GameStartup>& GameStartups() {
    return Reg().startups;
}

void FailStartup(std::string message) {
    if (Reg().startupFailure.empty()) Reg().startupFailure = std::move(message);
}
const std::string& StartupFailure() {
    return Reg().startupFailure;
}
void ClearStartupFailure() {
    Reg().startupFailure.clear();
}

void SetFirstScene(std::string name) {
    Reg().firstScene = std::move(name);
}
const std::string& FirstScene() {
    return Reg().firstScene;
}

void DeclareWiredOption(std::string_view option) {
    Reg().wiredOptions.insert(std::string(option));
}
bool IsOptionWired(std::string_view option) {
    return Reg().wiredOptions.count(option) > 0;
}

void RegisterUntilCondition(std::string name, bool needsArgument, UntilCondition condition) {
    UntilEntry entry{name, needsArgument, std::move(condition)};
    Reg().conditions[name] = std::move(entry);
}

const UntilEntry* FindUntilCondition(std::string_view name) {
    auto it = Reg().conditions.find(name);
    return it == Reg().conditions.end() ? nullptr : &it->second;
}

std::vector<std::string> UntilConditionNames() {
    std::vector<std::string> names;
    for (const auto& [name, entry] : Reg().conditions)
        names.push_back(name);
    return names;
}

void RegisterValidator(Validator validator) {
    Reg().validators.push_back(std::move(validator));
}
const std::vector<Validator>& Validators() {
    return Reg().validators;
}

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
    line["frame"] = platform::Time::frameCount();
    // Microseconds are plenty and keep the lines readable (0.05 rather than 0.05000000260770321).
    line["time"] = std::round(platform::Time::timeAsDouble() * 1e6) / 1e6;
    constexpr std::string_view kAdPrefix = "ad-";
    if (name.starts_with(kAdPrefix)) {
        line["event"] = "ad";
        line["action"] = std::string(name.substr(kAdPrefix.size()));
    } else {
        line["event"] = std::string(name);
    }
    for (const Field& f : fields) {
        std::visit([&](const auto& v) { line[f.name] = v; }, f.value);
    }
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    bool ok = std::fwrite(text.data(), 1, text.size(), t.file) == text.size() && std::fflush(t.file) == 0;
    if (!ok && !t.failed) {
        t.failed = true;
        std::string message = "Trace " + t.path + ": cannot write (disk full?); the trace is incomplete";
        lock.unlock();
        platform::Log::Error(message);
    }
}

bool Trace::Open(const std::string& path, std::string* error) {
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
    std::lock_guard lock(t.mutex);
    if (t.file) std::fclose(t.file);
    t.file = nullptr;
}

}  // namespace kezo::app
