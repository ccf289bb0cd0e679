#pragma once
// "GO →" on the HUD once a wave is cleared and its gate is open, until the fighter moves on
// through it (the barrier is gone, the door has opened). It reads the wave system's state every
// frame: the gate of the wave before the current one is passable and not yet passed. The same
// holds for a final door after the last wave. The arrow points the way the gate lies on screen
// (screen-right is world -x), shows `delay` seconds after the gate opens and bobs sideways. Its
// sound plays through the sound manager, not the effect library, so that it draws nothing from
// the run's random source and leaves the fight as it was. Its panel is active only while it
// shows.
#include "platform/Alias.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace KEZO {

class GoIndicator : public kp::Component {
    KEZO_COMPONENT(GoIndicator)
  public:
    kp::Ref<kp::GameObject> panel;   // active while "GO" shows
    kp::Ref<kp::Text> txtGo;         // "GO →" or "← GO"
    kp::Ref<kp::CanvasGroup> group;  // shows or hides it
    kp::Ref<kp::RectTransform> bob;  // moved by the bob
    float delay = 0.6f;              // seconds (game time) after the gate opens
    float bobDistance = 18.0f;       // canvas units
    float bobSpeed = 3.0f;           // bobs per second
    kp::AudioClipPtr sound;          // played once when it shows

    // True when a cleared wave's gate stands open for the fighter to walk through now; `gateX`
    // (when given) gets its world x.
    static bool OpenGate(float* gateX);
    // Whether "GO" is shown now.
    bool shown() const { return shown_; }

    void OnEnable() override;
    void Update() override;

  private:
    bool shown_ = false;
    float openSince_ = -1;  // game time the gate was first seen open (-1: closed)
    kp::Vec2 home_{0};      // the bobbed rectangle's authored position
    bool homeTaken_ = false;
};

}  // namespace KEZO
