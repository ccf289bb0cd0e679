#pragma once
// The gameplay sound-effect library of a level: named entries of clips, played flat on the
// object's own source or positionally by short-lived sound objects at the place of the event.
// Game code reaches it through GlobalAudioPlayer.
#include <limits>
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace KEZO {

// One named entry of the library. Several entries may share a name; each of them plays.
struct AudioItem {
    std::string name;
    float volume = 1.0f;
    // Seconds before the same positional sound may play again.
    float MinTimeBetweenCall = 0.0f;
    bool loop = false;
    // One of these is picked at random for each play.
    std::vector<kp::AudioClipPtr> clip;
    // Game time of the last positional play; never played counts as long ago.
    float lastTimePlayed = -std::numeric_limits<float>::infinity();

    static void Reflect(kp::RecordBuilder<AudioItem>& r);
};

class AudioPlayer : public kp::Component {
    KEZO_COMPONENT(AudioPlayer)
  public:
    std::vector<AudioItem> AudioList;
    // The object's own source, for effects that are not positional.
    kp::Ref<kp::AudioSource> source;
    // Base volumes in [0, 1] from "GameSettings", scaled by the player's stored volumes.
    float musicVolume = 1.0f;
    float sfxVolume = 1.0f;

    // Plays one random clip of every entry named `name` once on `source`; the source then keeps
    // the last entry's volume and loop flag. Logs "no sfx found with name: <name>" when none.
    void playSFX(const std::string& name);
    // Plays the entries named `name` by new 3D sound objects at `worldPosition` (world units),
    // children of `parent`; an entry asked again within its MinTimeBetweenCall seconds is
    // silently skipped. One-shot objects remove themselves after their clip's length.
    void playSFXAtPosition(const std::string& name, const kp::Vec3& worldPosition, kp::Transform* parent);
    // The same, as children of the root of the audio player's own object.
    void playSFXAtPosition(const std::string& name, const kp::Vec3& worldPosition);
    // Creates a new object "Music" that loops the first clip of each entry named `name` at the
    // music volume.
    void playMusic(const std::string& name);

    void Awake() override;
    void Start() override;

  private:
    void ReportMissing(const std::string& name) const;
};

}  // namespace KEZO
