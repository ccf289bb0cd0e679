#pragma once
// A standalone sound player for scenes that carry one: a random background music, effects by
// index, and an ambient pair (a loop and a cue that comes back every 10 s).
#include <vector>

#include "platform/Alias.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Sequence.h"

namespace KEZO {

class Ix_SoundManager : public kp::Component {
    KEZO_COMPONENT(Ix_SoundManager)
  public:
    // The latest one created; null before.
    static inline kp::Ref<Ix_SoundManager> instance;

    kp::Ref<kp::AudioSource> AuSource;
    kp::Ref<kp::AudioSource> MusicSource;
    kp::Ref<kp::AudioSource> LoopSource;
    std::vector<kp::AudioClipPtr> audioClips;
    std::vector<kp::AudioClipPtr> musicClips;
    std::vector<kp::AudioClipPtr> Ghost_Start;
    std::vector<kp::AudioClipPtr> Ghost_Idle;
    int indexGhost_Start = 0;
    int indexGhost_Idle = 0;
    // The running ambient repeat, if any.
    kp::SequenceId currentGhost_Start_Routine;

    // Seconds between two plays of the ambient start cue.
    static constexpr float GhostRepeatSeconds = 10.0f;

    // Plays a clip once on AuSource.
    void sound(const kp::AudioClipPtr& _clip);
    // Plays audioClips[_idClip] once on AuSource (an index outside the list is logged).
    void sound(int _idClip);
    void soundMerge() { sound(0); }
    void soundCheering() { sound(1); }
    void soundClick() { sound(2); }
    // Enables or disables the music source.
    void music_Enable(bool _isEnable);
    // With true: starts a random idle clip on LoopSource, a random start cue once on AuSource,
    // and repeats that cue every GhostRepeatSeconds (scaled time). With false: stops both
    // sources and the repeat.
    void soundGhost(bool _isEnable);

    void Awake() override;
    void Start() override;
    void OnDisable() override;

  private:
    kp::Sequence RepeatGhostStart(kp::AudioClipPtr clip);
};

}  // namespace KEZO
