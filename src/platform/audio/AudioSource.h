#pragma once
// The components that make sound in a scene: AudioSource plays clips at its object's
// position, AudioListener is the ear (the main camera carries one). Fields are the ones scene
// files set; changes to them take effect on the playing voices the same frame.
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace kezo::platform {

using VoiceId = uint32_t;

class AudioSource : public Component {
    KEZO_COMPONENT(AudioSource)
  public:
    AudioClipPtr clip;           // the clip Play() plays
    float volume = 1.0f;         // [0, 1]; also scales this source's one-shots
    bool loop = false;           // Play() repeats the clip until Stop()
    float spatialBlend = 0.0f;   // 0 = flat 2D, 1 = fully 3D at the object's position
    float minDistance = 1.0f;    // world units within which a 3D sound is at full volume
    float maxDistance = 500.0f;  // world units beyond which it gets no quieter
    bool playOnAwake = true;     // play the clip whenever the source becomes enabled and active
    std::string outputGroup;     // mixing group ("Music", "SFX", ...); its volume scales the source

    AudioSource() = default;
    AudioSource(const AudioSource& other);

    // Plays the clip from its start, replacing what Play() started before (one-shots go on).
    // Does nothing, with a warning, on a disabled or inactive source.
    void Play();
    // Plays `clip` once on top of whatever this source plays, at volume x volumeScale; several
    // one-shots overlap. Ignores a null clip.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
    // Stops the clip and every one-shot of this source.
    void Stop();
    // True while the clip or any one-shot of this source is sounding.
    bool isPlaying() const;
    // Seconds into the clip Play() started (0 when it is not playing).
    float time() const;

    // The voices sounding now (for the audio system and tests): the clip's first, if any.
    std::vector<VoiceId> voices() const;
    // Engine use: pushes the fields and the position to the voices, drops ended ones.
    void SyncVoices();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct OneShot {
        VoiceId id;
        float volumeScale;
    };
    VoiceId main_ = 0;
    std::vector<OneShot> oneShots_;
};

// The ear: voices are heard from its object's position and rotation. With several, the first
// one enabled that is still active hears.
class AudioListener : public Component {
    KEZO_COMPONENT(AudioListener)
  public:
    AudioListener() = default;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kezo::platform
