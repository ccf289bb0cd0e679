#pragma once
// The game's side of a desktop run: watches the level for the trace (--trace) and for the run
// conditions "level-complete" and "game-over" (--until), and wires --job, --level and --fighter
// (--job before --level, so the level's scene is taken from the chosen job).
//
// Trace events written here (every line also has "frame" and "time"):
//   scene {name, index}      a scene was loaded
//   state {unit, state}      a fighter's or enemy's state changed (the UNITSTATE name)
//   anim {unit, state}       a unit's animator entered a state, or started one over (the
//                            controller's state name), when the frame's animation delivers it
//   health {unit, hp, max}   a unit's health changed
//   wave {index, name}       a wave of enemies started (index from 0)
//   level_complete {level}   the level was won (the completion panel shows)
//   game_over                the fighter died and the level controller ended the level
//   log {level, text}        every log line
// States are read once per frame, after the frame's updates, so a state that lasts less than a
// frame does not show. A unit is named by its object's name without the "(Clone)" of a copy and a
// number that makes it unique in the run: "Thug#3" is the third thug the trace has met.
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

namespace kezo::platform {
class Animator;
class GameObject;
struct SceneInfo;
}  // namespace kezo::platform

namespace KEZO {

class TraceRun : public kp::EngineSystem {
  public:
    TraceRun();
    ~TraceRun() override;
    TraceRun(const TraceRun&) = delete;
    TraceRun& operator=(const TraceRun&) = delete;

    // Adds the watcher to the engine unless it has one; returns the engine's watcher.
    static TraceRun* Install(kp::Engine& engine);
    // The current engine's watcher, or nullptr.
    static TraceRun* Find();

    // A level of this run has been won / lost (stays true for the rest of the run).
    bool levelCompleted() const { return levelCompleted_; }
    bool gameOver() const { return gameOver_; }
    // Levels won in this run so far.
    int levelsWon() const { return levelsWon_; }

    // The scene name of level `level` (from 1) of the catalogue's active job, or "" with the reason
    // naming the missing entry in `error` (logged as an error when `error` is null).
    static std::string LevelScene(int level, std::string* error = nullptr);

    void EndFrame() override;
    void OnSceneUnloading() override;

  private:
    void OnSceneLoaded(const kp::SceneInfo& scene);
    void OnHealthChange(float fraction, kp::GameObject* unit);
    void WatchStates();
    void WatchWaves();
    void WatchLevelEnds();
    void NoteState(const kp::GameObject* unit, UNITSTATE state);
    void OnAnimState(kp::Animator& animator, std::string_view state);
    // The unit's name in the trace, given on first sight and kept for the run.
    const std::string& UnitName(const kp::GameObject* unit);

    std::map<std::pair<uint32_t, uint32_t>, UNITSTATE> states_;   // by object handle
    std::map<std::pair<uint32_t, uint32_t>, std::string> names_;  // by object handle, for the run
    std::map<std::string, int> namesGiven_;                       // by base name
    int wavesAnnounced_ = 0;
    bool sceneWon_ = false;
    bool sceneLost_ = false;
    bool levelCompleted_ = false;
    int levelsWon_ = 0;
    bool gameOver_ = false;
    int logSink_ = -1;
};

}  // namespace KEZO
