#pragma once
// The level's revive offer: after the fighter's death a panel with a ten-second countdown offers
// one revive per level for a rewarded advertisement. A watched advertisement brings a fresh
// fighter back at the last grounded place the 2-second tracker saw, and the enemies ignore it for
// a 3-second grace period; declining, letting the countdown run out or having no revive left
// restarts the level after an interstitial.
//
// It may sit on the run-wide screen canvas: every scene load then starts a new level for it
// (one revive again, the old fighter forgotten, the overlay hidden).
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/ui/Text.h"

namespace KEZO {

class Revive_Manager : public kp::Component {
    KEZO_COMPONENT(Revive_Manager)
  public:
    // The level's revive controller; set at creation.
    static inline kp::Ref<Revive_Manager> instance;

    // Seconds between two looks at where the fighter stands.
    static constexpr float kTrackSeconds = 2.0f;
    // Seconds after a revive during which enemies cannot find the fighter.
    static constexpr float kGraceSeconds = 3.0f;

    std::string PlayerName;  // fighter template name: the player object's name without "(Clone)"
    kp::Ref<kp::GameObject> PlayerObj;
    kp::Vec3 revivePos{0, 0, 0};               // last grounded position + (0, 1, 0)
    kp::Ref<kp::GameObject> myCanvas;          // the revive overlay
    kp::Ref<kp::GameObject> panel_revive;      // the offer with its countdown
    kp::Ref<kp::GameObject> panel_select_pos;  // hidden while the offer shows
    int Revive_Times = 1;                      // revives left in this level
    kp::Ref<kp::Text> txtCount;
    int CountMax = 10;
    int Count = 0;

    // The fighter died with a rewarded advertisement ready: shows the offer and starts its
    // countdown, or restarts at once when no revive is left.
    void GameOver();
    // The revive button: a rewarded advertisement; watched to the end, the fighter comes back.
    void btnRevive();
    // Declines the offer: overlay hidden, an interstitial, then the level's game-over screen.
    void btnNo_Revive();
    // The rewarded advertisement was watched: starts bringing the fighter back.
    void ProgressRevive_After_ViewAds();
    // Finds the fighter (when none is known) and, while it stands on the ground, remembers the
    // place one unit above it. Nothing while the level is lost.
    void _Check_PlayerPos();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

  private:
    kp::Sequence Countdown();
    kp::Sequence TrackPlayer();
    kp::Sequence ReViveCharacter();
    void OnSceneLoaded(const kp::SceneInfo& scene);
    kp::SequenceId countdown_;
};

}  // namespace KEZO
