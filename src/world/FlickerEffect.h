#pragma once
// Blinks a set of objects after a pause, faster and faster, then switches them off (a dying
// unit's or a spent item's last moments).
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class FlickerEffect : public kp::Component {
    KEZO_COMPONENT(FlickerEffect)
  public:
    float pauzeBeforeStart = 1.3f;    // seconds before blinking starts
    float flickerSpeedStart = 15.0f;  // radians per second of the blink wave at the start
    float flickerSpeedEnd = 35.0f;    // ... and at the end
    float Duration = 2.0f;            // seconds of blinking
    bool DestroyOnFinish = false;
    std::vector<kp::Ref<kp::GameObject>> GFX;  // objects that blink

    void Start() override;

  private:
    kp::Sequence Flicker();
    void ShowGFX(bool show);
};

}  // namespace KEZO
