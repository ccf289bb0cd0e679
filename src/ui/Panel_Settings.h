#pragma once
// The settings panel of the menu: the music and sound volumes (stored and applied as the pause
// panel's sliders do) and the touch controls' opacity and size (stored as GLOBAL_VALUE
// Control_Opacity and Control_Size, applied to every touch-control root at once and to the
// panel's own preview of a stick and a button).
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace KEZO {

class Panel_Settings : public kp::Component {
    KEZO_COMPONENT(Panel_Settings)
  public:
    // The panel of the current menu; set at creation.
    static inline kp::Ref<Panel_Settings> instance;

    kp::Ref<kp::GameObject> Panel;  // shown by btnOpen, hidden by btnClose
    kp::Ref<kp::Slider> sliderVolume_Music;
    kp::Ref<kp::Slider> sliderVolume_Voice;
    kp::Ref<kp::Slider> sliderControl_Opacity;  // from TouchControlsSettings::kMinOpacity to 1
    kp::Ref<kp::Slider> sliderControl_Size;     // kMinSize to kMaxSize
    kp::Ref<kp::Text> txtOpacity;               // "60%"
    kp::Ref<kp::Text> txtSize;                  // "110%"
    kp::Ref<kp::CanvasGroup> previewGroup;      // the preview's opacity
    kp::Ref<kp::RectTransform> previewStick;    // scaled like the controls
    kp::Ref<kp::RectTransform> previewButton;

    // Opens the panel with the sliders at the stored values.
    void btnOpen();
    // Closes it.
    void btnClose();
    // Slider changed: stores the value and applies it.
    void sliderVolumeMusic();
    void sliderVolumeVoice();
    void sliderControlOpacity();
    void sliderControlSize();

    void Awake() override;

  private:
    void ShowControls();
};

}  // namespace KEZO
