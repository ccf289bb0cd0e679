#pragma once
// Collider components: an object's shape for contacts, trigger volumes and queries. A collider
// rides on the nearest Rigidbody at or above its object; without one it is static and follows
// its object's transform at the next physics step (or Physics::SyncTransforms()). It collides
// on its object's layer. Writing a field takes effect at the next step or sync; SetTrigger acts
// at once. Sizes are in the object's local units and scale with it.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace kezo::platform {

class Rigidbody;
class PhysicsSystem;

class Collider : public Component {
  public:
    bool isTrigger = false;  // a trigger volume reports contacts and blocks nothing
    Vec3 center{0.0f};       // shape centre in the object's local frame

    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;

    // World axis-aligned box around the shape as of the last sync; zero when disabled.
    Bounds bounds() const;
    // The rigidbody this collider rides on, or nullptr when static.
    Rigidbody* attachedRigidbody() const;
    // Makes this a trigger volume (true) or a solid collider, at once.
    void SetTrigger(bool trigger);

    void OnEnable() override;
    void OnDisable() override;

    // ---- Engine use ----
    ColliderHandle handle() const { return handle_; }
    // Pushes changed fields, layer, scale and pose to the physics world.
    void SyncToWorld();
    // The layer this collider was last given in the physics world.
    int syncedLayer() const { return applied_.layer; }
    // Moves this collider onto the rigidbody at or above it, or makes it static.
    void Reattach();
    // The physics system is going away: forget the world.
    void ForgetWorld();
    int trackSlot = -1;

  protected:
    // Writes the shape kind and sizes of the concrete collider.
    virtual void FillShape(ColliderDef& def) const = 0;

  private:
    // The owner pose to give the world: world pose when static, relative to the body otherwise.
    void OwnerPose(Rigidbody* body, Vec3& position, Quat& rotation) const;
    ColliderDef CurrentDef(Rigidbody* body) const;
    void Release();

    PhysicsSystem* system_ = nullptr;
    ColliderHandle handle_;
    Ref<Rigidbody> body_;  // the rigidbody it rides on (null when static)
    ColliderDef applied_;
    uint32_t poseVersion_ = 0;
};

// A box of `size` (full edge lengths) around `center`.
class BoxCollider : public Collider {
    KEZO_COMPONENT(BoxCollider)
  public:
    Vec3 size{1.0f};

  protected:
    void FillShape(ColliderDef& def) const override;
};

// A capsule of `radius` and full `height` (caps included) along `direction` (0 X, 1 Y, 2 Z).
class CapsuleCollider : public Collider {
    KEZO_COMPONENT(CapsuleCollider)
  public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;

  protected:
    void FillShape(ColliderDef& def) const override;
};

// A sphere of `radius` around `center`.
class SphereCollider : public Collider {
    KEZO_COMPONENT(SphereCollider)
  public:
    float radius = 0.5f;

  protected:
    void FillShape(ColliderDef& def) const override;
};

}  // namespace kezo::platform
