#include "ui/BossIntro.h"

#include <algorithm>

#include "audio/SoundManager.h"
#include "data/Master.h"
#include "enemies/EnemyActions.h"
#include "enemies/EnemyWaveSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "ui/Panel_Fly_Controler.h"
#include "ui/UIFighterPortrait.h"
#include "world/CameraFollow.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(BossIntro) {
    t.Field("card", &BossIntro::card);
    t.Field("group", &BossIntro::group);
    t.Field("txtName", &BossIntro::txtName);
    t.Field("portrait", &BossIntro::portrait);
    t.Field("glideTime", &BossIntro::glideTime);
    t.Field("restTime", &BossIntro::restTime);
    t.Field("cardTime", &BossIntro::cardTime);
    t.Field("slideTime", &BossIntro::slideTime);
    t.Field("slideDistance", &BossIntro::slideDistance);
    t.Field("musicName", &BossIntro::musicName);
}

namespace {

float Ease(float u) {
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3 - 2 * u);
}

// The x the follow camera may give its rig: between the current arena's limit and MinLeft.
float ClampToBounds(const CameraFollow& camera, float x) {
    float rightLimit = camera.MaxRight;
    if (camera.UseWaveAreaCollider && camera.CurrentAreaCollider)
        rightLimit = camera.CurrentAreaCollider->transform()->position().x + camera.AreaColliderViewOffset;
    return std::clamp(x, std::min(rightLimit, camera.MinLeft), camera.MinLeft);
}

bool PausePanelShown() {
    const Panel_Fly_Controler* panels = Panel_Fly_Controler::instance.get();
    return panels && panels->Panel_Pause && panels->Panel_Pause->activeInHierarchy();
}

}  // namespace

std::string BossIntro::BossName(const kp::GameObject* boss) {
    if (!boss) return "";
    if (const auto* enemy = boss->GetComponent<EnemyActions>(); enemy && !enemy->enemyName.empty())
        return enemy->enemyName;
    return std::string(kp::OriginalName(boss->name()));
}

void BossIntro::OnEnable() {
    EnemyWaveSystem::OnBossSpawned.Add(this, &BossIntro::OnBossSpawned);
    kp::SceneManager::sceneLoaded().Add(this, &BossIntro::OnSceneLoaded);
    clock_ = -1;
    bosses_.clear();
    if (group) group->alpha = 0;
}

void BossIntro::OnDisable() {
    EnemyWaveSystem::OnBossSpawned.Remove(this, &BossIntro::OnBossSpawned);
    kp::SceneManager::sceneLoaded().Remove(this, &BossIntro::OnSceneLoaded);
    Release();
    clock_ = -1;
}

void BossIntro::OnSceneLoaded(const kp::SceneInfo&) {
    // The screens outlive a level's reload or the way back to the menu: an intro that was
    // running there ends with it, and the new scene's camera stays where that scene put it.
    if (held_) {
        held_ = false;
        holding_ = false;
        kp::Time::SetHeld(false);
        kp::Trace::Event("boss_intro", {{"phase", "end"}});
    }
    if (clock_ >= 0) EndCard();
}

void BossIntro::EndCard() {
    clock_ = -1;
    bosses_.clear();
    if (group) group->alpha = 0;
    if (card && homeTaken_) card->SetAnchoredPosition(home_);
}

void BossIntro::OnBossSpawned(kp::GameObject* boss) {
    if (!boss) return;
    const bool joining = clock_ >= 0 && clock_ < slideTime;
    if (!joining) {
        Release();
        bosses_.clear();
        clock_ = 0;
        StartMusic();
        Hold();
    }
    bosses_.emplace_back(boss);
    if (!joining) {
        if (portrait) portrait->subject = boss;
        if (const CameraFollow* camera = CameraFollow::instance.get()) {
            rigHome_ = camera->transform()->position();
            rigFocus_ = rigHome_;
            rigFocus_.x = ClampToBounds(*camera, boss->transform()->position().x);
        }
    }
}

void BossIntro::Hold() {
    if (held_) return;
    held_ = true;
    holding_ = true;
    // A hold, not a time scale of 0: a hit stop or a slow motion that ends meanwhile, or a resume
    // from the pause, sets the scale it restores underneath and leaves the intro holding; when
    // the hold ends, the scale they left applies.
    kp::Time::SetHeld(true);
    kp::Trace::Event("boss_intro", {{"phase", "start"}});
}

void BossIntro::Release() {
    if (!held_) return;
    held_ = false;
    holding_ = false;
    if (CameraFollow* camera = CameraFollow::instance.get()) camera->transform()->SetPosition(rigHome_);
    kp::Time::SetHeld(false);
    // A pause opened meanwhile keeps the game still from here, as its own wait to stop the time
    // would have run out while the intro held; its resume sets the time going again.
    if (PausePanelShown()) kp::Time::SetTimeScale(0);
    kp::Trace::Event("boss_intro", {{"phase", "end"}});
}

void BossIntro::LateUpdate() {
    // After every Update, so that the follow camera's own framing of this frame gives way.
    if (!held_) return;
    if (CameraFollow* camera = CameraFollow::instance.get()) camera->transform()->SetPosition(RigAt(clock_));
}

kp::Vec3 BossIntro::RigAt(float clock) const {
    if (clock < glideTime) return glm::mix(rigHome_, rigFocus_, Ease(clock / std::max(glideTime, 1e-3f)));
    clock -= glideTime;
    if (clock < restTime) return rigFocus_;
    clock -= restTime;
    return glm::mix(rigFocus_, rigHome_, Ease(clock / std::max(glideTime, 1e-3f)));
}

void BossIntro::StartMusic() {
    const Master* master = Master::instance.get();
    const LevelData* data = master ? master->myLevelData.get() : nullptr;
    SoundManager* sound = SoundManager::instance.get();
    if (!data || !sound || !sound->MusicSource) return;
    const auto named = std::find(data->musicName.begin(), data->musicName.end(), musicName);
    const size_t index = static_cast<size_t>(named - data->musicName.begin());
    if (named == data->musicName.end() || index >= data->musicClip.size() || !data->musicClip[index]) {
        kp::Log::Warning("BossIntro: the catalogue has no music named '" + musicName + "'");
        return;
    }
    if (sound->MusicSource->clip == data->musicClip[index] && sound->MusicSource->isPlaying()) return;
    sound->MusicSource->clip = data->musicClip[index];
    sound->MusicSource->Play();
}

void BossIntro::Update() {
    if (card && !homeTaken_) {
        home_ = card->anchoredPosition();
        homeTaken_ = true;
    }
    if (clock_ < 0) return;
    // Real time: the scaled clock stands still during the hold.
    clock_ += kp::Time::unscaledDeltaTime();

    // The hold lasts its full length whatever else sets the time scale meanwhile.
    if (held_ && clock_ >= 2 * glideTime + restTime) Release();

    if (clock_ >= cardTime) {
        EndCard();
        return;
    }
    std::string names;
    for (const kp::Ref<kp::GameObject>& boss : bosses_)
        if (boss) names += (names.empty() ? "" : "  &  ") + BossName(boss.get());
    if (txtName) txtName->text = names;

    // In from the right, a rest, out to the left; eased at both ends.
    float offset = 0, alpha = 1;
    if (slideTime > 0 && clock_ < slideTime) {
        const float u = 1 - clock_ / slideTime;
        offset = slideDistance * u * u;
        alpha = 1 - u;
    } else if (slideTime > 0 && clock_ > cardTime - slideTime) {
        const float u = (clock_ - (cardTime - slideTime)) / slideTime;
        offset = -slideDistance * u * u;
        alpha = 1 - u;
    }
    if (card) card->SetAnchoredPosition(home_ + kp::Vec2(offset, 0));
    if (group) group->alpha = alpha;
}

}  // namespace KEZO
