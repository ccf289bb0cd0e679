#pragma once
// The HUD hint that invites the player on once a wave is cleared: a pointing hand that pulses
// while the way is open. Clearing HandActive lets the running pulse finish and starts no new one.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "world/CamShake.h"

namespace KEZO {

class HandPointer : public kp::Component {
    KEZO_COMPONENT(HandPointer)
  public:
    kp::Ref<kp::Image> sprite;      // the hand
    float speed = 0.8f;             // pulses per second
    float delayBeforeStart = 1.0f;  // seconds before the first pulse
    std::string sfx;                // played at the start of each pulse
    AnimationCurve alphaCurve;      // opacity over one pulse (0..1)
    bool HandActive = false;
    float t = 0;          // remaining fraction of the running pulse, 1 down to 0
    float startTime = 0;  // game time before which no pulse starts

    // Pulses from delayBeforeStart seconds from now on.
    void ActivateHandPointer();
    // Starts no further pulse.
    void DeActivateHandPointer() { HandActive = false; }

    void Awake() override;
    void Update() override;

  private:
    // Shows the running pulse at its opacity, or hides the hand.
    void UpdateImage(bool advance);
};

}  // namespace KEZO
