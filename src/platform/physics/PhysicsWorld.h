#pragma once
// A 3D rigid-body world: bodies and colliders by handle, layer filtering, trigger contacts and
// shape queries. Units: world units, seconds, kilograms, newtons.
//
// Bodies carry the pose of their owning object's origin; colliders attached to a body ride on it,
// colliders without a body are static. A body collides on the layer of its first enabled solid
// collider. Query and trigger results are ordered by collider creation, so "the first collider
// found" is the same on every run. The world is single-threaded: call nothing during Step.
// The same sequence of calls gives bit-identical poses.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/physics/LayerMatrix.h"
#include "platform/physics/PhysicsTypes.h"

namespace kezo::platform {

class PhysicsWorld {
  public:
    // An empty world with gravity (0, -9.81, 0) and the default layer names, all colliding.
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- World ---------------------------------------------------------------------------------

    // Advances the simulation by one step of `dt` seconds, then works out trigger contacts.
    void Step(float dt);
    // Gravity in units/s^2 applied to every body with gravity on.
    void SetGravity(const glm::vec3& gravity);
    glm::vec3 Gravity() const;
    // Layer names and the collision matrix; changing the matrix refilters every collider.
    void SetLayers(const LayerMatrix& layers);
    const LayerMatrix& Layers() const;
    // Trigger contacts of the last Step, in (a, b) creation order. Valid until the next Step.
    std::span<const TriggerEvent> TriggerEvents() const;

    // --- Bodies --------------------------------------------------------------------------------

    // Creates a body with no colliders (it still falls under gravity).
    BodyHandle CreateBody(const BodyDef& def);
    // Destroys the body; its attached colliders become static at their current world pose.
    void DestroyBody(BodyHandle body);
    // Whether the handle names a live body.
    bool IsValid(BodyHandle body) const;

    // Dynamic, kinematic or static (static for an invalid handle).
    BodyType GetType(BodyHandle body) const;
    // Switches between dynamic, kinematic and static; the pose is kept, a kinematic or static
    // body loses its velocity.
    void SetType(BodyHandle body, BodyType type);
    // Mass in kilograms (values <= 0 are taken as 1e-4). Only dynamic bodies use it.
    float GetMass(BodyHandle body) const;
    void SetMass(BodyHandle body, float mass);
    // Whether world gravity acts on the body (dynamic bodies only).
    bool UsesGravity(BodyHandle body) const;
    void SetUseGravity(BodyHandle body, bool useGravity);
    // Bits of BodyConstraints.
    uint32_t GetConstraints(BodyHandle body) const;
    void SetConstraints(BodyHandle body, uint32_t constraints);

    // World position of the body's origin.
    glm::vec3 GetPosition(BodyHandle body) const;
    // World rotation of the body's origin.
    glm::quat GetRotation(BodyHandle body) const;
    // Teleports the body (no velocity from the jump); queries see the new pose at once.
    void SetPose(BodyHandle body, const glm::vec3& position, const glm::quat& rotation);
    // Teleports the body, keeping its rotation.
    void SetPosition(BodyHandle body, const glm::vec3& position);
    // Moves the body to `position` during the next step: a kinematic body sweeps there and pushes
    // what it meets; a dynamic body is teleported at the start of the step.
    void MovePosition(BodyHandle body, const glm::vec3& position);
    // Same as MovePosition for the orientation.
    void MoveRotation(BodyHandle body, const glm::quat& rotation);

    // Linear velocity in units/s. Writing wakes the body; kinematic and static bodies ignore it.
    glm::vec3 GetVelocity(BodyHandle body) const;
    void SetVelocity(BodyHandle body, const glm::vec3& velocity);
    // Angular velocity in radians/s about world axes.
    glm::vec3 GetAngularVelocity(BodyHandle body) const;
    void SetAngularVelocity(BodyHandle body, const glm::vec3& velocity);
    // Adds a force acting over the next step (see ForceMode); the velocity changes at that step.
    // Kinematic and static bodies ignore it.
    void AddForce(BodyHandle body, const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // Whether the body is resting asleep (it wakes on any write or contact).
    bool IsSleeping(BodyHandle body) const;
    void WakeUp(BodyHandle body);

    // Caller's pointer stored with the body.
    void* GetUserData(BodyHandle body) const;
    void SetUserData(BodyHandle body, void* userData);

    // --- Colliders -----------------------------------------------------------------------------

    // Creates a collider on `body`, or a static one when `body` is null or invalid.
    ColliderHandle CreateCollider(const ColliderDef& def, BodyHandle body = {});
    // Destroys the collider; its trigger contacts end without an exit event.
    void DestroyCollider(ColliderHandle collider);
    // Whether the handle names a live collider.
    bool IsValid(ColliderHandle collider) const;

    // The definition as last set, with `position`/`rotation` as the current pose (world pose for
    // a static collider, pose relative to the body otherwise).
    ColliderDef GetDef(ColliderHandle collider) const;
    // Replaces shape, layer, trigger, enabled and material settings and the pose in one go; the
    // collider keeps its handle and creation order.
    void SetDef(ColliderHandle collider, const ColliderDef& def);
    // The body the collider rides on, or a null handle.
    BodyHandle GetBody(ColliderHandle collider) const;
    // Moves the collider onto `body` (or makes it static when null) with the given owner pose
    // (relative to the body, or world when static); it keeps its handle and creation order.
    void AttachCollider(ColliderHandle collider, BodyHandle body, const glm::vec3& position,
                        const glm::quat& rotation);

    // Whether the collider takes part in contacts, triggers and queries.
    bool IsEnabled(ColliderHandle collider) const;
    // A disabled collider takes part in nothing; its trigger contacts end without an exit event.
    void SetEnabled(ColliderHandle collider, bool enabled);
    // A trigger reports contacts and blocks nothing.
    bool IsTrigger(ColliderHandle collider) const;
    void SetTrigger(ColliderHandle collider, bool isTrigger);
    // Layer 0..31 of the collider.
    int GetLayer(ColliderHandle collider) const;
    void SetLayer(ColliderHandle collider, int layer);
    // Moves a static collider (world pose) or an attached one (pose relative to its body).
    void SetColliderPose(ColliderHandle collider, const glm::vec3& position, const glm::quat& rotation);
    // World axis-aligned box around the collider's shape at its current pose.
    WorldBounds GetBounds(ColliderHandle collider) const;
    // Caller's pointer stored with the collider (also ColliderDef::userData).
    void* GetUserData(ColliderHandle collider) const;
    void SetUserData(ColliderHandle collider, void* userData);

    // --- Queries (triggers only when includeTriggers) ------------------------------------------

    // Colliders on `mask` layers touching a box of half sizes `halfExtents`, in creation order.
    std::vector<ColliderHandle> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                                           uint32_t mask = kAllLayers, bool includeTriggers = false) const;
    // Colliders on `mask` layers touching a sphere, in creation order.
    std::vector<ColliderHandle> OverlapSphere(const glm::vec3& center, float radius,
                                              uint32_t mask = kAllLayers, bool includeTriggers = false) const;
    // Colliders on `mask` layers touching the capsule whose cap centres are p0 and p1.
    std::vector<ColliderHandle> OverlapCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius,
                                               uint32_t mask = kAllLayers,
                                               bool includeTriggers = false) const;
    // The three overlaps above written into `out` (cleared first), so that a caller can reuse one
    // buffer across queries.
    void OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                    uint32_t mask, bool includeTriggers, std::vector<ColliderHandle>& out) const;
    void OverlapSphere(const glm::vec3& center, float radius, uint32_t mask, bool includeTriggers,
                       std::vector<ColliderHandle>& out) const;
    void OverlapCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius, uint32_t mask,
                        bool includeTriggers, std::vector<ColliderHandle>& out) const;
    // Whether any collider on `mask` layers touches the box.
    bool CheckBox(const glm::vec3& center, const glm::vec3& halfExtents,
                  const glm::quat& rotation = glm::quat(1, 0, 0, 0), uint32_t mask = kAllLayers,
                  bool includeTriggers = false) const;
    // Whether any collider on `mask` layers touches the sphere.
    bool CheckSphere(const glm::vec3& center, float radius, uint32_t mask = kAllLayers,
                     bool includeTriggers = false) const;
    // Whether any collider on `mask` layers touches the capsule with cap centres p0 and p1.
    bool CheckCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius, uint32_t mask = kAllLayers,
                      bool includeTriggers = false) const;
    // Static box colliders on `mask` layers that the segment p0-p1 passes through at least `inset`
    // inside each of their faces, in creation order (written into `out`, cleared first). Decided
    // on the box itself: an answer that a ray or capsule test along the segment, which Bullet
    // works out by iterating towards the box's faces, can miss at rare points.
    void SegmentThroughBoxes(const glm::vec3& p0, const glm::vec3& p1, float inset, uint32_t mask,
                             bool includeTriggers, std::vector<ColliderHandle>& out) const;
    // Closest collider on `mask` layers along the ray within `maxDistance`; a ray that starts
    // inside a collider does not hit it. Equal distances go to the earlier-created collider.
    std::optional<RayHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                  uint32_t mask = kAllLayers, bool includeTriggers = false) const;

    // Whether queries on sparsely populated layers scan those layers' objects directly (on by
    // default) instead of walking the whole broadphase; both give the same results, so this is a
    // switch for tests and benchmarks.
    void SetQueryFastPath(bool enabled);
    bool QueryFastPath() const;

    // Number of live bodies and colliders.
    int BodyCount() const;
    int ColliderCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kezo::platform
