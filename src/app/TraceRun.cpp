/*
 * Turns what happens in a running level into trace events and into the win and loss flags a run
 * can wait for. Scene loads, health changes, animator states and log lines arrive through
 * subscriptions made at construction, while unit states, waves and level ends are polled in
 * EndFrame. Polling compares the live scene with what was last reported, so a condition that holds
 * for many frames gives one event. That memory is dropped when a scene unloads, but unit names and
 * the run's results are kept.
 */
#include "app/TraceRun.h"

#include <memory>
#include <stdexcept>

#include "data/GLOBAL_VALUE.h"
#include "data/GlobalPlayerData.h"
#include "data/LevelData.h"
#include "data/UnitState.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "player/HealthSystem.h"
#include "player/UnitAnimator.h"

namespace KEZO {

namespace kp = kezo::platform;
using kezo::platform::Trace;

namespace {
TraceRun* gActive = nullptr;
}  // namespace

// Everything subscribed here has to be undone in the destructor, since the three events hold this
// object's address. The log sink captures nothing and is removed by the number AddSink returns.
TraceRun::TraceRun() {
    gActive = this;
    kp::SceneManager::sceneLoaded().Add(this, &TraceRun::OnSceneLoaded);
    HealthSystem::OnHealthChange.Add(this, &TraceRun::OnHealthChange);
    kp::Animator::stateEntered().Add(this, &TraceRun::OnAnimState);
    logSink_ = kp::Log::AddSink([](kp::LogLevel level, std::string_view text) {
        Trace::Event("log", {{"level", kp::Log::LevelName(level)}, {"text", std::string(text)}});
    });
}

TraceRun::~TraceRun() {
    kp::Log::RemoveSink(logSink_);
    HealthSystem::OnHealthChange.RemoveAll(this);
    kp::Animator::stateEntered().RemoveAll(this);
    // The sceneLoaded event is touched only while an engine is current; the other subscriptions
    // are dropped in either case.
    if (kp::Engine::Current()) kp::SceneManager::sceneLoaded().RemoveAll(this);
    if (gActive == this) gActive = nullptr;
}

// A second call adds nothing, so events are not subscribed twice and trace lines are not doubled.
TraceRun* TraceRun::Install(kp::Engine& engine) {
    if (TraceRun* existing = engine.GetSystem<TraceRun>()) return existing;
    return engine.AddSystem(std::make_unique<TraceRun>());
}

TraceRun* TraceRun::Find() {
    kp::Engine* engine = kp::Engine::Current();
    return engine ? engine->GetSystem<TraceRun>() : nullptr;
}

// The lookup takes three steps: gameSelect picks the job, the level picks its entry, and that
// entry's sceneName is an index into mapData. Level 3 reads enemy_Level_Scene[2]; if its sceneName
// is 5, the result is mapData[5].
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
    // Each index is tested while still signed, because a negative one cast to size_t would become
    // a huge index.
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

// wavesAnnounced_ must return to 0, or the next scene's first waves would be taken as already
// reported. levelCompleted_, gameOver_ and levelsWon_ stay, as they describe the whole run.
void TraceRun::OnSceneUnloading() {
    states_.clear();
    wavesAnnounced_ = 0;
    sceneWon_ = false;
    sceneLost_ = false;
}

// The fraction passed by the event is ignored; the trace takes both numbers from the component.
void TraceRun::OnHealthChange(float, kp::GameObject* unit) {
    if (!unit || !Trace::enabled()) return;
    const HealthSystem* health = unit->GetComponent<HealthSystem>();
    if (!health) return;
    Trace::Event("health", {{"unit", UnitName(unit)}, {"hp", health->CurrentHp}, {"max", health->MaxHp}});
}

void TraceRun::EndFrame() {
    if (Trace::enabled()) {
        WatchStates();
        WatchWaves();
    }
    // Runs even with tracing off, because levelCompleted, gameOver and levelsWon depend on it.
    WatchLevelEnds();
}

// A unit without an entry counts as changed, so its first state is reported too. The key includes
// the handle's generation, which tells a new object from an earlier one at the same index.
void TraceRun::NoteState(const kp::GameObject* unit, UNITSTATE state) {
    const auto key = std::make_pair(unit->handleIndex(), unit->handleGeneration());
    auto it = states_.find(key);
    if (it != states_.end() && it->second == state) return;
    states_[key] = state;
    Trace::Event("state", {{"unit", UnitName(unit)}, {"state", kp::EnumName(state)}});
}

// Only units' models count: the bridge sits beside the animator, and the unit is its parent.
void TraceRun::OnAnimState(kp::Animator& animator, std::string_view state) {
    if (!Trace::enabled() || !animator.GetComponent<UnitAnimator>()) return;
    const kp::Transform* parent = animator.transform()->parent();
    if (!parent) return;
    Trace::Event("anim", {{"unit", UnitName(parent->gameObject())}, {"state", std::string(state)}});
}

const std::string& TraceRun::UnitName(const kp::GameObject* unit) {
    const auto key = std::make_pair(unit->handleIndex(), unit->handleGeneration());
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    const std::string base(kp::OriginalName(unit->name()));
    // A new base name starts at 0 and is incremented before use, so the first "Thug" becomes
    // "Thug#1" and the next object "Thug#2". Later calls for the same handle find the stored name.
    const int number = ++namesGiven_[base];
    return names_.emplace(key, base + "#" + std::to_string(number)).first->second;
}

void TraceRun::WatchStates() {
    // A unit that walked during the frame and stands at its end is walking: the combat's defend
    // step resets WALK to IDLE every frame after the movement step set it.
    const int64_t frame = kp::Time::frameCount();
    for (const UnitState* s : kp::FindObjectsOfType<UnitState>()) {
        // Only IDLE is overridden: in frame 120, IDLE with walkFrame 120 is noted as WALK, with
        // walkFrame 119 as IDLE, and any other state is noted as it is.
        const bool walked = s->currentState == UNITSTATE::IDLE && s->walkFrame == frame;
        NoteState(s->gameObject(), walked ? UNITSTATE::WALK : s->currentState);
    }
    for (const EnemyActions* e : kp::FindObjectsOfType<EnemyActions>())
        NoteState(e->gameObject(), e->enemyState);
}

// A wave has started once one of its enemies is active (the wave system keeps the enemies of
// later waves inactive until their wave starts), or once it is behind the current wave.
void TraceRun::WatchWaves() {
    const EnemyWaveSystem* waves = EnemyWaveSystem::instance.get();
    if (!waves) return;
    // Several waves can be announced in one frame. With none announced and currentWave at 2, waves
    // 0 and 1 are reported at once, and wave 2 follows only if one of its enemies is active.
    // Stopping at the first unstarted wave keeps the indexes in order.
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
    // isVictory can stay set for many frames; sceneWon_ lets it count once per scene, so
    // levelsWon_ rises by one and not by one per frame.
    if (level->isVictory && !sceneWon_) {
        sceneWon_ = true;
        levelCompleted_ = true;
        ++levelsWon_;
        Trace::Event("level_complete", {{"level", GLOBAL_VALUE::currentLevel()}});
    }
    if (level->isGameover && !sceneLost_) {
        sceneLost_ = true;
        gameOver_ = true;
        Trace::Event("game_over");
    }
}

}  // namespace KEZO
