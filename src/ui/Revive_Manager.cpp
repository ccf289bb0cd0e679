/*
 * Takes the level from the fighter's death to either a restart or a fresh fighter. While play goes
 * on, TrackPlayer keeps PlayerObj, PlayerName and revivePos up to date, and ReViveCharacter later
 * relies on those records. GameOver spends the revive and starts Countdown, which ends in
 * btnNo_Revive unless a watched advertisement leads through ProgressRevive_After_ViewAds to
 * ReViveCharacter. countdown_ holds the running countdown so that a new offer, a refusal or a
 * scene load can stop it.
 */
#include "ui/Revive_Manager.h"

#include "ads/Advertisements.h"
#include "enemies/EnemyManager.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "player/PlayerCombat.h"
#include "ui/Show.h"
#include "world/CameraFollow.h"
#include "world/FindPlayers.h"
#include "world/HealthPickup.h"
#include "world/WeaponPickup.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Revive_Manager) {
    t.Field("PlayerName", &Revive_Manager::PlayerName);
    t.Field("PlayerObj", &Revive_Manager::PlayerObj);
    t.Field("revivePos", &Revive_Manager::revivePos);
    t.Field("myCanvas", &Revive_Manager::myCanvas);
    t.Field("panel_revive", &Revive_Manager::panel_revive);
    t.Field("panel_select_pos", &Revive_Manager::panel_select_pos);
    t.Field("Revive_Times", &Revive_Manager::Revive_Times);
    t.Field("txtCount", &Revive_Manager::txtCount);
    t.Field("CountMax", &Revive_Manager::CountMax);
    t.Field("Count", &Revive_Manager::Count);
    t.Method("GameOver", &Revive_Manager::GameOver);
    t.Method("btnRevive", &Revive_Manager::btnRevive);
    t.Method("btnNo_Revive", &Revive_Manager::btnNo_Revive);
    t.Method("ProgressRevive_After_ViewAds", &Revive_Manager::ProgressRevive_After_ViewAds);
    t.Method("_Check_PlayerPos", &Revive_Manager::_Check_PlayerPos);
}

void Revive_Manager::Awake() {
    instance = this;
}

void Revive_Manager::OnEnable() {
    // Added on enable and removed on disable, so the two must stay paired: a handler left behind
    // would be called on a disabled component.
    kp::SceneManager::sceneLoaded().Add(this, &Revive_Manager::OnSceneLoaded);
}

void Revive_Manager::OnDisable() {
    kp::SceneManager::sceneLoaded().Remove(this, &Revive_Manager::OnSceneLoaded);
}

void Revive_Manager::Start() {
    Revive_Times = 1;
    // TrackPlayer waits kTrackSeconds before its first look, so this call records a name and place
    // for a fighter that dies within the first two seconds.
    _Check_PlayerPos();
    StartSequence(TrackPlayer());
}

void Revive_Manager::OnSceneLoaded(const kp::SceneInfo&) {
    // A countdown left from the previous level would otherwise reach zero in the new one and
    // restart it.
    StopSequence(countdown_);
    Revive_Times = 1;
    // Forgetting the fighter makes the next _Check_PlayerPos search for the new level's one and
    // read its name again.
    PlayerObj = nullptr;
    Show(myCanvas, false);
}

kp::Sequence Revive_Manager::TrackPlayer() {
    while (true) {
        co_await kp::Seconds(kTrackSeconds);
        _Check_PlayerPos();
    }
}

void Revive_Manager::_Check_PlayerPos() {
    // Leaves revivePos at the last place recorded before the defeat.
    if (GameManager::instance && GameManager::instance->isGameover) return;
    if (!PlayerObj) {
        PlayerObj = kp::FindWithTag("Player");
        if (PlayerObj) {
            PlayerName = PlayerObj->name();
            // The name later selects the template "Player/" + PlayerName, so every "(Clone)" (7
            // characters) is cut out: "Hero(Clone)(Clone)" becomes "Hero".
            if (PlayerName.find("Clone") != std::string::npos)
                for (size_t at = PlayerName.find("(Clone)"); at != std::string::npos;
                     at = PlayerName.find("(Clone)"))
                    PlayerName.erase(at, 7);
        }
    }
    if (!PlayerObj) return;
    const PlayerCombat* combat = PlayerObj->GetComponent<PlayerCombat>();
    // Positions in mid-air are ignored, so a fall into a pit does not become the revive point. A
    // fighter standing at (4, 0, 0) gives (4, 1, 0).
    if (combat && combat->IsGrounded()) revivePos = PlayerObj->transform()->position() + kp::Vec3(0, 1, 0);
}

void Revive_Manager::GameOver() {
    if (Revive_Times <= 0) {
        btnNo_Revive();
        return;
    }
    // The revive is spent when the offer appears, not when the advertisement has been watched.
    // Revive_Times goes from 1 to 0, so a second death in the same level goes straight to
    // btnNo_Revive.
    Revive_Times -= 1;
    Show(myCanvas, true);
    Show(panel_revive, true);
    Show(panel_select_pos, false);
    Count = CountMax;
    // Two countdowns running together would both lower Count.
    StopSequence(countdown_);
    countdown_ = StartSequence(Countdown());
}

kp::Sequence Revive_Manager::Countdown() {
    co_await kp::Seconds(0.1f);
    // The label sits on the offer panel: hiding the panel (after a watched advertisement) ends it.
    while (txtCount && txtCount->gameObject()->activeInHierarchy()) {
        // Count drops before it is shown: with CountMax 10 the label reads 9 after 0.1 s and
        // reaches 0, which declines the offer, after 9.1 s.
        Count -= 1;
        txtCount->text = std::to_string(Count);
        if (Count <= 0) {
            btnNo_Revive();
            co_return;
        }
        co_await kp::Seconds(1.0f);
    }
}

void Revive_Manager::btnRevive() {
    Advertisements::Instance().ShowRewardedVideo([](bool watched) {
        // A closed-early advertisement leaves the offer and its countdown running.
        if (!watched) return;
        // The advertisement ends at some later time, so the manager is looked up again through
        // instance instead of being captured, and nothing happens if it has gone.
        Revive_Manager* revive = instance.get();
        if (!revive) return;
        revive->ProgressRevive_After_ViewAds();
        Show(revive->panel_revive, false);
    });
}

// Reached from the decline button, from a countdown at zero and from GameOver with no revive left.
// The countdown is stopped first so that it cannot decline a second time, and Revive_Times returns
// to 1 for the restarted level.
void Revive_Manager::btnNo_Revive() {
    StopSequence(countdown_);
    Show(myCanvas, false);
    Revive_Times = 1;
    Advertisements::Instance().ShowInterstitial();
    if (GameManager::instance) GameManager::instance->StartReStartLevel();
    EnemyManager::PlayerHasDied();
}

void Revive_Manager::ProgressRevive_After_ViewAds() {
    kp::Log::Info("you's watched the Video Ads");
    StartSequence(ReViveCharacter());
}

kp::Sequence Revive_Manager::ReViveCharacter() {
    co_await kp::Seconds(1.5f);
    // With the flag cleared, _Check_PlayerPos records positions again.
    if (GameManager::instance) GameManager::instance->isGameover = false;
    if (PlayerObj) kp::Destroy(PlayerObj.get());
    kp::GameObject* source = kp::Resources::LoadTemplate("Player/" + PlayerName);
    if (!source) {
        kp::Log::Error("Revive_Manager: no fighter template Player/" + PlayerName + " to revive");
        co_return;
    }
    kp::Ref<kp::GameObject> fighter = kp::Instantiate(source, revivePos, kp::IdentityQuat());
    // Set directly because the new fighter loses its "Player" tag below, and the search by tag
    // would not find it during the grace period.
    PlayerObj = fighter;
    if (CameraFollow::instance) CameraFollow::instance->target = fighter->transform();
    EnemyManager::EnableAllEnemyAIs();
    HealthPickup::updatePlayer();
    WeaponPickup::updatePlayer();
    // Enemies find their target by this tag: until it is back they stand idle. Everything else
    // (pickups, kill boxes, arena triggers, doors, the HUD) knows the fighter through its grace.
    fighter->SetTag("Untagged");
    SetGraceFighter(fighter.get());
    co_await kp::Seconds(kGraceSeconds);
    // A later revive may have named another grace fighter during the wait; that one must keep its
    // grace.
    if (GraceFighter() == fighter.get()) SetGraceFighter(nullptr);
    // The fighter can be destroyed during the wait, so the reference is tested again before the
    // tag goes back.
    if (fighter) fighter->SetTag("Player");
}

}  // namespace KEZO
