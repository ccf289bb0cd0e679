#pragma once
// The static front of the gameplay sounds: forwards to the level's AudioPlayer, and plays
// nothing when the scene has none or the name is empty.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace kezo::platform {
class Transform;
}

namespace KEZO {

class AudioPlayer;

class GlobalAudioPlayer {
  public:
    // The level's audio player; set by each AudioPlayer when it is created.
    static inline kp::Ref<AudioPlayer> audioPlayer;

    // Plays the named effect flat on the audio player's own source.
    static void PlaySFX(const std::string& sfxName);
    // Plays the named effect at a world position (world units).
    static void PlaySFXAtPosition(const std::string& sfxName, const kp::Vec3& position);
    // Plays the named effect at a world position, its sound objects children of `parent`.
    static void PlaySFXAtPosition(const std::string& sfxName, const kp::Vec3& position,
                                  kp::Transform* parent);
    // Starts the named music in a new music object.
    static void PlayMusic(const std::string& musicName);
};

}  // namespace KEZO
