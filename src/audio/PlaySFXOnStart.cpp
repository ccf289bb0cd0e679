/*
 * Plays the configured effect once, at the object's own position, when Start runs.
 */
#include "audio/PlaySFXOnStart.h"

#include "audio/GlobalAudioPlayer.h"

namespace KEZO {

KEZO_REGISTER(PlaySFXOnStart) {
    t.Field("sfx", &PlaySFXOnStart::sfx);
}

void PlaySFXOnStart::Start() {
    GlobalAudioPlayer::PlaySFXAtPosition(sfx, transform()->position());
}

}  // namespace KEZO
