#pragma once
// What the game hands the program for a run: start-up steps, run conditions (--until) and the
// checks of `kezo validate`. RegisterGame (Game.h) fills these tables once, before a run starts;
// the program reads them and knows nothing else of the game.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::platform {
class Engine;
}

namespace kezo::app {

struct Options;

// ---- Start-up --------------------------------------------------------------------------------

// Called once per run, after the engine and the platform systems exist (input, physics,
// animation, audio, UI, renderer) and before the first scene loads; adds the game's own systems and
// may name the first scene (SetFirstScene).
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

// ---- Run conditions (--until NAME or --until NAME:ARGUMENT) -----------------------------------

// Checked after every frame with the text after the colon (empty without one); true ends the
// run with exit code 0.
using UntilCondition = std::function<bool(const std::string& argument)>;
// Registers a condition; `needsArgument` makes "--until NAME" without ":ARGUMENT" a usage error.
// `help` is its line in --help. A second registration of a name replaces the first.
void RegisterUntilCondition(std::string name, bool needsArgument, std::string help, UntilCondition condition);
struct UntilEntry {
    std::string name;
    bool needsArgument = false;
    std::string help;
    UntilCondition condition;
};
// The condition of this name, or nullptr.
const UntilEntry* FindUntilCondition(std::string_view name);
// The registered conditions, sorted by name.
std::vector<const UntilEntry*> UntilConditions();

// ---- kezo validate -------------------------------------------------------------------------------

// Adds a check to `kezo validate`: it appends one line per problem found ("FILE: what is wrong").
using Validator = std::function<void(const std::string& assetsDir, std::vector<std::string>& problems)>;
void RegisterValidator(Validator validator);
const std::vector<Validator>& Validators();

}  // namespace kezo::app
