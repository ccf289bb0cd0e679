/*
 * Each call copies the shared reference into a local pointer once, so the null test and the
 * forwarded call use the same player. A call without a player or a name is dropped without a log
 * line.
 */
#include "audio/GlobalAudioPlayer.h"

#include "audio/AudioPlayer.h"

namespace KEZO {

void GlobalAudioPlayer::PlaySFX(const std::string& sfxName) {
    if (AudioPlayer* player = audioPlayer.get(); player && !sfxName.empty()) player->playSFX(sfxName);
}

// Without a parent given, the player attaches the sound to its own root.
void GlobalAudioPlayer::PlaySFXAtPosition(const std::string& sfxName, const kezo::platform::Vec3& position) {
    if (AudioPlayer* player = audioPlayer.get(); player && !sfxName.empty())
        player->playSFXAtPosition(sfxName, position);
}

void GlobalAudioPlayer::PlaySFXAtPosition(const std::string& sfxName, const kezo::platform::Vec3& position,
                                          kezo::platform::Transform* parent) {
    if (AudioPlayer* player = audioPlayer.get(); player && !sfxName.empty())
        player->playSFXAtPosition(sfxName, position, parent);
}

void GlobalAudioPlayer::PlayMusic(const std::string& musicName) {
    if (AudioPlayer* player = audioPlayer.get(); player && !musicName.empty()) player->playMusic(musicName);
}

}  // namespace KEZO
