#pragma once
// The level camera rig (the parent of the main camera): follows the fighter sideways with
// damping at a fixed height relation and depth, clamped between two bounds or to the current
// wave's barrier, and orbits the fighter once the level is won.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"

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
    void PlaceAtTarget();
    void Follow(bool pickupGame);
};

}  // namespace KEZO
