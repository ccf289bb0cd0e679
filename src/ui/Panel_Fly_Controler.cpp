/*
 * Opens and closes the dialogs over a shared backdrop, carries out their purchases and rewards,
 * and handles pausing and the volume sliders. Dialogs come in through SlideIn and leave through
 * SlideBack, which only starts the way out; Disable_All_Panel hides them at its end. Pausing uses
 * the same backdrop but its own timed sequences, pausing_ and hiding_, and each of the two buttons
 * cancels the sequence of the other. Unlocks act on the roster button whose name is kept in the
 * stored shop selection.
 */
#include "ui/Panel_Fly_Controler.h"

#include <algorithm>

#include "ads/Advertisements.h"
#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "ui/Ix_Diamond.h"
#include "ui/Show.h"
#include "ui/UICharSelectionPortrait.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Panel_Fly_Controler) {
    t.Field("Panel_Background", &Panel_Fly_Controler::Panel_Background);
    t.Field("Panel_CharAds", &Panel_Fly_Controler::Panel_CharAds);
    t.Field("Panel_CharDiamond", &Panel_Fly_Controler::Panel_CharDiamond);
    t.Field("txtPanel_CharDiamond", &Panel_Fly_Controler::txtPanel_CharDiamond);
    t.Field("Panel_CharLevel", &Panel_Fly_Controler::Panel_CharLevel);
    t.Field("txtPanel_CharLevel", &Panel_Fly_Controler::txtPanel_CharLevel);
    t.Field("Panel_DiamondAds", &Panel_Fly_Controler::Panel_DiamondAds);
    t.Field("Panel_Pause", &Panel_Fly_Controler::Panel_Pause);
    t.Field("sliderVolume_Music", &Panel_Fly_Controler::sliderVolume_Music);
    t.Field("sliderVolume_Voice", &Panel_Fly_Controler::sliderVolume_Voice);
    t.Method("Show_Panel_CharAds", &Panel_Fly_Controler::Show_Panel_CharAds);
    t.Method("Show_Panel_CharDiamond", &Panel_Fly_Controler::Show_Panel_CharDiamond);
    t.Method("Show_Panel_CharLevel", &Panel_Fly_Controler::Show_Panel_CharLevel);
    t.Method("Show_Panel_DiamondAds", &Panel_Fly_Controler::Show_Panel_DiamondAds);
    t.Method("btnExit", &Panel_Fly_Controler::btnExit);
    t.Method("Disable_All_Panel", &Panel_Fly_Controler::Disable_All_Panel);
    t.Method("btnCharDiamond_unlock", &Panel_Fly_Controler::btnCharDiamond_unlock);
    t.Method("btnCharAds_unlock", &Panel_Fly_Controler::btnCharAds_unlock);
    t.Method("btn_AddDiamon_Reward", &Panel_Fly_Controler::btn_AddDiamon_Reward);
    t.Method("btnPause_Game", &Panel_Fly_Controler::btnPause_Game);
    t.Method("btnResume", &Panel_Fly_Controler::btnResume);
    t.Method("btnResetGame", &Panel_Fly_Controler::btnResetGame);
    t.Method("sliderVolumeMusic", &Panel_Fly_Controler::sliderVolumeMusic);
    t.Method("sliderVolumeVoice", &Panel_Fly_Controler::sliderVolumeVoice);
}

namespace {
void Squish() {
    if (SoundManager::instance) SoundManager::instance->soundSquish();
}
}  // namespace

void Panel_Fly_Controler::Awake() {
    instance = this;
}

void Panel_Fly_Controler::Start() {
    myAni = GetComponent<kp::Animator>();
    SetSlidersFromStore();
}

void Panel_Fly_Controler::SetSlidersFromStore() {
    // Setting the sliders without notification keeps this refresh from running the change
    // handlers, which would write the store and the sources again.
    if (sliderVolume_Music) sliderVolume_Music->SetValueWithoutNotify(GLOBAL_VALUE::Volume_Music());
    if (sliderVolume_Voice) sliderVolume_Voice->SetValueWithoutNotify(GLOBAL_VALUE::Volume_Voice());
}

// With an animation controller the state does all the work and both flags are ignored. They matter
// only for the fallback fade, where fadeIn picks the direction and hideDialogsAfter closes the
// dialogs at the end.
void Panel_Fly_Controler::PlayState(const char* state, bool fadeIn, bool hideDialogsAfter) {
    if (myAni && myAni->controller) {
        myAni->Play(state);
        return;
    }
    // No animation to carry the panels in and out (and to hide the dialogs at its end): the
    // backdrop fades, in unscaled time so that it also runs in a paused game.
    StopSequence(fade_);
    // Stopping the earlier fade first keeps two from writing the same alpha. It also drops that
    // fade's pending hide, so a dialog opened while another is closing is not hidden moments
    // later.
    fade_ = StartSequence(FadeBackdrop(fadeIn ? 0.0f : 1.0f, fadeIn ? 1.0f : 0.0f, hideDialogsAfter));
}

kp::Sequence Panel_Fly_Controler::FadeBackdrop(float from, float to, bool hideDialogsAfter) {
    kp::CanvasGroup* group = Panel_Background ? Panel_Background->GetComponent<kp::CanvasGroup>() : nullptr;
    // Halfway through the time, a fade from 1 to 0 stands at 0.5. The loop may stop short of the
    // end value, so it is set exactly afterwards. Without a canvas group the loop is skipped and
    // the dialogs are hidden without a wait.
    for (float t = 0; group && t < kFadeSeconds; t += kp::Time::unscaledDeltaTime()) {
        group->alpha = from + (to - from) * (t / kFadeSeconds);
        co_await kp::NextFrame();
        // The backdrop may be destroyed during the wait, so both it and the group are looked up
        // again before the next write.
        if (!Panel_Background) co_return;
        group = Panel_Background->GetComponent<kp::CanvasGroup>();
    }
    if (group) group->alpha = to;
    if (hideDialogsAfter) Disable_All_Panel();
}

void Panel_Fly_Controler::SlideIn() {
    // The backdrop is switched on before its state or fade starts, as Disable_All_Panel left it
    // inactive. Callers show their own dialog after this.
    Show(Panel_Background, true);
    PlayState("Up", true, false);
    Squish();
}

void Panel_Fly_Controler::SlideBack() {
    // Nothing is hidden here, so the dialog stays visible on its way out.
    PlayState("Up_return", false, true);
    Squish();
}

void Panel_Fly_Controler::Show_Panel_CharAds() {
    SlideIn();
    Show(Panel_CharAds, true);
}

void Panel_Fly_Controler::Show_Panel_CharDiamond(int _diamond) {
    SlideIn();
    Show(Panel_CharDiamond, true);
    if (txtPanel_CharDiamond) txtPanel_CharDiamond->text = std::to_string(_diamond);
}

void Panel_Fly_Controler::Show_Panel_CharLevel(int _level) {
    SlideIn();
    Show(Panel_CharLevel, true);
    if (txtPanel_CharLevel) txtPanel_CharLevel->text = "Level " + std::to_string(_level);
}

void Panel_Fly_Controler::Show_Panel_DiamondAds() {
    SlideIn();
    Show(Panel_DiamondAds, true);
}

void Panel_Fly_Controler::btnExit() {
    SlideBack();
}

// Leaves Panel_Pause alone; HidePauseAfter and btnResetGame hide that one themselves.
void Panel_Fly_Controler::Disable_All_Panel() {
    Show(Panel_CharAds, false);
    Show(Panel_CharDiamond, false);
    Show(Panel_CharLevel, false);
    Show(Panel_DiamondAds, false);
    Show(Panel_Background, false);
}

// Finds the button by its object name, taken from the store at the moment of the call. Returns
// null, with a warning in the log, when no such object exists or it lacks the portrait component.
UICharSelectionPortrait* Panel_Fly_Controler::OpenRosterButton() {
    const std::string name = GLOBAL_VALUE::currentCharName_shop();
    kp::GameObject* object = kp::FindObject(name);
    auto* button = object ? object->GetComponent<UICharSelectionPortrait>() : nullptr;
    if (!button) kp::Log::Warning("Panel_Fly_Controler: no roster button named '" + name + "'");
    return button;
}

void Panel_Fly_Controler::btnCharDiamond_unlock() {
    UICharSelectionPortrait* button = OpenRosterButton();
    if (!button) return;
    const int price = button->myShopCost;
    // With 50 diamonds and a price of 80 the sound plays and the dialog stays open; with 100 the
    // purchase goes on and leaves 20. This check comes before the payment because AddToBalance
    // would store a negative result.
    if (GLOBAL_VALUE::Diamond() < price) {
        if (SoundManager::instance) SoundManager::instance->soundNotEnoughCoin();
        return;
    }
    if (SoundManager::instance) SoundManager::instance->soundPurchase();
    // Both branches end in AddToBalance, so the payment does not depend on a counter having been
    // created.
    if (Ix_Diamond::instance)
        Ix_Diamond::instance->Add_Diamond(-price);
    else
        Ix_Diamond::AddToBalance(-price);
    button->Unclock_me();
    SlideBack();
}

void Panel_Fly_Controler::btnCharAds_unlock() {
    // The roster button is looked up when the video ends, not when it is requested, so no pointer
    // is held across the wait. An unwatched video unlocks nothing.
    Advertisements::Instance().ShowRewardedVideo([](bool watched) {
        if (!watched) return;
        if (UICharSelectionPortrait* button = OpenRosterButton()) button->Unclock_me();
    });
    // Closes the dialog whatever the outcome of the video, as the result reaches only the
    // callback.
    SlideBack();
}

void Panel_Fly_Controler::btn_AddDiamon_Reward() {
    Ix_Diamond::RequestReward(false);
    SlideBack();
}

void Panel_Fly_Controler::btnPause_Game() {
    // Pausing again within 0.4 s of a resume would otherwise let the old HidePauseAfter hide the
    // panel that is just being shown.
    StopSequence(hiding_);
    Show(Panel_Background, true);
    PlayState("Down", true, false);
    Squish();
    Show(Panel_Pause, true);
    SetSlidersFromStore();
    StopSequence(pausing_);
    // The wait gives the panel time to come in before time stops. The old sequence is stopped
    // first, so a second press starts the 0.6 s over instead of leaving two pauses on their way.
    pausing_ = StartSequence(PauseAfter(0.6f));
}

kp::Sequence Panel_Fly_Controler::PauseAfter(float seconds) {
    co_await kp::Seconds(seconds);
    kp::Time::SetTimeScale(0);
}

void Panel_Fly_Controler::btnResume() {
    // A resume inside the 0.6 s must not be followed by the pause that was on its way.
    StopSequence(pausing_);
    // Time runs again before the closing state and the 0.4 s wait begin, so neither has to run
    // while the game is frozen.
    kp::Time::SetTimeScale(1);
    // The last flag is false because HidePauseAfter does the hiding, including Panel_Pause, which
    // Disable_All_Panel does not touch.
    PlayState("Down_return", false, false);
    Squish();
    StopSequence(hiding_);
    hiding_ = StartSequence(HidePauseAfter(0.4f));
}

kp::Sequence Panel_Fly_Controler::HidePauseAfter(float seconds) {
    co_await kp::Seconds(seconds);
    Show(Panel_Background, false);
    Show(Panel_Pause, false);
}

void Panel_Fly_Controler::btnResetGame() {
    Advertisements::Instance().ShowInterstitial();
    // A pause still on its way must not stop time after the restart, and a pause already in force
    // has to be lifted so that the level does not load with a time scale of 0.
    StopSequence(pausing_);
    kp::Time::SetTimeScale(1);
    // The panels may live on the run-wide canvas, which the reloaded level keeps.
    Show(Panel_Pause, false);
    Disable_All_Panel();
    const kp::SceneInfo scene = kp::SceneManager::GetActiveScene();
    if (scene.buildIndex >= 0)
        kp::SceneManager::LoadScene(scene.buildIndex);
    else
        kp::SceneManager::LoadScene(scene.name);  // a level outside the build list
}

void Panel_Fly_Controler::sliderVolumeMusic() {
    if (!sliderVolume_Music) return;
    const float value = sliderVolume_Music->value();
    // The value is stored even when no sound manager or music source exists; the source, if
    // present, follows at once without a restart.
    GLOBAL_VALUE::Volume_Music(value);
    if (SoundManager::instance && SoundManager::instance->MusicSource)
        SoundManager::instance->MusicSource->volume = value;
}

void Panel_Fly_Controler::sliderVolumeVoice() {
    if (!sliderVolume_Voice) return;
    GLOBAL_VALUE::Volume_Voice(sliderVolume_Voice->value());
    // The source takes the value read back from the store, so it plays at what was kept, not at
    // the raw slider position.
    if (SoundManager::instance && SoundManager::instance->VoiceSource)
        SoundManager::instance->VoiceSource->volume = GLOBAL_VALUE::Volume_Voice();
}

}  // namespace KEZO
