/*
 * Turns what happens in the running game into trace events, and keeps the two flags that the
 * "level-complete" and "game-over" conditions read. Scene loads, health changes and log lines
 * arrive through subscriptions, while unit states, waves and level ends are found by polling in
 * EndFrame. OnSceneUnloading clears the per-scene memory but leaves levelCompleted_ and gameOver_
 * alone. The startup callback at the end installs the system, then applies the job, the level and
 * the fighter options in that order.
 */
#include "level/TraceRun.h"

#include <memory>
#include <stdexcept>

#include "app/GameLink.h"
#include "app/Options.h"
#include "data/GLOBAL_VALUE.h"
#include "data/GlobalPlayerData.h"
#include "data/LevelData.h"
#include "data/UnitState.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "player/HealthSystem.h"

namespace KEZO {

namespace kp = kezo::platform;
using kezo::app::Trace;

namespace {
TraceRun* gActive = nullptr;
}  // namespace

TraceRun::TraceRun() {
    gActive = this;
    // The handlers are bound to this object, so each subscription made here has its counterpart in
    // the destructor.
    kp::SceneManager::sceneLoaded().Add(this, &TraceRun::OnSceneLoaded);
    HealthSystem::OnHealthChange.Add(this, &TraceRun::OnHealthChange);
    logSink_ = kp::Log::AddSink([](kp::LogLevel level, std::string_view text) {
        Trace::Event("log", {{"level", kp::Log::LevelName(level)}, {"text", std::string(text)}});
    });
}

TraceRun::~TraceRun() {
    kp::Log::RemoveSink(logSink_);
    HealthSystem::OnHealthChange.RemoveAll(this);
    // The scene event is touched only while an engine is current; the log sink and the health
    // handler are released either way.
    if (kp::Engine::Current()) kp::SceneManager::sceneLoaded().RemoveAll(this);
    if (gActive == this) gActive = nullptr;
}

TraceRun* TraceRun::Install(kp::Engine& engine) {
    // A second call returns the system already installed, so handlers are not subscribed twice and
    // events are not doubled.
    if (TraceRun* existing = engine.GetSystem<TraceRun>()) return existing;
    return engine.AddSystem(std::make_unique<TraceRun>());
}

TraceRun* TraceRun::Find() {
    kp::Engine* engine = kp::Engine::Current();
    return engine ? engine->GetSystem<TraceRun>() : nullptr;
}

// Follows three indices: gameSelect names the job, level - 1 names the job's entry, and that
// entry's sceneName is an index into mapData. For level 3, entry 2 is read; if its sceneName is 5,
// the result is mapData[5]. Each index is range-checked first. A failure returns an empty string,
// with the reason in *error, or in the log when error is null.
std::string TraceRun::LevelScene(int level, std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error)
            *error = message;
        else
            kp::Log::Error(message);
        return std::string();
    };
    std::shared_ptr<LevelData> data = LevelData::Load();
    if (!data) return fail("LevelData: the catalogue cannot be loaded");
    const int select = data->gameSelect;
    if (select < 0 || select >= static_cast<int>(data->myReskinJob.size()))
        return fail("LevelData: gameSelect " + std::to_string(select) + " names no entry of myReskinJob");
    const Reskin_job& job = data->myReskinJob[static_cast<size_t>(select)];
    if (level < 1 || level > static_cast<int>(job.enemy_Level_Scene.size()))
        return fail("LevelData: job '" + job.GameName + "' has no level " + std::to_string(level) +
                    " (it has " + std::to_string(job.enemy_Level_Scene.size()) + ")");
    const int map = job.enemy_Level_Scene[static_cast<size_t>(level - 1)].sceneName;
    if (map < 0 || map >= static_cast<int>(data->mapData.size()))
        return fail("LevelData: mapData has no entry " + std::to_string(map) + " (level " +
                    std::to_string(level) + ")");
    return data->mapData[static_cast<size_t>(map)];
}

void TraceRun::OnSceneLoaded(const kp::SceneInfo& scene) {
    Trace::Event("scene", {{"name", scene.name}, {"index", scene.buildIndex}});
}

void TraceRun::OnSceneUnloading() {
    // Starts the next scene afresh: its waves are announced from 0, its units report their first
    // state, and its win or loss can be traced again.
    states_.clear();
    wavesAnnounced_ = 0;
    sceneWon_ = false;
    sceneLost_ = false;
}

// The amount passed with the event is ignored; the trace shows the health the component holds at
// the time of the call.
void TraceRun::OnHealthChange(float, kp::GameObject* unit) {
    if (!unit || !Trace::enabled()) return;
    const HealthSystem* health = unit->GetComponent<HealthSystem>();
    if (!health) return;
    Trace::Event("health", {{"unit", unit->name()}, {"hp", health->CurrentHp}, {"max", health->MaxHp}});
}

void TraceRun::EndFrame() {
    if (Trace::enabled()) {
        WatchStates();
        WatchWaves();
    }
    // Runs even with tracing off, because the conditions registered at the end of the file depend
    // on the flags it sets.
    WatchLevelEnds();
}

void TraceRun::NoteState(const kp::GameObject* unit, UNITSTATE state) {
    // The generation is part of the key so that a new object in a reused handle slot is not taken
    // for the old one. A unit not seen before counts as a change, so the states A, A, B on
    // successive frames give two events, one for A and one for B.
    const auto key = std::make_pair(unit->handleIndex(), unit->handleGeneration());
    auto it = states_.find(key);
    if (it != states_.end() && it->second == state) return;
    states_[key] = state;
    Trace::Event("state", {{"unit", unit->name()}, {"state", kp::EnumName(state)}});
}

void TraceRun::WatchStates() {
    for (const UnitState* s : kp::FindObjectsOfType<UnitState>())
        NoteState(s->gameObject(), s->currentState);
    for (const EnemyActions* e : kp::FindObjectsOfType<EnemyActions>())
        NoteState(e->gameObject(), e->enemyState);
}

// A wave has started once one of its enemies is active (the wave system keeps the enemies of
// later waves inactive until their wave starts), or once it is behind the current wave.
void TraceRun::WatchWaves() {
    const EnemyWaveSystem* waves = EnemyWaveSystem::instance.get();
    if (!waves) return;
    // Announces waves strictly in order and stops at the first one that has not started, but can
    // catch up on several in one frame. With wavesAnnounced_ at 0 and currentWave at 2, waves 0
    // and 1 are announced for being behind, and wave 2 only if one of its enemies is active.
    while (wavesAnnounced_ < static_cast<int>(waves->EnemyWaves.size())) {
        const EnemyWave& wave = waves->EnemyWaves[static_cast<size_t>(wavesAnnounced_)];
        bool started = wavesAnnounced_ < waves->currentWave;
        for (const auto& enemy : wave.EnemyList)
            if (enemy && enemy->activeInHierarchy()) started = true;
        if (!started) break;
        Trace::Event("wave", {{"index", wavesAnnounced_}, {"name", wave.WaveName}});
        ++wavesAnnounced_;
    }
}

void TraceRun::WatchLevelEnds() {
    const GameManager* level = GameManager::instance.get();
    if (!level) return;
    // GameManager's flag may stay set for many frames; sceneWon_ limits it to one event per scene,
    // and sceneLost_ does the same for a loss.
    if (level->isVictory && !sceneWon_) {
        sceneWon_ = true;
        levelCompleted_ = true;
        Trace::Event("level_complete", {{"level", GLOBAL_VALUE::currentLevel()}});
    }
    if (level->isGameover && !sceneLost_) {
        sceneLost_ = true;
        gameOver_ = true;
        Trace::Event("game_over");
    }
}

namespace {

// --fighter NAME: the template "Player/NAME" (or NAME itself when it names a template) becomes the
// chosen fighter, with its catalogue name when the catalogue lists it; false when there is none.
bool ChooseFighter(const std::string& fighter) {
    std::string error;
    kp::GameObject* chosen = kp::Resources::LoadTemplate("Player/" + fighter, &error);
    if (!chosen) chosen = kp::Resources::LoadTemplate(fighter, &error);
    if (!chosen) return false;
    GlobalPlayerData::Player1Prefab = chosen;
    if (std::shared_ptr<LevelData> data = LevelData::Load()) {
        // The loop does not stop at a match, so the last matching entry gives the name. Without a
        // match PlayerName keeps its value.
        for (const CharacterData& c : data->charData)
            if (c.Prefab.get() == chosen || c.name == chosen->name())
                GlobalPlayerData::PlayerName = c.NameOnGame.empty() ? c.name : c.NameOnGame;
    }
    return true;
}

// --job N: the catalogue reports job N as its gameSelect from now on; "" when it was applied,
// else why not.
std::string ChooseJob(const std::string& text) {
    size_t used = 0;
    long n = -1;
    try {
        // stol accepts a number followed by other text, so the count of characters used is
        // compared with the whole length: "3x" uses 1 of 2 and is refused. Text with no number, or
        // one too large for long, throws and ends with used at 0.
        n = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size() || n < 0) return "expected a job number (0 or more)";
    std::shared_ptr<LevelData> data = LevelData::Load();
    if (!data) return "LevelData: the catalogue cannot be loaded";
    // The range is tested on the long value before it is narrowed to int for HasJob.
    if (n >= static_cast<long>(data->myReskinJob.size()) || !data->HasJob(static_cast<int>(n)))
        return "LevelData: myReskinJob has no entry " + text + " (it has " +
               std::to_string(data->myReskinJob.size()) + ")";
    LevelData::SelectJob(static_cast<int>(n));
    return "";
}

// Initialising this constant runs the lambda once, which registers the startup callback, the
// options and the conditions. The callback's own body runs later, when the application invokes it
// with an engine.
const bool registered = [] {
    kezo::app::RegisterGameStartup([](kp::Engine& engine, const kezo::app::Options& options) {
        TraceRun::Install(engine);
        kezo::app::SetFirstScene("");
        // Before anything reads the catalogue's job, --level among them.
        LevelData::SelectJob(-1);
        if (!options.job.empty()) {
            const std::string why = ChooseJob(options.job);
            if (!why.empty()) {
                kezo::app::FailStartup("--job " + options.job + ": " + why);
                // Stops here because the level's scene is looked up through the selected job.
                return;
            }
        }
        if (options.level > 0) {
            // As level selection does: the level is stored before its scene loads.
            GLOBAL_VALUE::currentLevel(options.level);
            // An explicitly given scene takes precedence: the level number is still stored, but
            // its own scene is not looked up.
            if (options.scene.empty()) {
                std::string why;
                const std::string scene = TraceRun::LevelScene(options.level, &why);
                if (scene.empty())
                    kezo::app::FailStartup("--level " + std::to_string(options.level) + ": " + why);
                kezo::app::SetFirstScene(scene);
            }
        }
        if (!options.fighter.empty() && !ChooseFighter(options.fighter))
            kezo::app::FailStartup("--fighter " + options.fighter +
                                   ": no fighter template assets/templates/Player/" + options.fighter +
                                   ".json");
    });
    kezo::app::DeclareWiredOption("--level");
    kezo::app::DeclareWiredOption("--fighter");
    kezo::app::DeclareWiredOption("--job");
    // Unmet while there is no engine or no TraceRun. The flag it reads outlives the scene, so a
    // win still counts after the next scene has loaded.
    kezo::app::RegisterUntilCondition("level-complete", false, [](const std::string&) {
        const TraceRun* run = TraceRun::Find();
        return run && run->levelCompleted();
    });
    kezo::app::RegisterUntilCondition("game-over", false, [](const std::string&) {
        const TraceRun* run = TraceRun::Find();
        return run && run->gameOver();
    });
    return true;
}();

}  // namespace

}  // namespace KEZO
