#pragma once
// The boot scene's progress bar: follows the boot driver through its states, so the player sees
// the remote data, consent and scene load go by.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace PelkMobileAds {

class LoadingBar : public kp::Component {
    KEZO_COMPONENT(LoadingBar)
  public:
    kp::Ref<kp::Image> fill;        // a Filled image
    kp::Ref<kp::Text> txtProgress;  // "Loading... 45%"
    float speed = 1.5f;             // share of the bar per second it may move

    // Where the bar heads for in the boot driver's current state (0..1).
    static float Target();
    float shown() const { return shown_; }

    void Update() override;

  private:
    float shown_ = 0;
};

}  // namespace PelkMobileAds
