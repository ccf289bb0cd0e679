#pragma once
// The level controller: one per level scene. At creation it resolves the active reskin job,
// places the camera rig for the job's camera variant and copies the knock-down tuning; when the
// level starts it works out the next level and starts the music and the caption. It owns the two
// ends of a level (completion, and defeat with the revive offer or the game-over screen) and the
// step to the next level. Winning a level unlocks the next one at once (`levelReach`, in the
// frame the level is complete), so leaving by HOME or closing the app keeps it; NEXT moves on.
#include <memory>
#include <string>

#include "data/LevelData.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class UIManager;

class GameManager : public kp::Component {
    KEZO_COMPONENT(GameManager)
  public:
    // The controller of the current level scene (the most recently created).
    static inline kp::Ref<GameManager> instance;

    Reskin_job_Setting myReskin_Job_Setting;  // of the active job, resolved at creation
    bool isPickupGame = false;                // this level plays the pick-up-and-throw variant
    int CameraPos = 0;                        // camera variant, copied from the job at creation
    kp::Ref<kp::Transform> trsCamera_Nor;     // rig placement for variant 0
    kp::Ref<kp::Transform> trsCamera_PG;      // rig placement for variant 1
    int KnockDown_Hit_Player = 1;             // hits in a row that knock the fighter down
    float KnockDown_UP_Player = 4.0f;         // upward launch speed, units per second
    float KnockDown_Force_Player = 3.0f;      // backward launch speed, units per second
    int KnockDown_Hit_Enemy = 2;
    float KnockDown_UP_Enemy = 4.0f;
    float KnockDown_Force_Enemy = 3.0f;
    kp::LayerMask DeadGround_Layer;  // deadly ground (pits, water)
    bool isGameover = false;
    bool isVictory = false;       // player input is ignored while set
    float effectDuration = 1.5f;  // seconds of slow motion before leaving a won level
    bool activateSlowMotionOnLastHit = false;
    bool loadNewLevel = false;  // a further level follows this one
    std::string Name_NextLevel;
    kp::Ref<UIManager> myUIManager;
    std::shared_ptr<LevelData> myLevelData;

    // The fighter died: opens the revive offer when a rewarded advertisement is ready, else
    // goes the decline way at once (also in a level without a revive manager). Only the first
    // call of a level counts.
    void GameOver();

    // The timed sequences of the level's ends; start them on this component, or through the
    // Start... forms (also what authored events call by the sequence's name).
    // 2 s, a 1.3 s fade to opaque, then the "GameOver" screen.
    kp::Sequence ReStartLevel();
    // After `_timer` seconds: completion panel, the next level unlocked, victory sound and
    // poses, an interstitial.
    kp::Sequence LevelComplete(float _timer);
    // Leaves a won level: optional slow motion, the fighter removed, progress recorded and the
    // next level loaded (or, after the last level, an interstitial and the "LevelComplete" screen).
    kp::Sequence LoadNextLevel();
    // Fades the screen to black over 2 s, then waits 2 s.
    kp::Sequence Fade_To_Black();
    void StartReStartLevel();
    void StartLevelComplete(float _timer);
    void StartLoadNextLevel();
    void StartFade_To_Black();

    void Awake() override;
    void Start() override;

  private:
    // Unlocks the level after this one (`levelReach`), when there is one.
    void RecordLevelReach();
};

}  // namespace KEZO
