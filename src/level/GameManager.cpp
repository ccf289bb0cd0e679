/*
 * Carries a level scene from setup to its end through one shared `instance`, which the newest
 * controller takes over in Awake. Awake has to run before Start, because it creates the Master
 * that Start reads to set `loadNewLevel` and `Name_NextLevel`, and the victory path depends on
 * those two values. Defeat enters through GameOver, which hands over to Revive_Manager or starts
 * ReStartLevel itself; victory passes through LevelComplete and later LoadNextLevel. These ends
 * are coroutines with timed waits, so they test their references at the point of use.
 */
#include "level/GameManager.h"

#include "ads/Advertisements.h"
#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "data/Master.h"
#include "enemies/EnemyManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "player/PlayerCombat.h"
#include "ui/Revive_Manager.h"
#include "ui/UIManager.h"
#include "world/CamSlowMotionDelay.h"
#include "world/CameraFollow.h"
#include "world/FindPlayers.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(GameManager) {
    t.Field("myReskin_Job_Setting", &GameManager::myReskin_Job_Setting);
    t.Field("isPickupGame", &GameManager::isPickupGame);
    t.Field("CameraPos", &GameManager::CameraPos);
    t.Field("trsCamera_Nor", &GameManager::trsCamera_Nor);
    t.Field("trsCamera_PG", &GameManager::trsCamera_PG);
    t.Field("KnockDown_Hit_Player", &GameManager::KnockDown_Hit_Player);
    t.Field("KnockDown_UP_Player", &GameManager::KnockDown_UP_Player);
    t.Field("KnockDown_Force_Player", &GameManager::KnockDown_Force_Player);
    t.Field("KnockDown_Hit_Enemy", &GameManager::KnockDown_Hit_Enemy);
    t.Field("KnockDown_UP_Enemy", &GameManager::KnockDown_UP_Enemy);
    t.Field("KnockDown_Force_Enemy", &GameManager::KnockDown_Force_Enemy);
    t.Field("DeadGround_Layer", &GameManager::DeadGround_Layer);
    t.Field("isGameover", &GameManager::isGameover);
    t.Field("isVictory", &GameManager::isVictory);
    t.Field("effectDuration", &GameManager::effectDuration);
    t.Field("activateSlowMotionOnLastHit", &GameManager::activateSlowMotionOnLastHit);
    t.Field("loadNewLevel", &GameManager::loadNewLevel);
    t.Field("Name_NextLevel", &GameManager::Name_NextLevel);
    t.Field("myUIManager", &GameManager::myUIManager);
    t.Method("GameOver", &GameManager::GameOver);
    // Events use the sequence names but reach the Start... forms, which return nothing and hand
    // the coroutine to StartSequence.
    t.Method("ReStartLevel", &GameManager::StartReStartLevel);
    t.Method("LevelComplete", &GameManager::StartLevelComplete);
    t.Method("LoadNextLevel", &GameManager::StartLoadNextLevel);
    t.Method("Fade_To_Black", &GameManager::StartFade_To_Black);
}

namespace {

// Creates a run-wide singleton from its resource template; it keeps itself across scenes.
void CreateFromTemplate(const char* name) {
    // When the template cannot be loaded nothing is created, so code that uses these singletons
    // tests `instance` first.
    if (kp::GameObject* source = kp::Resources::LoadTemplate(name)) kp::Instantiate(source);
}

kp::GameObject* MainCamera() {
    return kp::FindWithTag("MainCamera");
}

}  // namespace

void GameManager::Awake() {
    instance = this;
    myLevelData = LevelData::Load();
    if (!Master::instance) CreateFromTemplate("Master");
    if (!SoundManager::instance) CreateFromTemplate("SoundManager");

    if (myLevelData) {
        const int select = myLevelData->gameSelect;
        // With 3 entries, 0 to 2 pass, while -1 or 3 is logged. In that case, or when no level
        // data was loaded, myReskin_Job_Setting keeps the value it already had and the copies
        // below are taken from that.
        if (select >= 0 && select < static_cast<int>(myLevelData->myReskinJob.size()))
            myReskin_Job_Setting = myLevelData->myReskinJob[select].myReskin_Job_Setting;
        else
            kp::Log::Error("LevelData: gameSelect " + std::to_string(select) +
                           " names no entry of myReskinJob");
    }
    CameraPos = myReskin_Job_Setting.CameraPos;

    // The rig is the main camera's parent; other variants leave it where the scene put it.
    kp::GameObject* camera = MainCamera();
    kp::Transform* rig = camera ? camera->transform()->parent() : nullptr;
    const kp::Ref<kp::Transform>& placement = CameraPos == 1 ? trsCamera_PG : trsCamera_Nor;
    // The choice above falls to trsCamera_Nor for any value but 1, so this test is what keeps a
    // variant such as 2 from moving the rig. A camera without a parent, or an unset placement,
    // also leaves the rig alone.
    if ((CameraPos == 0 || CameraPos == 1) && rig && placement) {
        rig->SetPosition(placement->position());
        rig->SetRotation(placement->rotation());
    }

    // These copies overwrite whatever the scene stored in the fields, so a change to the tuning
    // has to be made in the job settings, not on the component.
    KnockDown_Hit_Player = myReskin_Job_Setting.KnockDown_Hit_P;
    KnockDown_UP_Player = myReskin_Job_Setting.KnockDown_UP_P;
    KnockDown_Force_Player = myReskin_Job_Setting.KnockDown_Force_P;
    KnockDown_Hit_Enemy = myReskin_Job_Setting.KnockDown_Hit_E;
    KnockDown_UP_Enemy = myReskin_Job_Setting.KnockDown_UP_E;
    KnockDown_Force_Enemy = myReskin_Job_Setting.KnockDown_Force_E;
}

void GameManager::Start() {
    const int level = GLOBAL_VALUE::currentLevel();
    if (Master::instance) {
        // With NumberLevel at 10, level 9 still has a successor and level 10 does not. Without a
        // Master, `loadNewLevel` and `Name_NextLevel` keep their authored values.
        loadNewLevel = level < Master::instance->myReskin_job.myReskin_Job_Setting.NumberLevel;
        if (loadNewLevel) Name_NextLevel = Master::instance->XacDinh_Scene_byID(level);
    }
    myUIManager = kp::FindObjectOfType<UIManager>();
    if (SoundManager::instance) SoundManager::instance->UpdateMusic_To_PlayMusic();
    CreateFromTemplate("txtLevel_Canvas");
}

void GameManager::GameOver() {
    // The flag is tested and set before anything else, so a second report of the death cannot
    // offer another revive or start ReStartLevel twice. This class does not clear it again.
    if (isGameover) return;
    isGameover = true;
    Revive_Manager* revive = Revive_Manager::instance.get();
    if (!revive) {
        // No revive offer in this level: the decline way, so the level still ends on its
        // game-over screen rather than leaving the fighter on the floor.
        kp::Log::Warning("GameManager: the level has no Revive_Manager; no revive is offered");
        Advertisements::Instance().ShowInterstitial();
        StartReStartLevel();
        EnemyManager::PlayerHasDied();
        return;
    }
    if (Advertisements::Instance().IsRewardVideoAvailable())
        revive->GameOver();
    else
        revive->btnNo_Revive();
}

kp::Sequence GameManager::ReStartLevel() {
    co_await kp::Seconds(2.0f);
    kp::Ref<UIManager> ui = kp::FindObjectOfType<UIManager>();
    if (!ui) co_return;
    if (ui->UI_fader) ui->UI_fader->Fade(FADE::FadeOut, 1.3f, 0.0f);
    co_await kp::Seconds(1.3f);
    // The UIManager may be destroyed during the fade, so the reference is tested again. By now 2 +
    // 1.3 = 3.3 s have passed since the sequence started.
    if (!ui) co_return;
    ui->DisableAllScreens();
    ui->ShowMenu("GameOver");
}

kp::Sequence GameManager::LevelComplete(float _timer) {
    // This is the sequence's only wait: the panel, the victory flag and the unlock below all
    // follow in one go, without suspending in between.
    co_await kp::Seconds(_timer);
    kp::Log::Info("Level Complete");
    if (myUIManager) myUIManager->GameComplete();
    if (SoundManager* sound = SoundManager::instance.get()) {
        if (sound->MusicSource) sound->MusicSource->Stop();
        sound->soundVictory();
    }
    if (PlayerCombat::instance) PlayerCombat::instance->Victory();
    isVictory = true;
    // Recorded before the interstitial is requested, so the unlock does not depend on how the
    // advertisement goes.
    RecordLevelReach();
    if (CameraFollow::instance) CameraFollow::instance->Victory();
    Advertisements::Instance().ShowInterstitial();
}

// The two fixed waits add up to 2 s; with slow motion active and effectDuration at 1.5 the whole
// takes 3.5 s. A camera without CamSlowMotionDelay skips the slow motion and its wait.
kp::Sequence GameManager::LoadNextLevel() {
    kp::GameObject* camera = MainCamera();
    CamSlowMotionDelay* slowMotion = camera ? camera->GetComponent<CamSlowMotionDelay>() : nullptr;
    if (activateSlowMotionOnLastHit && slowMotion) {
        slowMotion->StartSlowMotionDelay(effectDuration);
        co_await kp::Seconds(effectDuration);
    }
    co_await kp::Seconds(1.0f);
    for (const kp::Ref<kp::GameObject>& player : FindPlayers())
        kp::Destroy(player.get());
    // Requested here only when no further level follows, one second before the "LevelComplete"
    // screen opens.
    if (!loadNewLevel) Advertisements::Instance().ShowInterstitial();
    co_await kp::Seconds(1.0f);
    if (loadNewLevel) {
        // Has to come before currentLevel moves on, since the reach is worked out as current level
        // + 1. From level 4 this records 5 and then makes 5 current; in the reverse order it would
        // unlock 6.
        RecordLevelReach();
        GLOBAL_VALUE::currentLevel(GLOBAL_VALUE::currentLevel() + 1);
        if (!Name_NextLevel.empty()) kp::SceneManager::LoadScene(Name_NextLevel);
    } else if (myUIManager) {
        myUIManager->DisableAllScreens();
        myUIManager->ShowMenu("LevelComplete");
    }
}

// The stored reach only ever grows here: replaying level 2 with a reach of 7 gives next = 3 and
// writes nothing. That also makes it harmless to call from both LevelComplete and LoadNextLevel,
// as the second call finds the reach already set.
void GameManager::RecordLevelReach() {
    const int next = GLOBAL_VALUE::currentLevel() + 1;
    if (loadNewLevel && GLOBAL_VALUE::levelReach() < next) GLOBAL_VALUE::levelReach(next);
}

// The wait covers the same 2 s that are given to the fader, so the sequence lasts 2 s in all;
// without a fader it ends at once.
kp::Sequence GameManager::Fade_To_Black() {
    if (myUIManager && myUIManager->UI_fader) {
        myUIManager->UI_fader->Fade(FADE::FadeOut, 2.0f, 0.0f);
        co_await kp::Seconds(2.0f);
    }
}

void GameManager::StartReStartLevel() {
    StartSequence(ReStartLevel());
}
void GameManager::StartLevelComplete(float _timer) {
    StartSequence(LevelComplete(_timer));
}
void GameManager::StartLoadNextLevel() {
    StartSequence(LoadNextLevel());
}
void GameManager::StartFade_To_Black() {
    StartSequence(Fade_To_Black());
}

}  // namespace KEZO
