/*
 * Keeps the tables through which the game and the program meet, all in one Registry that the free
 * functions read and write. Getters hand out references or pointers into it rather than copies, so
 * callers see later changes.
 */
#include "app/GameLink.h"

#include <map>

namespace kezo::app {

namespace {

struct Registry {
    std::vector<GameStartup> startups;
    // The transparent comparison lets find take a string_view without building a string; the
    // ordering gives UntilConditions its sorted result.
    std::map<std::string, UntilEntry, std::less<>> conditions;
    std::vector<Validator> validators;
    std::string firstScene;
    std::string startupFailure;
};

// Built on the first call, so registering works even during static initialisation.
Registry& Reg() {
    static Registry registry;
    return registry;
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

void RegisterUntilCondition(std::string name, bool needsArgument, std::string help,
                            UntilCondition condition) {
    // The name is copied, not moved, because the next line still needs it as the key.
    UntilEntry entry{name, needsArgument, std::move(help), std::move(condition)};
    Reg().conditions[name] = std::move(entry);
}

const UntilEntry* FindUntilCondition(std::string_view name) {
    auto it = Reg().conditions.find(name);
    return it == Reg().conditions.end() ? nullptr : &it->second;
}

std::vector<const UntilEntry*> UntilConditions() {
    std::vector<const UntilEntry*> entries;
    for (const auto& [name, entry] : Reg().conditions)
        entries.push_back(&entry);
    return entries;
}

void RegisterValidator(Validator validator) {
    Reg().validators.push_back(std::move(validator));
}
const std::vector<Validator>& Validators() {
    return Reg().validators;
}

}  // namespace kezo::app
