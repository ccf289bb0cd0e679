#pragma once
// A rigid body: makes its object move under gravity, forces and contacts, carrying the colliders
// at and below it. After each physics step the body's pose is written to the transform; a
// transform written by game code moves the body at the next step (or Physics::SyncTransforms()).
// Field writes (mass, isKinematic, useGravity, constraints) take effect at the next step, or at
// once when a method of this component is called. Units: kilograms, world units, seconds.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace kezo::platform {

class PhysicsSystem;

class Rigidbody : public Component {
    KEZO_COMPONENT(Rigidbody)
  public:
    float mass = 1.0f;                               // kilograms
    bool isKinematic = false;                        // moved only by its transform and MovePosition
    bool useGravity = true;                          // falls under Physics::gravity()
    BodyConstraints constraints = kConstraintsNone;  // frozen axes; kFreezeRotation keeps units upright

    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    // Linear velocity in units/s. Kinematic bodies ignore writes.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& velocity);
    // Angular velocity in radians/s about world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& velocity);
    // Adds a force applied over the next physics step (see ForceMode for the units).
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);

    // The body's position; the transform catches up after the next step.
    Vec3 position() const;
    // Teleports the body (queries see it at once); the transform follows after the next step.
    void SetPosition(const Vec3& position);
    Quat rotation() const;
    void SetRotation(const Quat& rotation);
    // Moves the body to `position` during the next step: a kinematic body sweeps there,
    // pushing dynamic bodies; a dynamic one is teleported.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;

    // ---- Engine use ----
    BodyHandle handle() const { return handle_; }
    // Creates the body now if this component is active and enabled (colliders ask for it).
    bool EnsureBody();
    // Pushes changed fields and a moved transform to the body.
    void SyncToWorld();
    // Writes the body's pose to the transform after a step.
    void WriteBack();
    void ForgetWorld();
    int trackSlot = -1;

  private:
    void SyncFields();
    void Release();

    PhysicsSystem* system_ = nullptr;
    BodyHandle handle_;
    float appliedMass_ = 1.0f;
    bool appliedKinematic_ = false;
    bool appliedGravity_ = true;
    uint32_t appliedConstraints_ = 0;
    uint32_t poseVersion_ = 0;
    Quat bodyRotation_{1.0f, 0.0f, 0.0f, 0.0f};  // the body's rotation as last synced
    bool moved_ = false;                         // a move or teleport to write back
    bool disabling_ = false;
};

// Constraints in scene files: a number of bits, one name ("FreezeRotation") or a list of names.
template <>
struct FieldTraits<BodyConstraints> {
    static bool Read(BodyConstraints& out, JsonRef v, LoadContext& ctx);
    static void Remap(BodyConstraints&, const RefRemap&) {}
};

}  // namespace kezo::platform
