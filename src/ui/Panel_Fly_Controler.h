#pragma once
// The sliding panels of a scene: the unlock dialogs of the roster (watch an ad, pay diamonds,
// level needed), the earn-diamonds dialog, and the pause panel with the music and effects
// volume sliders. Panels come in and go away by the animator states "Up" / "Up_return" (dialogs)
// and "Down" / "Down_return" (pause); without an animator the backdrop fades in and out instead.
#include <string>

#include "platform/Alias.h"
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace KEZO {

class UICharSelectionPortrait;

class Panel_Fly_Controler : public kp::Component {
    KEZO_COMPONENT(Panel_Fly_Controler)
  public:
    // The panel controller created last.
    static inline kp::Ref<Panel_Fly_Controler> instance;

    kp::Ref<kp::GameObject> Panel_Background;  // behind every panel
    kp::Ref<kp::GameObject> Panel_CharAds;
    kp::Ref<kp::GameObject> Panel_CharDiamond;
    kp::Ref<kp::Text> txtPanel_CharDiamond;
    kp::Ref<kp::GameObject> Panel_CharLevel;
    kp::Ref<kp::Text> txtPanel_CharLevel;
    kp::Ref<kp::GameObject> Panel_DiamondAds;
    kp::Ref<kp::GameObject> Panel_Pause;
    kp::Ref<kp::Slider> sliderVolume_Music;  // 0..1
    kp::Ref<kp::Slider> sliderVolume_Voice;  // 0..1
    kp::Ref<kp::Animator> myAni;             // from this object when first active

    // Seconds the backdrop takes to fade in or out when there is no animator.
    static constexpr float kFadeSeconds = 0.2f;

    void Show_Panel_CharAds();
    // Shows the price `_diamond` of the fighter of the open roster button.
    void Show_Panel_CharDiamond(int _diamond);
    // Shows "Level " and the level `_level` the fighter needs.
    void Show_Panel_CharLevel(int _level);
    void Show_Panel_DiamondAds();
    // Slides the dialog away.
    void btnExit();
    // Hides the four dialogs and the backdrop.
    void Disable_All_Panel();
    // Buys the fighter of the open dialog with diamonds, when the balance allows.
    void btnCharDiamond_unlock();
    // Unlocks the fighter of the open dialog when a rewarded advertisement is watched.
    void btnCharAds_unlock();
    // Earns diamonds by a rewarded advertisement.
    void btn_AddDiamon_Reward();
    // Pause panel in; 0.6 s of game time later the game stands still.
    void btnPause_Game();
    // The game runs again; the pause panel goes away 0.4 s later.
    void btnResume();
    // An interstitial, then the level again from the start.
    void btnResetGame();
    // The sliders changed: store the volume and apply it to the sound manager's source.
    void sliderVolumeMusic();
    void sliderVolumeVoice();

    void Awake() override;
    void Start() override;

  private:
    void SlideIn();
    void SlideBack();
    void PlayState(const char* state, bool fadeIn, bool hideDialogsAfter);
    void SetSlidersFromStore();
    static UICharSelectionPortrait* OpenRosterButton();
    kp::Sequence FadeBackdrop(float from, float to, bool hideDialogsAfter);
    kp::Sequence PauseAfter(float seconds);
    kp::Sequence HidePauseAfter(float seconds);
    kp::SequenceId fade_;
    kp::SequenceId pausing_;
    kp::SequenceId hiding_;
};

}  // namespace KEZO
