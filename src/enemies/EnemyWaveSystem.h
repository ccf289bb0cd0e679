#pragma once
// The level as a row of arenas. The wave system's object holds the level's wave content as
// direct children, in play order: each wave's enemies, then its gate. A child tagged "Untagged"
// is a barrier gate (a box collider), one tagged "Door" a door gate (DoorControl, animator, box
// collider); any other child is an enemy of the current wave, either a finished one or a
// placeholder tagged "enemy_lv1", "enemy_lv2", "enemy_lv3" or "enemy_boss" that the per-level
// roster fills when its wave starts. Children inactive at load are ignored.
//
// While a wave lives its gate blocks the way and bounds the camera; when it is cleared the gate
// turns passable, the hand hint invites the player on, and entering the gate starts the next
// wave. Clearing the last wave completes the level, at once or through a final door.
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {
class BoxCollider;
}

namespace KEZO {

// One wave's record.
struct EnemyWave {
    std::string WaveName = "Wave";                   // gets " <number>" when built
    kp::Ref<kp::BoxCollider> AreaCollider;           // barrier gate, if any
    kp::Ref<kp::GameObject> Door;                    // door gate, if any
    std::vector<kp::Ref<kp::GameObject>> EnemyList;  // living enemies

    // No enemy left.
    bool waveComplete() const { return EnemyList.empty(); }
    // Removes `g` if the wave holds it.
    void RemoveEnemyFromWave(const kp::GameObject* g);

    static void Reflect(kp::RecordBuilder<EnemyWave>& r);
};

class EnemyWaveSystem : public kp::Component {
    KEZO_COMPONENT(EnemyWaveSystem)
  public:
    // The level's wave system; set at creation.
    static inline kp::Ref<EnemyWaveSystem> instance;

    bool isNo_Restricted = false;         // each wave starts as soon as the previous one is cleared
    int MaxAttackers = 3;                 // enemies engaging the player at once
    std::vector<EnemyWave> EnemyWaves;    // built at creation
    std::vector<EnemyWave> anEnemyWaves;  // working list EnemyWaves is built from
    int currentWave = 0;                  // equals the number of waves once all are cleared
    bool activateSlowMotionOnLastHit = false;
    float effectDuration = 1.5f;
    bool loadNewLevel = false;
    std::string levelName;
    kp::Ref<kp::GameObject> myObj;  // entry being processed by StartNewWave
    bool isUse_FinalDoor = false;   // the last wave ends in a door

    // Raised with each enemy that a boss placeholder ("enemy_boss") turned into, once its wave has
    // spawned; the boss intro and the boss's health bar listen.
    static inline kp::Event<kp::GameObject*> OnBossSpawned;

    // Builds the waves from the children (see the top of this file).
    void AutoGet_EnemyWaves();
    // Deactivates every enemy of every wave and drops missing entries.
    void DisableAllEnemies();
    // Spawns or activates the enemies of wave currentWave; tactics follow 0.1 s later.
    void StartNewWave();
    // The cleared wave's gate turns passable and the current arena bounds the camera.
    void UpdateAreaColliders();
    // An enemy died; the current wave may be cleared.
    void onUnitDestroy(kp::GameObject* g);
    // Every wave is cleared.
    bool allWavesCompleted() const;
    // Hands out the engagement tactics (scheduled after a wave starts).
    void SetEnemyTactics();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

  private:
    // Wave currentWave has no enemy left: on to the next wave or the end of the level.
    void WaveCleared();
};

}  // namespace KEZO
