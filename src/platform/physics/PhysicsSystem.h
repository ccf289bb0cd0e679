#pragma once
// The engine system that owns the physics world. Each physics step it pushes moved transforms
// and changed component fields to the world, steps it, writes body poses back to their
// transforms and delivers trigger contacts to every component of both objects (disabled ones
// included, so that a contact can switch a behaviour on). Rigidbody and collider components
// install it on first use; programs may install it first.
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace kezo::platform {

class Rigidbody;
class Collider;

class PhysicsSystem : public EngineSystem {
  public:
    // A world with the layer names and matrix of `layersFile` (assets/physics/layers.json);
    // a missing file keeps the defaults, a broken one is reported and keeps them too.
    PhysicsSystem(Engine* engine, const std::string& layersFile);
    ~PhysicsSystem() override;

    // Adds a physics system to the engine unless it has one; returns it.
    static PhysicsSystem* Install(Engine& engine);
    // The current engine's physics system, installing one (joining the frame loop at the next
    // frame) when missing. nullptr without an engine.
    static PhysicsSystem* Get();
    // The current engine's physics system, or nullptr; never installs one.
    static PhysicsSystem* Find();

    PhysicsWorld& world() { return world_; }
    const PhysicsWorld& world() const { return world_; }

    // Pushes every moved transform and changed field to the world.
    void SyncTransforms();
    // Sync, one world step of `dt` seconds, write-back, trigger delivery.
    void FixedStep(float dt) override;

    // Engine use: components register while they have world objects.
    void Track(Rigidbody* body);
    void Untrack(Rigidbody* body);
    void Track(Collider* collider);
    void Untrack(Collider* collider);

  private:
    void Compact();
    void DeliverTriggers();

    Engine* engine_;
    PhysicsWorld world_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    bool holes_ = false;
};

}  // namespace kezo::platform
