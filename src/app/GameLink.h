#pragma once
// What the game registers with the desktop program, and the trace it writes to. This file's .cpp
// is built into the game library, so game code (and the unit tests) can call it without the
// program; the program reads the registrations when it starts a run.
//
// The game registers from a static initialiser in one of its own files, for example:
//
//   namespace {
//   const bool registered = [] {
//       kezo::app::RegisterGameStartup([](kezo::platform::Engine& engine, const kezo::app::Options& o) {
//           engine.AddSystem(std::make_unique<MyGameSystem>(o.level));
//       });
//       kezo::app::DeclareWiredOption("--level");
//       kezo::app::RegisterUntilCondition("level-complete", false, [](const std::string&) {
//           return LevelState::completed; });
//       return true;
//   }();
//   }
//
// Registrations made during static initialisation are safe: the tables are built on first use.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kezo::platform {
class Engine;
}

namespace kezo::app {

struct Options;

// ---- Start-up --------------------------------------------------------------------------------

// Called once per run, after the engine and the platform systems exist (input, physics,
// animation, audio, UI, renderer) and before the first scene loads; adds the game's own systems and
// may queue another scene (SceneManager::LoadScene) to replace the first one after frame 1.
using GameStartup = std::function<void(platform::Engine& engine, const Options& options)>;
// Adds a start-up step; steps run in the order they were registered.
void RegisterGameStartup(GameStartup startup);
// The registered start-up steps in order.
const std::vector<GameStartup>& GameStartups();

// Ends the run before its first scene with exit code 2 and this message (a start-up step found a
// game option it cannot honour, such as a level the catalogue lacks). The first call wins.
void FailStartup(std::string message);
// The message of a failed start-up, or "" (cleared when a run starts).
const std::string& StartupFailure();
void ClearStartupFailure();

// Names the scene a run starts in when --scene is not given (a start-up step may call it, as
// --level does); empty keeps the first scene of the build list.
void SetFirstScene(std::string name);
const std::string& FirstScene();

// Marks a game option ("--bot", "--level", "--fighter", "--job", "--demo") as handled, so that
// --help stops calling it "(not yet wired)" and runs using it no longer warn.
void DeclareWiredOption(std::string_view option);
bool IsOptionWired(std::string_view option);

// ---- Run conditions (--until NAME or --until NAME:ARGUMENT) -----------------------------------

// Checked after every frame with the text after the colon (empty without one); true ends the
// run with exit code 0.
using UntilCondition = std::function<bool(const std::string& argument)>;
// Registers a condition; `needsArgument` makes "--until NAME" without ":ARGUMENT" a usage error.
// A second registration of a name replaces the first.
void RegisterUntilCondition(std::string name, bool needsArgument, UntilCondition condition);
struct UntilEntry {
    std::string name;
    bool needsArgument = false;
    UntilCondition condition;
};
// The condition of this name, or nullptr.
const UntilEntry* FindUntilCondition(std::string_view name);
// Names of the registered conditions, sorted.
std::vector<std::string> UntilConditionNames();

// ---- kezo validate -------------------------------------------------------------------------------

// Adds a check to `kezo validate`: it appends one line per problem found ("FILE: what is wrong").
using Validator = std::function<void(const std::string& assetsDir, std::vector<std::string>& problems)>;
void RegisterValidator(Validator validator);
const std::vector<Validator>& Validators();

// ---- Trace (--trace FILE) ---------------------------------------------------------------------

// One JSON object a line: {"frame": F, "time": T, "event": NAME, ...fields}, frame as
// Time::frameCount() and time as scaled game seconds (to the microsecond) when the event happened.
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
};

}  // namespace kezo::app
