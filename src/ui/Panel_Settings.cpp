/*
 * Moves settings between the sliders, the store and the things they control. btnOpen copies the
 * stored values into the sliders; each slider handler writes its value to the store and applies it
 * at once, so there is no separate save step. The two touch-control handlers and btnOpen finish in
 * ShowControls, which redraws the labels and the preview from TouchControlsSettings instead of
 * from the sliders.
 */
#include "ui/Panel_Settings.h"

#include <cmath>
#include <string>

#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "platform/core/GameObject.h"
#include "ui/TouchControlsSettings.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Panel_Settings) {
    t.Field("Panel", &Panel_Settings::Panel);
    t.Field("sliderVolume_Music", &Panel_Settings::sliderVolume_Music);
    t.Field("sliderVolume_Voice", &Panel_Settings::sliderVolume_Voice);
    t.Field("sliderControl_Opacity", &Panel_Settings::sliderControl_Opacity);
    t.Field("sliderControl_Size", &Panel_Settings::sliderControl_Size);
    t.Field("txtOpacity", &Panel_Settings::txtOpacity);
    t.Field("txtSize", &Panel_Settings::txtSize);
    t.Field("previewGroup", &Panel_Settings::previewGroup);
    t.Field("previewStick", &Panel_Settings::previewStick);
    t.Field("previewButton", &Panel_Settings::previewButton);
    t.Method("btnOpen", &Panel_Settings::btnOpen);
    t.Method("btnClose", &Panel_Settings::btnClose);
    t.Method("sliderVolumeMusic", &Panel_Settings::sliderVolumeMusic);
    t.Method("sliderVolumeVoice", &Panel_Settings::sliderVolumeVoice);
    t.Method("sliderControlOpacity", &Panel_Settings::sliderControlOpacity);
    t.Method("sliderControlSize", &Panel_Settings::sliderControlSize);
}

namespace {
// Rounds to the nearest whole percent: 0.596 gives "60%", where a plain cast would give "59%".
std::string Percent(float fraction) {
    return std::to_string(static_cast<int>(std::lround(fraction * 100))) + "%";
}
}  // namespace

void Panel_Settings::Awake() {
    instance = this;
    if (sliderControl_Opacity) {
        // The ranges come from TouchControlsSettings, so a change to its limits reaches the
        // sliders without editing the scene.
        sliderControl_Opacity->minValue = TouchControlsSettings::kMinOpacity;
        sliderControl_Opacity->maxValue = TouchControlsSettings::kMaxOpacity;
    }
    if (sliderControl_Size) {
        sliderControl_Size->minValue = TouchControlsSettings::kMinSize;
        sliderControl_Size->maxValue = TouchControlsSettings::kMaxSize;
    }
}

void Panel_Settings::btnOpen() {
    if (SoundManager::instance) SoundManager::instance->soundButton();
    if (Panel) Panel->SetActive(true);
    // The values are set without notifying, so opening the panel does not run the slider handlers
    // and write the same settings back to the store.
    if (sliderVolume_Music) sliderVolume_Music->SetValueWithoutNotify(GLOBAL_VALUE::Volume_Music());
    if (sliderVolume_Voice) sliderVolume_Voice->SetValueWithoutNotify(GLOBAL_VALUE::Volume_Voice());
    if (sliderControl_Opacity) sliderControl_Opacity->SetValueWithoutNotify(TouchControlsSettings::Opacity());
    if (sliderControl_Size) sliderControl_Size->SetValueWithoutNotify(TouchControlsSettings::Size());
    // The silent updates above trigger no handler, so the labels and the preview have to be
    // refreshed explicitly.
    ShowControls();
}

// Closing has nothing to save or undo: every slider change was stored and applied when it
// happened.
void Panel_Settings::btnClose() {
    if (SoundManager::instance) SoundManager::instance->soundButton();
    if (Panel) Panel->SetActive(false);
}

void Panel_Settings::sliderVolumeMusic() {
    if (!sliderVolume_Music) return;
    const float value = sliderVolume_Music->value();
    // Stored before the sound manager is looked at, so the choice is kept even when there is no
    // music source to apply it to.
    GLOBAL_VALUE::Volume_Music(value);
    if (SoundManager::instance && SoundManager::instance->MusicSource)
        SoundManager::instance->MusicSource->volume = value;
}

void Panel_Settings::sliderVolumeVoice() {
    if (!sliderVolume_Voice) return;
    GLOBAL_VALUE::Volume_Voice(sliderVolume_Voice->value());
    // Unlike the music handler, this reads the volume back through the store's getter, so the
    // source gets the value the store reports after the write.
    if (SoundManager::instance && SoundManager::instance->VoiceSource)
        SoundManager::instance->VoiceSource->volume = GLOBAL_VALUE::Volume_Voice();
}

void Panel_Settings::sliderControlOpacity() {
    if (!sliderControl_Opacity) return;
    // ApplyAll takes no argument: the new opacity travels through the store, so it must be written
    // before the controls and the preview are refreshed.
    GLOBAL_VALUE::Control_Opacity(sliderControl_Opacity->value());
    TouchControlsSettings::ApplyAll();
    ShowControls();
}

void Panel_Settings::sliderControlSize() {
    if (!sliderControl_Size) return;
    // Same order as for the opacity: store first, then the live controls, then this panel's label
    // and preview.
    GLOBAL_VALUE::Control_Size(sliderControl_Size->value());
    TouchControlsSettings::ApplyAll();
    ShowControls();
}

void Panel_Settings::ShowControls() {
    const float opacity = TouchControlsSettings::Opacity();
    const float size = TouchControlsSettings::Size();
    if (txtOpacity) txtOpacity->text = Percent(opacity);
    if (txtSize) txtSize->text = Percent(size);
    if (previewGroup) previewGroup->alpha = opacity;
    // Size is a plain scale factor in x and y with z left at 1: a size of 1.1 gives a scale of
    // (1.1, 1.1, 1) and the label "110%".
    for (const kp::Ref<kp::RectTransform>& control : {previewStick, previewButton})
        if (control) control->transform()->SetLocalScale(kp::Vec3(size, size, 1));
}

}  // namespace KEZO
