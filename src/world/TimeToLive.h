#pragma once
// Removes its object a fixed time after it first becomes active (effects, one-shot sound
// objects, spent projectiles).
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class TimeToLive : public kp::Component {
    KEZO_COMPONENT(TimeToLive)
  public:
    float LifeTime = 1.0f;  // seconds of scaled game time

    // Destroys the object now (the scheduled end of its life).
    void DestroyGO();

    void Start() override;
};

}  // namespace KEZO
