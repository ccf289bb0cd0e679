/*
 * Connects a scene component to voices on the audio device. A source holds only voice ids: one
 * main voice, started by Play, and a list of one-shots. Starting a voice copies the source's
 * fields into VoiceSettings and registers the source with the audio system through Track;
 * SyncVoices later pushes changed fields to the running voices and drops the ids of ended ones.
 * Disabling or destroying the source stops all its voices.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/audio/AudioClips.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace kezo::platform {

// The voice ids are left out, being valid only for the device that gave them out.
KEZO_REGISTER(AudioSource) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("loop", &AudioSource::loop);
    t.Field("spatialBlend", &AudioSource::spatialBlend);
    t.Field("minDistance", &AudioSource::minDistance);
    t.Field("maxDistance", &AudioSource::maxDistance);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Field("outputGroup", &AudioSource::outputGroup);
    t.Method("Play", &AudioSource::Play);
    t.Method("Stop", &AudioSource::Stop);
}

KEZO_REGISTER(AudioListener) {}

namespace {

// Volume and blend are passed on unclamped, as the device clamps them. A source without a
// transform plays at the world origin.
VoiceSettings MakeSettings(const AudioSource& source, const AudioClipPtr& clip, float volume, bool loop) {
    VoiceSettings s;
    s.clip = clip;
    s.volume = volume;
    s.loop = loop;
    s.spatialBlend = source.spatialBlend;
    s.minDistance = source.minDistance;
    s.maxDistance = source.maxDistance;
    s.position = source.transform() ? source.transform()->position() : Vec3(0.0f);
    s.group = source.outputGroup;
    return s;
}

}  // namespace

// The voice ids are deliberately not copied: with them, stopping the copy would silence the
// original's voices. A new setting has to be added to this list, or copies will lose it.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip(other.clip),
      volume(other.volume),
      loop(other.loop),
      spatialBlend(other.spatialBlend),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      playOnAwake(other.playOnAwake),
      outputGroup(other.outputGroup) {}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on " + name() + ": cannot play while disabled or inactive");
        return;
    }
    AudioSystem* system = AudioSystem::Get();
    if (!system) return;
    // Play restarts the main voice, so the old one ends first; one-shots play on. This happens
    // before the clip check, so Play with an empty clip still silences the source.
    if (main_) system->device().Stop(main_);
    main_ = 0;
    if (!clip || clip->empty()) return;
    main_ = system->device().Play(MakeSettings(*this, clip, volume, loop));
    system->Track(this);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource on " + name() + ": cannot play while disabled or inactive");
        return;
    }
    AudioSystem* system = AudioSystem::Get();
    if (!system) return;
    VoiceId id = system->device().Play(MakeSettings(*this, oneShot, volume * volumeScale, false));
    if (!id) return;
    // The scale is kept with the id so that SyncVoices can follow `volume`: with scale 0.8, a
    // volume of 0.5 plays at 0.4, and raising it to 1 gives 0.8.
    oneShots_.push_back({id, volumeScale});
    system->Track(this);
}

// The ids are forgotten even when there is no audio system. Ids of voices that have already ended
// do no harm, as the device ignores them.
void AudioSource::Stop() {
    if (AudioSystem* system = AudioSystem::Find()) {
        if (main_) system->device().Stop(main_);
        for (const OneShot& s : oneShots_)
            system->device().Stop(s.id);
    }
    main_ = 0;
    oneShots_.clear();
}

bool AudioSource::isPlaying() const {
    AudioSystem* system = AudioSystem::Find();
    if (!system) return false;
    if (main_ && system->device().IsPlaying(main_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [&](const OneShot& s) { return system->device().IsPlaying(s.id); });
}

// Position of the main voice only; one-shots do not count, and an ended voice reads 0.
float AudioSource::time() const {
    AudioSystem* system = AudioSystem::Find();
    return system && main_ ? static_cast<float>(system->device().cursor(main_)) : 0.0f;
}

std::vector<VoiceId> AudioSource::voices() const {
    std::vector<VoiceId> ids;
    AudioSystem* system = AudioSystem::Find();
    if (!system) return ids;
    if (main_ && system->device().IsPlaying(main_)) ids.push_back(main_);
    for (const OneShot& s : oneShots_)
        if (system->device().IsPlaying(s.id)) ids.push_back(s.id);
    return ids;
}

// The clip and maxDistance are not pushed: a running voice keeps those it started with, and new
// values apply from the next Play.
void AudioSource::SyncVoices() {
    AudioSystem* system = AudioSystem::Find();
    if (!system) return;
    AudioDevice& device = system->device();
    const Vec3 position = transform() ? transform()->position() : Vec3(0.0f);
    auto update = [&](VoiceId id, float voiceVolume) {
        device.SetVolume(id, voiceVolume);
        device.SetSpatial(id, spatialBlend, minDistance);
        device.SetPosition(id, position);
        device.SetGroup(id, outputGroup);
    };
    // Ended voices are dropped before updating, so the source does not keep asking after ids that
    // are gone.
    if (main_ && !device.IsPlaying(main_)) main_ = 0;
    if (main_) {
        update(main_, volume);
        // Applied to the main voice alone; one-shots are started without looping and stay so.
        device.SetLoop(main_, loop);
    }
    std::erase_if(oneShots_, [&](const OneShot& s) { return !device.IsPlaying(s.id); });
    for (const OneShot& s : oneShots_)
        update(s.id, volume * s.volumeScale);
}

// Runs on each enable, so switching a source off and on restarts its clip from the beginning.
void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

// Harmless after OnDisable, since Stop has already cleared the ids.
void AudioSource::OnDestroy() {
    Stop();
}

void AudioListener::OnEnable() {
    if (AudioSystem* system = AudioSystem::Get()) system->AddListener(this);
}

// Pairs with AddListener in OnEnable, so the system does not keep a pointer to a disabled
// listener.
void AudioListener::OnDisable() {
    if (AudioSystem* system = AudioSystem::Find()) system->RemoveListener(this);
}

}  // namespace kezo::platform
