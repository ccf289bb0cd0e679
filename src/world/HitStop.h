#pragma once
// Hit stop, on the main camera beside the shake and the slow motion: when a hit of the fighter
// lands, the game holds still for a few frames, longer on the last step of a combo and longest on
// a hit that floors or kills, and those heavy hits also shake the camera.
//
// The hold stops scaled time (time scale 0) and nothing else, so everything that runs on it, the
// two units first (poses, bodies, pending ends of attacks and hit-stuns, knock-down sequences),
// takes up the frame after the hold exactly where it stood; sound and the HUD go on. The hit path
// calls Landed() once for each hit taken; the length is settled at the end of that frame, once
// the hit has played out, from what became of the units hit. When the hold ends the time scale it
// replaced comes back, unless something else set it meanwhile (a slow motion ending, a scene
// change): that setting stands.
#include <cstdint>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace KEZO {

struct DamageObject;

class HitStop : public kp::Component {
    KEZO_COMPONENT(HitStop)
  public:
    int lightFrames = 3;       // frames held after a plain hit
    int finisherFrames = 6;    // after the last step of a punch or kick combo
    int knockDownFrames = 8;   // after a hit that knocks the unit down or kills it
    float heavyShake = 0.25f;  // intensity of the shake a finisher or a knock-down adds

    // `hit` landed on `receiver`. Holds only when the attacker is the fighter (tag "Player") and
    // the main camera has a HitStop; call it once per hit taken, after the hit's effects.
    static void Landed(const DamageObject& hit, kp::GameObject* receiver);
    // Holds the game still for the `frames` frames after this one (a longer hold already running
    // is kept). Not during a physics step.
    void Hold(int frames);
    // True while a hold keeps scaled time stopped.
    bool holding() const { return holding_; }
    // Frames the running hold still lasts after this one; 0 when none runs.
    int framesLeft() const;

    void Update() override;
    void OnDisable() override;

  private:
    struct LandedHit {
        kp::Ref<kp::GameObject> receiver;
        bool finisher = false;
    };
    void Note(const DamageObject& hit, kp::GameObject* receiver);
    kp::Sequence SettleAtEndOfFrame();
    void Release();

    std::vector<LandedHit> landed_;  // this frame's hits, until the frame ends
    bool settling_ = false;
    bool holding_ = false;
    int64_t lastHeldFrame_ = 0;
    float replacedScale_ = 1;
};

}  // namespace KEZO
