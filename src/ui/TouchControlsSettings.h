#pragma once
// The player's look of the touch controls: an opacity and a size factor chosen in the settings
// panel and kept in the store (GLOBAL_VALUE Control_Opacity, Control_Size). Sits on the root of
// the touch controls and applies both over the authored look: the opacity multiplies the alpha
// of a canvas group on the root (the controls' own translucency stays as authored beneath it), the
// size scales each control about its pivot, on top of whatever scale the control gives itself.
// Applied when the controls are shown and whenever the settings change (ApplyAll).
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace KEZO {

class TouchControlsSettings : public kp::Component {
    KEZO_COMPONENT(TouchControlsSettings)
  public:
    // Ranges the stored factors are held to where they are applied (a store written by an older
    // build or by hand may hold anything).
    static constexpr float kMinOpacity = 0.2f;
    static constexpr float kMaxOpacity = 1.0f;
    static constexpr float kMinSize = 0.75f;
    static constexpr float kMaxSize = 1.3f;

    std::vector<kp::Ref<kp::RectTransform>> controls;  // scaled by the size; empty: every child
    kp::Ref<kp::CanvasGroup> group;                    // faded by the opacity; empty: added on the root

    // The stored factors, held to their ranges (a value that is not a number reads as 1).
    static float Opacity();
    static float Size();
    // Applies the stored factors to every touch-control root of the scene, shown or hidden.
    static void ApplyAll();
    // Applies the stored factors to these controls.
    void Apply();

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

  private:
    // Notes the authored alpha and scales (once).
    void TakeAuthoredLook();

    struct Base {
        kp::Ref<kp::RectTransform> control;
        kp::Vec3 scale{1};    // the control's own scale, before the size factor
        kp::Vec3 written{0};  // what Apply or LateUpdate set last
    };
    std::vector<Base> bases_;  // authored scales, taken at creation
    float baseAlpha_ = 1.0f;   // authored alpha of the group
    bool lookTaken_ = false;
    float size_ = 1.0f;  // the size factor last applied
};

}  // namespace KEZO
