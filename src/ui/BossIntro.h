#pragma once
// A boss entering: the fight holds still (time scale 0) while the camera glides to the boss,
// rests on it and glides back to where it was; its name shows on a card that slides in and out
// again, and its music starts (the catalogue's music named `musicName`, from then until the
// level ends). Bosses that spawn together share one intro. Listens to the wave system's boss
// spawns while the HUD is shown.
//
// The hold is what keeps the intro fair: nothing moves or strikes while the camera is away from
// the fighter, and the camera is back on the fighter, where the follow camera left it, before
// time runs again. It is an engine hold (Time::SetHeld), so nothing else that sets the time scale
// meanwhile ends it early, and what they set applies when it ends. Holding() tells the frames of the hold
// apart (the trace marks its start and end with "boss_intro" events).
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace KEZO {

class UIFighterPortrait;

class BossIntro : public kp::Component {
    KEZO_COMPONENT(BossIntro)
  public:
    kp::Ref<kp::RectTransform> card;      // slides in from the right
    kp::Ref<kp::CanvasGroup> group;       // fades with the slide
    kp::Ref<kp::Text> txtName;            // the boss's name
    kp::Ref<UIFighterPortrait> portrait;  // the first boss's face, drawn from its model
    float glideTime = 0.5f;               // seconds (real time) of each camera glide
    float restTime = 0.9f;                // seconds (real time) the camera rests on the boss
    float cardTime = 2.4f;                // seconds (real time) the card shows, slides included
    float slideTime = 0.3f;               // seconds of each slide of the card
    float slideDistance = 700.0f;         // canvas units the card slides
    std::string musicName = "Boss";       // entry of the catalogue's musicName

    // The name a boss shows: its enemy name, or its object's name without "(Clone)".
    static std::string BossName(const kp::GameObject* boss);
    // True while an intro holds the fight still.
    static bool Holding() { return holding_; }
    // A boss entered: starts the intro, or joins the running one while its card comes in.
    void OnBossSpawned(kp::GameObject* boss);
    // The card is showing.
    bool playing() const { return clock_ >= 0; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

  private:
    void OnSceneLoaded(const kp::SceneInfo& scene);
    // The card is gone and no intro runs.
    void EndCard();
    void StartMusic();
    void Hold();
    void Release();
    // Where the camera rig stands at `clock` seconds into the intro.
    kp::Vec3 RigAt(float clock) const;

    static inline bool holding_ = false;
    std::vector<kp::Ref<kp::GameObject>> bosses_;  // of the running intro
    float clock_ = -1;                             // seconds into the intro (-1: none)
    bool held_ = false;                            // this intro holds the time scale
    kp::Vec3 rigHome_{0};                          // where the follow camera had the rig
    kp::Vec3 rigFocus_{0};                         // the rig on the boss
    kp::Vec2 home_{0};
    bool homeTaken_ = false;
};

}  // namespace KEZO
