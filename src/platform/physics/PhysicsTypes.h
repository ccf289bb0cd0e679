#pragma once
// Plain records shared by the physics world and its component glue: handles, body and collider
// definitions, query results and trigger events. Units: world units, seconds, kilograms.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace kezo::platform {

// Number of collision layers; a layer mask has one bit per layer.
inline constexpr int kLayerCount = 32;
// Mask with every layer set.
inline constexpr uint32_t kAllLayers = 0xffffffffu;

// Handle of a body in a PhysicsWorld. Zero-initialised handles are null.
struct BodyHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const BodyHandle&) const = default;
};

// Handle of a collider in a PhysicsWorld. Zero-initialised handles are null.
struct ColliderHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const ColliderHandle&) const = default;
};

// How a body moves: by the simulation, only when told to, or never.
enum class BodyType { Dynamic, Kinematic, Static };

// How AddForce's vector changes the velocity over the next step of length dt:
// Force (newtons): dv = F / m * dt. Acceleration (units/s^2): dv = a * dt.
// Impulse (newton-seconds): dv = J / m. VelocityChange (units/s): dv = v.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Bits that freeze motion along or about world axes. Freezing all rotations keeps units upright.
enum BodyConstraints : uint32_t {
    kConstraintsNone = 0,
    kFreezePositionX = 1u << 1,
    kFreezePositionY = 1u << 2,
    kFreezePositionZ = 1u << 3,
    kFreezeRotationX = 1u << 4,
    kFreezeRotationY = 1u << 5,
    kFreezeRotationZ = 1u << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};
constexpr BodyConstraints operator|(BodyConstraints a, BodyConstraints b) {
    return static_cast<BodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Creation parameters of a body. The pose is that of the owning object's origin, not the
// centre of mass.
struct BodyDef {
    BodyType type = BodyType::Dynamic;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};  // units per second
    float mass = 1.0f;         // kilograms; values <= 0 are taken as 1e-4
    bool useGravity = true;
    uint32_t constraints = kConstraintsNone;
    void* userData = nullptr;
};

enum class ShapeType { Box, Capsule, Sphere };

// Creation parameters of a collider. Sizes are in the owning object's local units and are
// multiplied by `scale` (the object's world scale) to give world sizes.
struct ColliderDef {
    ShapeType shape = ShapeType::Box;
    glm::vec3 center{0.0f};  // shape centre in the owning object's frame
    glm::vec3 size{1.0f};    // box: full edge lengths
    float radius = 0.5f;     // capsule and sphere
    float height = 2.0f;     // capsule: full length including both caps, at least 2 * radius
    int direction = 1;       // capsule axis in the object's frame: 0 = X, 1 = Y, 2 = Z
    glm::vec3 scale{1.0f};
    bool isTrigger = false;
    bool enabled = true;
    int layer = 0;  // 0..31
    float friction = 0.6f;
    float restitution = 0.0f;
    // Pose of the owning object: world pose for a collider without a body, pose relative to
    // the body's origin for one attached to a body.
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    void* userData = nullptr;
};

// Axis-aligned world box: centre and half sizes.
struct WorldBounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};
};

// The closest hit of a ray.
struct RayHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;  // from the ray origin, world units
    ColliderHandle collider;
};

enum class TriggerPhase { Enter, Stay, Exit };

// One trigger contact reported after a step. `a` was created before `b`; at least one of the two
// is a trigger and at least one moves (has a dynamic or kinematic body).
struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::Enter;
    ColliderHandle a;
    ColliderHandle b;
};

}  // namespace kezo::platform
