#pragma once
// The physics facade for game code: gravity, shape queries and ray casts over the current
// engine's physics world, filtered by layer masks. Results list colliders in the order they were
// created, so the first one found is the same on every run; pointers are valid for the frame.
// Queries see transforms as of the last physics step or SyncTransforms(); a collider whose
// object has left the mask's layers since is not returned. Trigger volumes are only returned
// when asked for. Units: world units and seconds; orientations are quaternions.
#include <limits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

class Collider;
class Rigidbody;
class Transform;

// Every layer.
inline constexpr LayerMask kAllLayersMask{0xffffffffu};
// Every layer but "Ignore Raycast" (2): the default of ray casts and checks.
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << 2)};

// Whether a query returns trigger volumes.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;  // world units from the origin
    Collider* collider = nullptr;
    // The hit collider's transform and rigidbody (nullptr when static).
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

class Physics {
  public:
    // World gravity in units/s^2, (0, -9.81, 0) by default.
    static Vec3 gravity();
    static void SetGravity(const Vec3& gravity);

    // Colliders touching a box of half sizes `halfExtents` turned by `orientation`.
    static std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                             const Quat& orientation = IdentityQuat(),
                                             LayerMask mask = kAllLayersMask,
                                             QueryTriggers triggers = QueryTriggers::Ignore);
    // Colliders touching a sphere.
    static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius,
                                                LayerMask mask = kAllLayersMask,
                                                QueryTriggers triggers = QueryTriggers::Ignore);
    // Colliders touching the capsule whose cap centres are `point0` and `point1`.
    static std::vector<Collider*> OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                                 LayerMask mask = kAllLayersMask,
                                                 QueryTriggers triggers = QueryTriggers::Ignore);
    // Whether any collider touches the capsule with cap centres `start` and `end`.
    static bool CheckCapsule(const Vec3& start, const Vec3& end, float radius,
                             LayerMask mask = kDefaultRaycastLayers,
                             QueryTriggers triggers = QueryTriggers::Ignore);
    // Whether the segment from `start` to `end` passes through a static box collider at least
    // `inset` inside each of its faces: certain, where a ray or thin capsule along it may miss the
    // box's faces at rare points. Other shapes and bodies are not looked at.
    static bool CheckSegmentInsideBox(const Vec3& start, const Vec3& end, float inset,
                                      LayerMask mask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore);
    // Whether any collider touches the sphere.
    static bool CheckSphere(const Vec3& center, float radius, LayerMask mask = kDefaultRaycastLayers,
                            QueryTriggers triggers = QueryTriggers::Ignore);
    // Whether any collider touches the box.
    static bool CheckBox(const Vec3& center, const Vec3& halfExtents,
                         const Quat& orientation = IdentityQuat(), LayerMask mask = kDefaultRaycastLayers,
                         QueryTriggers triggers = QueryTriggers::Ignore);
    // Closest collider along the ray within `maxDistance`; fills `hit`. A ray starting inside a
    // collider does not hit that collider.
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        LayerMask mask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    // Whether the ray hits anything within `maxDistance`.
    static bool Raycast(const Vec3& origin, const Vec3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        LayerMask mask = kDefaultRaycastLayers,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    // Pushes every transform and collider change to the physics world now.
    static void SyncTransforms();

    // Whether collisions (and trigger contacts) between the two layers are switched off.
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // The layers `layer` collides with: each layer for which GetIgnoreLayerCollision(layer, it) is
    // false, in one call (every layer when there is no physics world).
    static LayerMask GetLayerCollisionMask(int layer);
    // Stops (or restarts) collisions between the two layers.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
};

}  // namespace kezo::platform
