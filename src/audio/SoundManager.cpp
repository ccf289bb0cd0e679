/*
 * Keeps one sound object alive across scene changes and drives a music source and a source for
 * one-shot interface sounds. Awake settles which object stays and finds the voice source; Start
 * then picks the music, applies the stored volumes and begins playback. Interface sounds go
 * through PlaySlot to sound, while level music is looked up in Master's data by the current level.
 * A source that is not set is passed over silently, but a level or music index out of range is
 * logged.
 */
#include "audio/SoundManager.h"

#include <string>

#include "data/GLOBAL_VALUE.h"
#include "data/Master.h"
#include "level/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(SoundManager) {
    t.Field("AuSource", &SoundManager::AuSource);
    t.Field("mySounds", &SoundManager::mySounds);
    t.Field("MusicSource", &SoundManager::MusicSource);
    t.Field("VoiceSource", &SoundManager::VoiceSource);
    t.Field("menuClip", &SoundManager::menuClip);
    t.Method("soundButtonStart", &SoundManager::soundButtonStart);
    t.Method("soundButton", &SoundManager::soundButton);
    t.Method("soundSquish", &SoundManager::soundSquish);
    t.Method("soundNotEnoughCoin", &SoundManager::soundNotEnoughCoin);
    t.Method("soundCharSelect", &SoundManager::soundCharSelect);
    t.Method("soundTab", &SoundManager::soundTab);
    t.Method("soundPurchase", &SoundManager::soundPurchase);
    t.Method("soundDoubleClick", &SoundManager::soundDoubleClick);
    t.Method("soundGunEmpty", &SoundManager::soundGunEmpty);
    t.Method("soundOpenVali", &SoundManager::soundOpenVali);
    t.Method("soundVictory", &SoundManager::soundVictory);
    t.Method("PlaySoundMenu", &SoundManager::PlaySoundMenu);
    t.Method("UpdateMusic_To_PlayMusic", &SoundManager::UpdateMusic_To_PlayMusic);
    t.Method("UpdateVolume", &SoundManager::UpdateVolume);
    t.Method("Onclick_Mute", &SoundManager::Onclick_Mute);
}

void SoundManager::Awake() {
    // A second manager, such as one from a reloaded scene, removes its whole object and returns
    // before it can take over instance.
    if (instance && instance.get() != this) {
        kp::Destroy(gameObject());
        return;
    }
    kp::DontDestroyOnLoad(gameObject());
    instance = this;
    // This replaces whatever source the scene data put in the field.
    VoiceSource = GetComponent<kp::AudioSource>();
}

void SoundManager::Start() {
    if (GameManager::instance) UpdateMusic_To_PlayMusic();
    const int scene = kp::SceneManager::GetActiveScene().buildIndex;
    // In scenes 0 and 1 a menuClip that is already set overrides the clip chosen above; an unset
    // one is taken from the music source.
    if (MusicSource && (scene == 0 || scene == 1)) {
        if (!menuClip)
            menuClip = MusicSource->clip;
        else
            MusicSource->clip = menuClip;
    }
    UpdateVolume();
    if (MusicSource) MusicSource->Play();
}

void SoundManager::PlaySlot(int slot) {
    // With 5 sounds loaded, slot 4 plays and slot 5 is only logged.
    if (slot >= static_cast<int>(mySounds.size())) {
        kp::Log::Warning("SoundManager: no sound in slot " + std::to_string(slot));
        return;
    }
    sound(mySounds[slot]);
}

void SoundManager::sound(const kp::AudioClipPtr& _clip) {
    if (VoiceSource) VoiceSource->PlayOneShot(_clip);
}

void SoundManager::PlaySoundMenu() {
    if (!MusicSource) return;
    MusicSource->clip = menuClip;
    MusicSource->Play();
}

void SoundManager::UpdateMusic_To_PlayMusic() {
    if (!Master::instance || !Master::instance->myLevelData || !MusicSource) return;
    const LevelData& data = *Master::instance->myLevelData;
    const auto& levels = Master::instance->myReskin_job.enemy_Level_Scene;
    const int level = GLOBAL_VALUE::currentLevel();
    // Levels count from 1, so level 3 reads levels[2], and both 0 and size + 1 are refused. A
    // refusal leaves the current music as it was.
    if (level < 1 || level > static_cast<int>(levels.size())) {
        kp::Log::Error("LevelData: no enemy_Level_Scene entry for level " + std::to_string(level));
        return;
    }
    const int music = levels[level - 1].music;
    // The level row holds an index into musicClip, counted from 0, so the two tables have to
    // agree.
    if (music < 0 || music >= static_cast<int>(data.musicClip.size())) {
        kp::Log::Error("LevelData: musicClip has no entry " + std::to_string(music) + " (level " +
                       std::to_string(level) + ")");
        return;
    }
    MusicSource->clip = data.musicClip[music];
    MusicSource->Play();
}

void SoundManager::UpdateVolume() {
    if (VoiceSource) VoiceSource->volume = GLOBAL_VALUE::Volume_Voice();
    if (MusicSource) MusicSource->volume = GLOBAL_VALUE::Volume_Music();
}

}  // namespace KEZO

namespace KEZO {

// Switches the source's enabled state and leaves its volume alone, so a later UpdateVolume does
// not undo the mute.
void SoundManager::Onclick_Mute(bool _isMute) {
    kp::Transform* child = transform()->GetChild(0);
    if (!child) return;
    if (auto* source = child->gameObject()->GetComponent<kp::AudioSource>()) source->SetEnabled(!_isMute);
}

}  // namespace KEZO
