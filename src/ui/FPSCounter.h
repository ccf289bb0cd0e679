#pragma once
// A diagnostic frames-per-second label. It removes its object when it starts unless the
// "GameSettings" asset sets showFPSCounter.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace KEZO {

class FPSCounter : public kp::Component {
    KEZO_COMPONENT(FPSCounter)
  public:
    kp::Ref<kp::Text> label;      // this object's text when empty
    float updateInterval = 0.5f;  // unscaled seconds between two readings

    void Start() override;
    void Update() override;

  private:
    int frames_ = 0;
    float elapsed_ = 0;
};

}  // namespace KEZO
