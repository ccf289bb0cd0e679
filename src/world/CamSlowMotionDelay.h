#pragma once
// A moment of slow motion, on the main camera: the game runs at `slowMotionTimeScale` for a while
// of real time, then returns to the configured game speed.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class CamSlowMotionDelay : public kp::Component {
    KEZO_COMPONENT(CamSlowMotionDelay)
  public:
    float slowMotionTimeScale = 0.2f;

    // Slows the game for `duration` seconds of real time, replacing a slow motion in progress;
    // afterwards the time scale of "GameSettings" applies again (1.0 without that asset).
    void StartSlowMotionDelay(float duration);

  private:
    kp::Sequence SlowMotion(float duration);
    kp::SequenceId running_;
};

}  // namespace KEZO
