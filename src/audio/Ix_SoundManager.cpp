/*
 * Plays a scene's music, its indexed effects and a ghost ambience through three separate sources,
 * each of which may be absent. Start chooses the music; the effects and the ghost cue both go
 * through sound onto AuSource. The ghost ambience is switched by soundGhost, which owns the
 * repeating sequence and is also called when the component is disabled.
 */
#include "audio/Ix_SoundManager.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Random.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Ix_SoundManager) {
    t.Field("AuSource", &Ix_SoundManager::AuSource);
    t.Field("MusicSource", &Ix_SoundManager::MusicSource);
    t.Field("LoopSource", &Ix_SoundManager::LoopSource);
    t.Field("audioClips", &Ix_SoundManager::audioClips);
    t.Field("musicClips", &Ix_SoundManager::musicClips);
    t.Field("Ghost_Start", &Ix_SoundManager::Ghost_Start);
    t.Field("Ghost_Idle", &Ix_SoundManager::Ghost_Idle);
    t.Field("indexGhost_Start", &Ix_SoundManager::indexGhost_Start);
    t.Field("indexGhost_Idle", &Ix_SoundManager::indexGhost_Idle);
    // The cast selects the index overload, since sound is also overloaded for a clip.
    t.Method("sound", static_cast<void (Ix_SoundManager::*)(int)>(&Ix_SoundManager::sound));
    t.Method("soundMerge", &Ix_SoundManager::soundMerge);
    t.Method("soundCheering", &Ix_SoundManager::soundCheering);
    t.Method("soundClick", &Ix_SoundManager::soundClick);
    t.Method("music_Enable", &Ix_SoundManager::music_Enable);
    t.Method("soundGhost", &Ix_SoundManager::soundGhost);
}

void Ix_SoundManager::Awake() {
    instance = this;
}

void Ix_SoundManager::Start() {
    if (musicClips.empty() || !MusicSource) return;
    MusicSource->clip = musicClips[kp::Random::Range(0, static_cast<int>(musicClips.size()))];
    // The clip is assigned only here, so a source meant to play on awake is started by hand.
    if (MusicSource->playOnAwake) MusicSource->Play();
}

void Ix_SoundManager::OnDisable() {
    soundGhost(false);
}

void Ix_SoundManager::sound(const kp::AudioClipPtr& _clip) {
    if (AuSource) AuSource->PlayOneShot(_clip);
}

void Ix_SoundManager::sound(int _idClip) {
    if (_idClip < 0 || _idClip >= static_cast<int>(audioClips.size())) {
        kp::Log::Warning("Ix_SoundManager: no clip at index " + std::to_string(_idClip) + " of audioClips");
        return;
    }
    sound(audioClips[_idClip]);
}

void Ix_SoundManager::music_Enable(bool _isEnable) {
    if (MusicSource) MusicSource->SetEnabled(_isEnable);
}

void Ix_SoundManager::soundGhost(bool _isEnable) {
    // The old repeat is stopped first in both cases, so switching on twice leaves one repeat
    // running, not two.
    if (currentGhost_Start_Routine) StopSequence(currentGhost_Start_Routine);
    currentGhost_Start_Routine = {};
    if (!_isEnable) {
        // AuSource also carries the ordinary effects, so this stop is not limited to the ghost
        // cue.
        if (AuSource) AuSource->Stop();
        if (LoopSource) LoopSource->Stop();
        return;
    }
    if (Ghost_Start.empty() || Ghost_Idle.empty()) {
        kp::Log::Warning("Ix_SoundManager: soundGhost needs clips in Ghost_Start and Ghost_Idle");
        return;
    }
    indexGhost_Start = kp::Random::Range(0, static_cast<int>(Ghost_Start.size()));
    indexGhost_Idle = kp::Random::Range(0, static_cast<int>(Ghost_Idle.size()));
    // The idle clip is the ambient bed: its source's loop flag decides whether it repeats.
    if (LoopSource) {
        LoopSource->clip = Ghost_Idle[indexGhost_Idle];
        LoopSource->Play();
    }
    const kp::AudioClipPtr& cue = Ghost_Start[indexGhost_Start];
    sound(cue);
    // On an inactive component the cue is played once but no repeat is started.
    if (isActiveAndEnabled()) currentGhost_Start_Routine = StartSequence(RepeatGhostStart(cue));
}

// The clip is taken by value so that the suspended sequence holds its own pointer and not a
// reference into Ghost_Start.
kp::Sequence Ix_SoundManager::RepeatGhostStart(kp::AudioClipPtr clip) {
    for (;;) {
        // Waiting comes first because soundGhost has just played the cue; the repeats follow at 10
        // s, 20 s and so on until the sequence is stopped.
        co_await kp::Seconds(GhostRepeatSeconds);
        sound(clip);
    }
}

}  // namespace KEZO
