/*
 * Looks up sounds by name in AudioList and plays them with a volume multiplied from the entry, the
 * base level and the player's stored setting. Awake publishes the component to GlobalAudioPlayer
 * and reads the base levels, so calls through that front reach the player that woke last. Flat
 * effects share the object's own source, while positional effects and music each get a new object
 * with its own source. A name that matches no entry ends in a logged warning.
 */
#include "audio/AudioPlayer.h"

#include <string>

#include "audio/GlobalAudioPlayer.h"
#include "data/GLOBAL_VALUE.h"
#include "data/GameSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "world/TimeToLive.h"

namespace KEZO {

namespace kp = kezo::platform;

void AudioItem::Reflect(kp::RecordBuilder<AudioItem>& r) {
    r.Field("name", &AudioItem::name)
        .Field("volume", &AudioItem::volume)
        .Field("MinTimeBetweenCall", &AudioItem::MinTimeBetweenCall)
        .Field("loop", &AudioItem::loop)
        .Field("clip", &AudioItem::clip)
        .Field("lastTimePlayed", &AudioItem::lastTimePlayed);
}

KEZO_REGISTER(AudioPlayer) {
    t.Field("AudioList", &AudioPlayer::AudioList);
    t.Field("source", &AudioPlayer::source);
    t.Field("musicVolume", &AudioPlayer::musicVolume);
    t.Field("sfxVolume", &AudioPlayer::sfxVolume);
    t.Method("playSFX", &AudioPlayer::playSFX);
    t.Method("playMusic", &AudioPlayer::playMusic);
}

namespace {

constexpr float kSoundObjectMinDistance = 4.0f;

}  // namespace

// The source is always looked up on the own object, replacing any loaded value. Without
// GameSettings the two volumes keep the values they already have.
void AudioPlayer::Awake() {
    GlobalAudioPlayer::audioPlayer = this;
    source = GetComponent<kp::AudioSource>();
    if (std::shared_ptr<GameSettings> settings = GameSettings::Load()) {
        musicVolume = settings->MusicVolume;
        sfxVolume = settings->SFXVolume;
    }
}

void AudioPlayer::Start() {
    if (source) source->volume = GLOBAL_VALUE::Volume_Voice();
}

void AudioPlayer::ReportMissing(const std::string& name) const {
    kp::Log::Warning("no sfx found with name: " + name);
}

void AudioPlayer::playSFX(const std::string& name) {
    kp::AudioSource* own = source.get();
    bool found = false;
    for (const AudioItem& item : AudioList) {
        if (item.name != name) continue;
        found = true;
        // Tested only after a name has matched, so an unknown name is reported as missing even
        // when there is no source.
        if (!own) {
            kp::Log::Warning("AudioPlayer on " + this->name() + ": no audio source to play \"" + name + "\"");
            return;
        }
        // An entry without clips must be passed over before the random pick, which would have no
        // valid index. It still counts as found, so only this warning is logged.
        if (item.clip.empty()) {
            kp::Log::Warning("AudioPlayer: the sfx \"" + name + "\" has no clip");
            continue;
        }
        own->PlayOneShot(item.clip[kp::Random::Range(0, static_cast<int>(item.clip.size()))]);
        // With an entry volume of 0.5, an sfxVolume of 0.8 and a stored volume of 0.5, the source
        // is set to 0.2.
        own->volume = item.volume * sfxVolume * GLOBAL_VALUE::Volume_Voice();
        own->loop = item.loop;
    }
    if (!found) ReportMissing(name);
}

void AudioPlayer::playSFXAtPosition(const std::string& name, const kp::Vec3& worldPosition) {
    playSFXAtPosition(name, worldPosition, transform()->root());
}

// The first entry with the name decides the call: it is played or skipped, and the search ends
// there.
void AudioPlayer::playSFXAtPosition(const std::string& name, const kp::Vec3& worldPosition,
                                    kp::Transform* parent) {
    for (AudioItem& item : AudioList) {
        if (item.name != name) continue;
        const float now = kp::Time::time();
        // With MinTimeBetweenCall 0.2 and a last play at 10.0, a call at 10.1 is dropped and one
        // at 10.3 plays. The initial minus infinity lets the first call through.
        if (now - item.lastTimePlayed < item.MinTimeBetweenCall) return;
        // Stamped before the clip check, so an entry without clips also warns no more than once
        // per interval.
        item.lastTimePlayed = now;
        if (item.clip.empty()) {
            kp::Log::Warning("AudioPlayer: the sfx \"" + name + "\" has no clip");
            return;
        }
        const kp::AudioClipPtr& clip = item.clip[kp::Random::Range(0, static_cast<int>(item.clip.size()))];

        // Built inactive so that every component sees its fields set when it wakes.
        kp::GameObject* sound = kp::GameObject::Create(name);
        sound->SetActive(false);
        sound->transform()->SetParent(parent, true);
        sound->transform()->SetPosition(worldPosition);
        auto* voice = sound->AddComponent<kp::AudioSource>();
        voice->playOnAwake = false;
        voice->clip = clip;
        voice->spatialBlend = 1.0f;
        voice->minDistance = kSoundObjectMinDistance;
        voice->volume = item.volume * sfxVolume * GLOBAL_VALUE::Volume_Voice();
        if (source) voice->outputGroup = source->outputGroup;
        voice->loop = item.loop;
        // A looping sound gets no lifetime, so it stays until something else stops or removes it.
        if (!item.loop && clip)
            sound->AddComponent<TimeToLive>()->LifeTime = static_cast<float>(clip->length());
        sound->SetActive(true);
        // playOnAwake is off, so activating the object starts nothing and this call is the one
        // start.
        voice->Play();
        return;
    }
    ReportMissing(name);
}

void AudioPlayer::playMusic(const std::string& name) {
    kp::GameObject* music = kp::GameObject::Create("Music");
    auto* player = music->AddComponent<kp::AudioSource>();
    player->playOnAwake = false;
    bool found = false;
    for (const AudioItem& item : AudioList) {
        if (item.name != name) continue;
        found = true;
        if (item.clip.empty()) {
            kp::Log::Warning("AudioPlayer: the music \"" + name + "\" has no clip");
            continue;
        }
        player->clip = item.clip.front();
        // Music loops whatever the entry's own loop flag says.
        player->loop = true;
        player->volume = item.volume * musicVolume * GLOBAL_VALUE::Volume_Music();
        player->Play();
    }
    if (!found) ReportMissing(name);
}

}  // namespace KEZO
