#pragma once
// The menu-layer sound: one object for the whole run that plays the background music (the menu
// music, or the music of the level being played) and the interface sounds by fixed slots.
#include <vector>

#include "platform/Alias.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace KEZO {

class SoundManager : public kp::Component {
    KEZO_COMPONENT(SoundManager)
  public:
    // The one live sound manager; null before the first is created.
    static inline kp::Ref<SoundManager> instance;

    kp::Ref<kp::AudioSource> AuSource;
    std::vector<kp::AudioClipPtr> mySounds;  // interface sounds by slot
    kp::Ref<kp::AudioSource> MusicSource;
    kp::Ref<kp::AudioSource> VoiceSource;  // the object's own source
    kp::AudioClipPtr menuClip;

    // The slot sounds: mySounds[k] once on the object's own source.
    void soundButtonStart() { PlaySlot(0); }
    void soundButton() { PlaySlot(1); }
    void soundSquish() { PlaySlot(2); }
    void soundNotEnoughCoin() { PlaySlot(3); }
    void soundCharSelect() { PlaySlot(4); }
    void soundTab() { PlaySlot(5); }
    void soundPurchase() { PlaySlot(6); }
    void soundDoubleClick() { PlaySlot(7); }
    void soundGunEmpty() { PlaySlot(8); }
    void soundOpenVali() { PlaySlot(9); }
    void soundVictory() { PlaySlot(10); }
    // Plays `_clip` once on the object's own source.
    void sound(const kp::AudioClipPtr& _clip);
    // The music source plays the menu music.
    void PlaySoundMenu();
    // The music source switches to the music of level `currentLevel` of the active job and plays.
    void UpdateMusic_To_PlayMusic();
    // Applies the stored voice and music volumes to the two sources.
    void UpdateVolume();
    // Silences (true) or restores (false) the audio source of the object's first child.
    void Onclick_Mute(bool _isMute);

    void Awake() override;
    void Start() override;

  private:
    void PlaySlot(int slot);
};

}  // namespace KEZO
