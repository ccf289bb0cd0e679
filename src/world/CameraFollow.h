#pragma once
// The level camera rig (the parent of the main camera): follows the fighter sideways with
// damping at a fixed height relation and depth, clamped between two bounds or to the current
// wave's barrier, and orbits the fighter once the level is won.
//
// Framing (`FitToPlayableArea`): the HUD panels, the touch controls and the banner leave only
// part of the screen to the fight (PlayableArea), and how much of the world that part shows
// depends on the screen's shape. The rig then works its follow offset, its bounds and the
// barrier's limit out from the view on every frame instead of from fixed distances: it holds the
// fighter at `FrameAnchor` across the playable rectangle and never lets it leave, takes in the
// enemies engaging the fighter as far as they fit, stops where the level's ends (`PlayableLeft`,
// `PlayableRight`) or the current gate and `GateViewMargin` beyond it meet the rectangle's edges,
// and keeps the fighter's feet above the bottom strip and its head below the top one. When the
// fighter and its foes spread wider than the rectangle shows, the rig pulls back along its view,
// at most `MaxDolly`.
//
// A jump need not lift the rig with it: the height followed is the fighter's footing (the lowest
// height of the last `FootingMemory` seconds) plus `JumpFollowShare` of the rise above it, at most
// `JumpFollowLimit`. The defaults (no memory) follow the fighter's height as it is.
#include <deque>
#include <optional>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "platform/render/CameraMath.h"

namespace KEZO {

class CameraFollow : public kp::Component {
    KEZO_COMPONENT(CameraFollow)
  public:
    // The level's camera rig; set at creation.
    static inline kp::Ref<CameraFollow> instance;

    kp::Ref<kp::Transform> target;  // the fighter; looked up by tag when empty
    float distanceToTarget = 5.0f;  // the rig sits at target z + this
    float heightOffset = 5.0f;      // the rig's y is the target's y minus this
    float viewAngle = 10.0f;        // tilt part of the fixed orientation
    kp::Vec3 AdditionalOffset{0, 0, 0};
    bool FollowZAxis = false;      // when false the rig's z is distanceToTarget itself
    float heightOffset_PG = 7.7f;  // extra height of the pick-up-game variant
    float DampX = 3.0f;            // follow rates per axis, per second
    float DampY = 3.0f;
    float DampZ = 3.0f;
    float MinLeft = 0;   // upper bound of the rig's x (screen-left is +x)
    float MaxRight = 0;  // lower bound of the rig's x
    bool UseWaveAreaCollider = false;
    kp::Ref<kp::BoxCollider> CurrentAreaCollider;  // set by the wave system
    float AreaColliderViewOffset = 0;
    float speedRotate_Victory = -2.0f;  // sideways speed of the victory orbit, units per second
    bool isVictory = false;
    kp::Vec3 target_Victory{0, 0, 0};

    // Framing; off unless the scene turns it on.
    bool FitToPlayableArea = false;
    bool ReserveBannerSpace = false;  // keep a bottom banner's room while none is on screen
    float PlayableLeft = 0;           // world x of the level's west end (where a unit can stand);
    float PlayableRight = 0;          // with PlayableLeft > PlayableRight these two set the bounds
    float GateViewMargin = 1.0f;      // world units shown beyond the current gate
    float ScreenMargin = 0.05f;       // share of the screen height kept inside the rectangle's edges
    float FrameAnchor = 0.45f;        // where across the rectangle the fighter is held (0 left, 1 right)
    float FrameEnemyRange = 8.0f;     // engaging enemies nearer than this along x are taken in
    float FrameLead = 0.5f;           // seconds ahead a moving enemy is framed where it will be
    float FramePushSpeed = 8.0f;      // units per second the rig may be pushed to keep the foes in
    float MaxDolly = 0;               // most the rig pulls back along its view when the fight spreads
    float DollyOutRate = 4.0f;        // pull-back rates per second, out and in
    float DollyInRate = 1.0f;
    float BodyHeight = 1.8f;          // the fighter's head above its feet, world units
    float FootingMemory = 0;          // seconds of height history the footing is the lowest of
    float JumpFollowShare = 1.0f;     // share of the rise above the footing followed
    float JumpFollowLimit = 1000.0f;  // most of that rise followed, world units

    // Takes the fighter as target when none is set, then places the rig at it at once.
    void InitCamera();
    // Targets the object tagged "Player", when there is one.
    void SetPlayerAsTarget();
    // Places the rig above and in front of the fighter and starts the victory orbit.
    void Victory();

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    // Where framing wants the rig this frame (world units, before AdditionalOffset).
    struct Framing {
        float goalX = 0;                   // the rig x that puts the fighter (and its foes) in place
        float holdMinX = 0, holdMaxX = 0;  // the rig x range that keeps the fighter inside
        float keepMinX = 0, keepMaxX = 0;  // ... and as many of its foes as fit
        std::optional<float> minLeft;      // bounds from the level's ends
        std::optional<float> maxRight;
        std::optional<float> gateLimit;    // the lowest rig x while the current gate holds
        std::optional<float> lowY, highY;  // the rig y range keeping the fighter's feet and head inside
        float dolly = 0;                   // the pull-back wanted, world units along the view
    };
    struct FootingSample {
        double time = 0;
        float y = 0;
    };

    void PlaceAtTarget();
    void Follow(bool pickupGame);
    // The lowest height of the target over the last FootingMemory seconds, with `y` its height now.
    float Footing(float y);
    std::optional<Framing> WorkOutFraming(const kp::Vec3& p, float footing) const;
    // The main camera's view were it at the rig's current pose (without a shake's offset).
    std::optional<kp::CameraView> RigView() const;

    float dolly_ = 0;  // the pull-back applied, world units against the view direction
    std::deque<FootingSample> footing_;
    const kp::Transform* footingOf_ = nullptr;
};

}  // namespace KEZO
