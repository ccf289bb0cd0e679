/*
 * Runs rigid bodies, colliders, trigger contacts and spatial queries on a Bullet dynamics world,
 * behind handles that stop matching once their slot is freed. Bodies and colliders live in
 * reusable slots; a change edits the stored record, and Rebuild or RebuildBody then derives the
 * Bullet shapes and objects from it. A step applies queued moves and forces, simulates, carries
 * attached triggers along with their bodies and compares trigger pairs with those of the step
 * before. Queries either scan short per-layer lists or walk the broadphase. Those lists hold raw
 * object pointers, so code that adds, removes or relayers an object must bump `objectsGeneration`
 * before the next query.
 */
#include "platform/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <glm/gtx/quaternion.hpp>
#include <limits>

namespace kezo::platform {

namespace {

// Slot value meaning "no body" or "no collider". Slots are vector indices, so a real one does not
// reach it.
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Collision objects carry what they stand for in their user indices.
constexpr int kTagBody = 1;
// The first user index holds the tag and the second the slot. Temporary query objects are left
// untagged and so match neither kind.
constexpr int kTagCollider = 2;
// Rays need a finite end; nothing in a level is this far away.
constexpr float kMaxRayDistance = 1.0e6f;
// Floor for world sizes in world units, so that a zero or negative size still gives Bullet a shape
// with some volume.
constexpr float kMinSize = 1.0e-3f;
// A query whose layers hold at most this many collision objects scans them directly instead of
// walking the broadphase, whose trees also hold every unit of a crowd the mask rejects.
constexpr size_t kFastPathMaxObjects = 64;

btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
// Bullet's constructor takes x, y, z, w while glm's takes w first, so the two conversions must
// reorder the components.
btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// Returns a unit quaternion. Input already within 1e-6 of unit squared length comes back bit for
// bit, which lets SetColliderPose compare rotations exactly. Zero, NaN or infinite input becomes
// the identity: NaN fails both comparisons and lands in the second return. For example, (2, 0, 0,
// 0) has len2 = 4 and is scaled by 0.5.
glm::quat Normalised(const glm::quat& q) {
    float len2 = glm::dot(q, q);
    if (std::abs(len2 - 1.0f) < 1.0e-6f) return q;
    if (!(len2 > 1.0e-12f) || !std::isfinite(len2)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q * (1.0f / std::sqrt(len2));
}

// Bullet expects a pure rotation in a transform, so the quaternion is normalised on the way in.
btTransform MakeTransform(const glm::vec3& position, const glm::quat& rotation) {
    return btTransform(ToBt(Normalised(rotation)), ToBt(position));
}

bool IsZero(const btVector3& v) {
    return v.x() == 0 && v.y() == 0 && v.z() == 0;
}

// Frame of the shape relative to its owner: the owner pose, then the scaled centre offset.
btTransform ShapeFrame(const ColliderDef& def) {
    // The centre offset is scaled first and then turned with the owner. With the owner at (10, 0,
    // 0), no rotation, centre (0, 1, 0) and scale 2, the shape sits at (10, 2, 0). For an attached
    // collider the result is relative to the body's origin, otherwise it is a world pose.
    btTransform owner = MakeTransform(def.position, def.rotation);
    btTransform centre(btQuaternion::getIdentity(), ToBt(def.center * def.scale));
    return owner * centre;
}

// World-space capsule measures after scaling, shared by MakeShape and GetBounds so that the two
// agree.
struct CapsuleDims {
    float radius;
    float halfSegment;  // half the distance between the cap centres
    int axis;
};

// The radius follows the larger scale across the axis and the height follows the scale along it.
// Radius 0.5 and height 2 at scale 1 give a half segment of 1 - 0.5 = 0.5. At scale (3, 1, 1) on
// the Y axis the radius is 1.5, and 1 - 1.5 is negative, so the segment becomes 0.
CapsuleDims CapsuleSize(const ColliderDef& def) {
    int axis = std::clamp(def.direction, 0, 2);
    glm::vec3 s = glm::abs(def.scale);
    float radial = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    float radius = std::max(kMinSize, def.radius * radial);
    float height = def.height * s[axis];
    return {radius, std::max(0.0f, height * 0.5f - radius), axis};
}

// A sphere can't be stretched, so the largest axis scale sets its radius.
float SphereRadius(const ColliderDef& def) {
    glm::vec3 s = glm::abs(def.scale);
    return std::max(kMinSize, def.radius * std::max(s.x, std::max(s.y, s.z)));
}

// Mirrored objects have negative scales; the absolute value keeps the half sizes positive before
// the floor is applied.
glm::vec3 BoxHalfSize(const ColliderDef& def) {
    return glm::max(glm::abs(def.size * def.scale) * 0.5f, glm::vec3(kMinSize));
}

// Builds the world-size shape for a definition. Scale is baked in here, so a change of scale needs
// a new shape. The shape is centred on its own origin, and ShapeFrame supplies the offset.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderDef& def) {
    switch (def.shape) {
        case ShapeType::Box: {
            glm::vec3 half = BoxHalfSize(def);
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin rounds the corners; keep it well inside thin boxes.
            float smallest = std::min(half.x, std::min(half.y, half.z));
            // Bullet keeps the outer size of a box when its margin changes. A box 0.02 thick has a
            // smallest half size of 0.01 and so gets a margin of at most 0.005.
            box->setMargin(std::min(box->getMargin(), smallest * 0.5f));
            return box;
        }
        case ShapeType::Capsule: {
            CapsuleDims c = CapsuleSize(def);
            // With no straight part left the capsule is just a sphere. GetBounds gives the same
            // extents for it, because its half segment is then 0.
            if (c.halfSegment <= 0.0f) return std::make_unique<btSphereShape>(c.radius);
            // Bullet's capsule height is the distance between the cap centres, not the full length
            // with caps.
            float segment = c.halfSegment * 2.0f;
            if (c.axis == 0) return std::make_unique<btCapsuleShapeX>(c.radius, segment);
            if (c.axis == 2) return std::make_unique<btCapsuleShapeZ>(c.radius, segment);
            return std::make_unique<btCapsuleShape>(c.radius, segment);
        }
        case ShapeType::Sphere:
            return std::make_unique<btSphereShape>(SphereRadius(def));
    }
    // Reached when the shape value is none of the enumerators; the caller still gets a shape to
    // work with.
    return std::make_unique<btSphereShape>(kMinSize);
}

// Half sizes of the axis-aligned box around a rotated box: each world axis sums the absolute
// contributions of the local axes. Half sizes (1, 2, 3) turned 90 degrees about Y become (3, 2,
// 1).
glm::vec3 AbsRotate(const btMatrix3x3& basis, const glm::vec3& v) {
    btMatrix3x3 a = basis.absolute();
    return ToGlm(a * ToBt(v));
}

bool IsMoving(BodyType type) {
    return type != BodyType::Static;
}

// Keeps pairs between two non-moving objects and pairs involving triggers out of the dispatcher;
// triggers are tested on their own after each step.
struct PairFilter : btOverlapFilterCallback {
    // Both sides must accept each other's layer. Triggers are added with group 0 and mask 0, so
    // the first two tests reject them. Replacing Bullet's default filter means that this function
    // has to do the group and mask tests itself.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
        if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        return !(a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject());
    }
};

}  // namespace

// All state behind PhysicsWorld. Helpers here work on slots, while the public methods turn handles
// into slots first. Pointers and references into `bodies` and `colliders` hold until the next
// creation, which may grow the vector.
struct PhysicsWorld::Impl {
    struct Collider {
        // Starts at 1 so that a zero-initialised handle matches no slot, and goes up when the
        // collider is destroyed so that old handles to the slot stop matching.
        uint32_t generation = 1;
        bool alive = false;
        // Creation number, unique across bodies and colliders. Slots are reused, so serials and
        // not slots give the creation order and identify a collider in trigger pairs.
        uint64_t serial = 0;
        // The source from which Rebuild derives the shape and object. For an attached collider its
        // pose is relative to the body's origin.
        ColliderDef def;
        // Slot of the owning body, or kNone for a collider that stands alone in the world.
        uint32_t body = kNone;
        // The rigid body or its compound may point at this shape without owning it, so the body
        // must be given another shape before this one is freed.
        std::unique_ptr<btCollisionShape> shape;
        // Own collision object of a static collider or a trigger; attached solid colliders are
        // part of their body's shape instead.
        std::unique_ptr<btCollisionObject> object;
        // Tells whether Bullet currently holds a pointer to `object`. A disabled trigger or static
        // collider keeps its object but leaves the world.
        bool objectInWorld = false;
    };

    struct Body {
        uint32_t generation = 1;
        bool alive = false;
        uint64_t serial = 0;
        BodyType type = BodyType::Dynamic;
        // Kept for static and kinematic bodies too, although Bullet is given 0 for them, so that
        // it is there when the body turns dynamic.
        float mass = 1.0f;
        bool useGravity = true;
        uint32_t constraints = 0;
        void* userData = nullptr;
        std::unique_ptr<btRigidBody> rb;
        // Used with two or more solid children; a single child's shape is used directly.
        std::unique_ptr<btCompoundShape> compound;
        // Frame of the rigid body (its centre of mass) relative to the body's origin.
        btTransform frame = btTransform::getIdentity();
        // Kept beside `frame` because reading the origin pose needs it: the rigid body stands at
        // origin * frame, so the origin is the rigid body's pose * frameInverse.
        btTransform frameInverse = btTransform::getIdentity();
        std::vector<uint32_t> colliders;  // attached colliders in creation order
        // Index i here is child i of the compound, which is how ColliderOf turns a Bullet hit into
        // a collider. Both must be filled in the same order.
        std::vector<uint32_t> children;   // the solid ones making up the shape, by child index
        uint32_t queryLayers = 0;         // layers of the solid children
        // Layer of the oldest solid child. Contacts of the whole body are filtered by it, while
        // queries look at the layer of the single child.
        int layer = -1;                   // collision layer; -1 when it has no solid collider
        bool inWorld = false;
        // Forces and impulses gathered since the last step; Step hands them to Bullet and then
        // clears them.
        btVector3 pendingForce{0, 0, 0};
        btVector3 pendingImpulse{0, 0, 0};
        // Set while a MovePosition or MoveRotation waits for the next step.
        bool hasMove = false;
        btTransform moveTarget = btTransform::getIdentity();  // origin pose
    };

    // A touching pair with the older collider first. Ordering and equality use the serials; the
    // slots ride along so that handles can be made for the events.
    struct Pair {
        uint64_t serialA, serialB;
        uint32_t a, b;
        bool operator<(const Pair& o) const {
            return serialA != o.serialA ? serialA < o.serialA : serialB < o.serialB;
        }
        bool operator==(const Pair& o) const { return serialA == o.serialA && serialB == o.serialB; }
    };

    // `world` keeps pointers to the configuration, dispatcher, broadphase and solver, so these are
    // declared before it and outlive it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter pairFilter;
    // Shape of bodies without a solid collider, since a rigid body needs one. Several bodies may
    // share it.
    btEmptyShape emptyShape;

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    LayerMatrix layers = LayerMatrix::Defaults();
    std::vector<Body> bodies;
    std::vector<Collider> colliders;
    // Slots given up by destroyed bodies and colliders, reused last in, first out.
    std::vector<uint32_t> freeBodies, freeColliders;
    std::vector<uint32_t> bodyOrder;      // live bodies in creation order
    std::vector<uint32_t> colliderOrder;  // live colliders in creation order
    uint64_t nextSerial = 1;
    std::vector<Pair> pairs;  // trigger pairs touching after the last step, sorted
    std::vector<Pair> scratchPairs;
    // Events of the last step. TriggerEvents hands out a view of this vector.
    std::vector<TriggerEvent> events;

    // Query fast path: the collision objects in the world that carry each layer, rebuilt lazily
    // when `objectsGeneration` (bumped whenever an object enters or leaves the world or changes
    // its layers) moves past the lists' generation.
    struct LayerEntry {
        // Not owned. The pointer stays good as long as the lists' generation matches, which is why
        // removals bump the counter.
        btCollisionObject* object;
        uint32_t layers;  // every layer the object answers queries on
    };
    bool fastPath = true;
    // Starts ahead of `listsGeneration`, so the first query that considers the fast path builds
    // the lists.
    uint64_t objectsGeneration = 1;
    mutable uint64_t listsGeneration = 0;
    mutable std::array<std::vector<LayerEntry>, kLayerCount> layerObjects;

    Impl() {
        world.setGravity(ToBt(gravity));
        // Must be set before objects enter the world, since Bullet asks the filter when two bounds
        // begin to overlap.
        world.getPairCache()->setOverlapFilterCallback(&pairFilter);
        // Static and trigger bounds are refreshed when they move, so only active ones need it.
        world.setForceUpdateAllAabbs(false);
    }

    // Bodies and colliders are declared after the world and are destroyed before it. Taking their
    // objects out first keeps Bullet from holding pointers to freed ones.
    ~Impl() {
        for (Body& b : bodies) {
            if (b.inWorld) world.removeRigidBody(b.rb.get());
        }
        for (Collider& c : colliders) {
            if (c.objectInWorld) world.removeCollisionObject(c.object.get());
        }
    }

    // --- Lookup --------------------------------------------------------------------------------

    Body* Get(BodyHandle h) {
        // A handle is good if its slot exists, is alive and has the same generation. Destroying
        // raises the generation: after slot 4 at generation 1 is freed and reused, a handle {4, 1}
        // gives nullptr because the slot is now at 2.
        if (h.index >= bodies.size()) return nullptr;
        Body& b = bodies[h.index];
        return b.alive && b.generation == h.generation ? &b : nullptr;
    }
    // The const lookups borrow the non-const ones, which change nothing.
    const Body* Get(BodyHandle h) const { return const_cast<Impl*>(this)->Get(h); }
    Collider* Get(ColliderHandle h) {
        if (h.index >= colliders.size()) return nullptr;
        Collider& c = colliders[h.index];
        return c.alive && c.generation == h.generation ? &c : nullptr;
    }
    const Collider* Get(ColliderHandle h) const { return const_cast<Impl*>(this)->Get(h); }
    ColliderHandle HandleOf(uint32_t slot) const { return {slot, colliders[slot].generation}; }

    // Collider slot behind a collision object (and compound child index), or kNone.
    uint32_t ColliderOf(const btCollisionObject* object, int childIndex) const {
        // A tagged collider object stands for exactly one collider, so the child index doesn't
        // matter here.
        if (object->getUserIndex() == kTagCollider) return static_cast<uint32_t>(object->getUserIndex2());
        if (object->getUserIndex() != kTagBody) return kNone;
        const Body& b = bodies[static_cast<size_t>(object->getUserIndex2())];
        if (b.children.empty()) return kNone;
        // Bullet gives no child index for a plain shape, which is how a body with one solid
        // collider is built. With several children such a hit can't be assigned to one of them and
        // is dropped.
        if (childIndex < 0) return b.children.size() == 1 ? b.children[0] : kNone;
        return static_cast<size_t>(childIndex) < b.children.size() ? b.children[childIndex] : kNone;
    }

    // Coarse test on a whole collision object. A body passes if one of its solid children could
    // match, so hits must still be checked for the collider itself. Children on layers 3 and 8
    // give queryLayers 0x108; mask 0x8 lets the body in, and hits on the layer 8 child are dropped
    // later.
    bool ObjectMayMatch(const btCollisionObject* object, uint32_t mask, bool includeTriggers) const {
        if (object->getUserIndex() == kTagBody) {
            return (bodies[static_cast<size_t>(object->getUserIndex2())].queryLayers & mask) != 0;
        }
        if (object->getUserIndex() != kTagCollider) return false;
        return ColliderMatches(static_cast<uint32_t>(object->getUserIndex2()), mask, includeTriggers);
    }

    // Exact test for a single collider. The shift binds tighter than the `&`: for layer 3 and mask
    // 0b1010, the mask shifted by 3 is 1, so it matches. The layer must lie in 0..31, which
    // Sanitised and SetLayer ensure.
    bool ColliderMatches(uint32_t slot, uint32_t mask, bool includeTriggers) const {
        const Collider& c = colliders[slot];
        if (!c.alive || !c.def.enabled) return false;
        if (c.def.isTrigger && !includeTriggers) return false;
        return (mask >> c.def.layer & 1u) != 0;
    }

    bool ColliderMoves(const Collider& c) const { return c.body != kNone && IsMoving(bodies[c.body].type); }

    // --- Poses ---------------------------------------------------------------------------------

    btTransform OriginPose(const Body& b) const { return b.rb->getWorldTransform() * b.frameInverse; }

    // World frame of the collider's shape. A collider on its own already stores a world pose; an
    // attached one is placed through its body's current origin.
    btTransform ColliderWorldFrame(const Collider& c) const {
        btTransform local = ShapeFrame(c.def);
        if (c.body == kNone) return local;
        return OriginPose(bodies[c.body]) * local;
    }

    // The step doesn't refresh the bounds of objects that aren't active, so code that moves one by
    // hand must call this or queries will look for it in its old place.
    void UpdateAabb(btCollisionObject* object) { world.updateSingleAabb(object); }

    // Wakes sleeping bodies whose bounds touch the box, so they notice ground that moved or left.
    void WakeAround(const btVector3& lo, const btVector3& hi) {
        // The test is on bounding boxes, so a body that is merely close may wake too.
        struct Waker : btBroadphaseAabbCallback {
            bool process(const btBroadphaseProxy* proxy) override {
                auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
                if (object->getUserIndex() == kTagBody && !object->isStaticOrKinematicObject())
                    object->activate();
                // True lets the walk go on to the next object.
                return true;
            }
        } waker;
        broadphase.aabbTest(lo, hi, waker);
    }

    // Works from the pose and shape as they are at the time of the call. To wake bodies at both
    // ends of a move, call it before and after the change, as SetColliderPose does.
    void WakeAround(const Collider& c) {
        btVector3 lo, hi;
        c.shape->getAabb(ColliderWorldFrame(c), lo, hi);
        WakeAround(lo, hi);
    }

    // --- Bodies --------------------------------------------------------------------------------

    void ApplyGravity(Body& b) {
        // Static and kinematic bodies get zero. Bullet takes an acceleration here and multiplies
        // it by the mass itself, so heavy and light bodies fall alike.
        btVector3 g = b.useGravity && b.type == BodyType::Dynamic ? ToBt(gravity) : btVector3(0, 0, 0);
        b.rb->setGravity(g);
    }

    void ApplyConstraints(Body& b) {
        // Turns each frozen axis into a factor of 0 and leaves the others at 1. kFreezePositionY
        // gives a linear factor of (1, 0, 1).
        uint32_t k = b.constraints;
        btVector3 linear(k & kFreezePositionX ? 0 : 1, k & kFreezePositionY ? 0 : 1,
                         k & kFreezePositionZ ? 0 : 1);
        btVector3 angular(k & kFreezeRotationX ? 0 : 1, k & kFreezeRotationY ? 0 : 1,
                          k & kFreezeRotationZ ? 0 : 1);
        b.rb->setLinearFactor(linear);
        b.rb->setAngularFactor(angular);
        // The factors limit what forces and contacts add later, not motion the body already has.
        // Without this a body frozen while moving would drift on; a velocity of (3, -2, 0) with Y
        // frozen becomes (3, 0, 0).
        b.rb->setLinearVelocity(b.rb->getLinearVelocity() * linear);
        b.rb->setAngularVelocity(b.rb->getAngularVelocity() * angular);
    }

    // Sets Bullet's flags, mass, inertia and sleep state from the stored type and mass. The
    // collision shape, `children` and the world transform must be up to date first, as the inertia
    // is computed from them.
    void ApplyTypeAndMass(Body& b) {
        btRigidBody& rb = *b.rb;
        // Both type flags are cleared here and one is put back below, so that nothing of the
        // former type remains.
        int flags = rb.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (b.type == BodyType::Dynamic) {
            btVector3 inertia(0, 0, 0);
            // The empty shape can't compute an inertia. Left at zero, a body without solid
            // colliders does not turn under torque.
            if (!b.children.empty()) rb.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
            rb.setMassProps(b.mass, inertia);
            rb.setCollisionFlags(flags);
            // Bullet's ordinary setter leaves DISABLE_DEACTIVATION in place, so a body that was
            // kinematic needs the forced change before it can sleep again.
            if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
            rb.activate(true);
        } else {
            // Mass 0 makes Bullet mark the body as static. The flags are therefore written
            // afterwards, or a kinematic body would carry the static flag as well.
            rb.setMassProps(0, btVector3(0, 0, 0));
            bool kinematic = b.type == BodyType::Kinematic;
            rb.setCollisionFlags(flags | (kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                    : btCollisionObject::CF_STATIC_OBJECT));
            // Kinematic bodies must stay awake for their moves to be turned into velocities.
            rb.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
        }
        // Recomputes the world-space inertia from the new mass properties and the body's current
        // rotation.
        rb.updateInertiaTensor();
        ApplyConstraints(b);
        ApplyGravity(b);
    }

    // Rebuilds the body's shape from its enabled solid colliders and re-enters it in the world,
    // keeping its origin pose and velocity.
    void RebuildBody(uint32_t slot) {
        // The order matters: read the origin and velocities, leave the world, swap the shape,
        // restore the pose, apply type and mass, re-enter.
        Body& b = bodies[slot];
        ++objectsGeneration;
        // Read before `frame` changes. The centre of mass may shift with the new set of shapes,
        // but the owning object's origin must stay where it is.
        btTransform origin = OriginPose(b);
        btVector3 velocity = b.rb->getLinearVelocity();
        btVector3 spin = b.rb->getAngularVelocity();
        // Bullet stored the contact pairs, bounds and filter for the old shape and layers; leaving
        // the world drops them.
        if (b.inWorld) {
            world.removeRigidBody(b.rb.get());
            b.inWorld = false;
        }
        // Kept alive to the end of the function, because the rigid body points at it until
        // setCollisionShape below.
        std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
        b.children.clear();
        b.queryLayers = 0;
        b.layer = -1;
        // Goes through the colliders in creation order, so the oldest enabled solid one becomes
        // child 0 and decides the body's layer, friction and restitution.
        for (uint32_t c : b.colliders) {
            const Collider& col = colliders[c];
            if (!col.def.enabled || col.def.isTrigger) continue;
            b.children.push_back(c);
            b.queryLayers |= 1u << col.def.layer;
            if (b.layer < 0) b.layer = col.def.layer;
        }
        btCollisionShape* shape = &emptyShape;
        b.frame.setIdentity();
        // One collider needs no compound: its shape becomes the body's, and its offset and
        // rotation go into `frame`.
        if (b.children.size() == 1) {
            const Collider& col = colliders[b.children[0]];
            shape = col.shape.get();
            b.frame = ShapeFrame(col.def);
        } else if (b.children.size() > 1) {
            // The centre of mass is the plain average of the shape centres, whatever their sizes.
            // Two colliders at x = 0 and x = 4 give a centroid of 2, and their children then sit
            // at -2 and +2 in the compound.
            btVector3 centroid(0, 0, 0);
            for (uint32_t c : b.children)
                centroid += ShapeFrame(colliders[c].def).getOrigin();
            centroid /= static_cast<btScalar>(b.children.size());
            b.frame = btTransform(btQuaternion::getIdentity(), centroid);
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
            // Bullet places the compound's origin at the centre of mass, so children are stored
            // relative to the centroid and not to the body's origin.
            btTransform toFrame = b.frame.inverse();
            for (uint32_t c : b.children) {
                b.compound->addChildShape(toFrame * ShapeFrame(colliders[c].def), colliders[c].shape.get());
            }
            shape = b.compound.get();
        }
        b.frameInverse = b.frame.inverse();
        b.rb->setCollisionShape(shape);
        if (!b.children.empty()) {
            const Collider& first = colliders[b.children[0]];
            b.rb->setFriction(first.def.friction);
            b.rb->setRestitution(first.def.restitution);
        }
        // Puts the centre of mass where the unchanged origin and the new frame require it.
        btTransform pose = origin * b.frame;
        b.rb->setWorldTransform(pose);
        // Bullet derives a kinematic body's velocity from the difference between this pose and the
        // world pose. Setting both keeps the shift of the frame from counting as motion.
        b.rb->setInterpolationWorldTransform(pose);
        ApplyTypeAndMass(b);
        if (b.type == BodyType::Dynamic) {
            // Puts the saved motion back, less the frozen axes. Other types keep the zero velocity
            // set in ApplyTypeAndMass.
            b.rb->setLinearVelocity(velocity * b.rb->getLinearFactor());
            b.rb->setAngularVelocity(spin * b.rb->getAngularFactor());
        }
        // A body without solid colliders gets group 0 and mask 0: it touches nothing but still
        // moves and falls.
        int group = b.layer >= 0 ? static_cast<int>(1u << b.layer) : 0;
        int mask = b.layer >= 0 ? static_cast<int>(layers.CollisionMask(b.layer)) : 0;
        world.addRigidBody(b.rb.get(), group, mask);
        ApplyGravity(b);  // adding may reset it
        b.inWorld = true;
        SyncAttachedTriggers(b);
    }

    // Moves the separate objects of this body's triggers to the body's current pose. Attached
    // solid colliders have no object of their own and follow through the shape.
    void SyncAttachedTriggers(const Body& b) {
        // Equal counts mean that the colliders are all solid children, so there is no trigger to
        // move.
        if (b.colliders.size() == b.children.size()) return;
        btTransform origin = OriginPose(b);
        for (uint32_t c : b.colliders) {
            Collider& col = colliders[c];
            if (!col.objectInWorld) continue;
            col.object->setWorldTransform(origin * ShapeFrame(col.def));
            UpdateAabb(col.object.get());
        }
    }

    // Jumps the body so that its origin lands on `origin`. Writing the interpolation pose as well
    // keeps Bullet from reading the jump as velocity.
    void Teleport(Body& b, const btTransform& origin) {
        btTransform pose = origin * b.frame;
        b.rb->setWorldTransform(pose);
        b.rb->setInterpolationWorldTransform(pose);
        if (b.type == BodyType::Dynamic) b.rb->activate(true);
        if (b.inWorld) UpdateAabb(b.rb.get());
        if (b.type == BodyType::Static) {
            btVector3 lo, hi;
            b.rb->getAabb(lo, hi);
            WakeAround(lo, hi);
        }
        SyncAttachedTriggers(b);
    }

    // --- Colliders -----------------------------------------------------------------------------

    void RemoveObject(Collider& c) {
        // Takes the object out of the world but keeps it, so that Rebuild can reuse it.
        ++objectsGeneration;
        if (c.objectInWorld) {
            world.removeCollisionObject(c.object.get());
            c.objectInWorld = false;
        }
    }

    // Forgets the collider's touching pairs, so no Exit event follows for them. Without this, the
    // next trigger pass could report an Exit using a slot that by then belongs to another
    // collider.
    void DropPairs(uint32_t slot) {
        uint64_t serial = colliders[slot].serial;
        std::erase_if(pairs, [serial](const Pair& p) { return p.serialA == serial || p.serialB == serial; });
    }

    // Brings the collider's Bullet objects in line with its definition.
    void Rebuild(uint32_t slot) {
        Collider& c = colliders[slot];
        ++objectsGeneration;
        bool wasStaticInWorld = c.objectInWorld && c.body == kNone;
        if (wasStaticInWorld) WakeAround(c);
        RemoveObject(c);
        // The owning body or its compound may still point at the old shape, so it is kept until
        // RebuildBody has switched over.
        std::unique_ptr<btCollisionShape> oldShape = std::move(c.shape);
        c.shape = MakeShape(c.def);
        // A solid attached collider becomes part of its body's shape; standalone colliders and
        // triggers need their own object to be found.
        bool ownObject = c.body == kNone || c.def.isTrigger;
        if (ownObject) {
            if (!c.object) c.object = std::make_unique<btCollisionObject>();
            btCollisionObject& o = *c.object;
            o.setCollisionShape(c.shape.get());
            o.setUserIndex(kTagCollider);
            o.setUserIndex2(static_cast<int>(slot));
            o.setFriction(c.def.friction);
            o.setRestitution(c.def.restitution);
            // Triggers on moving bodies are marked static too: Bullet doesn't simulate them,
            // SyncAttachedTriggers places them. The no-response flag keeps them from pushing
            // things.
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (c.def.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            o.setCollisionFlags(flags);
            o.setWorldTransform(ColliderWorldFrame(c));
        } else {
            c.object.reset();
        }
        // Gives the body the new shape, or takes the collider out of it if it has become a trigger
        // or been disabled.
        if (c.body != kNone) RebuildBody(c.body);
        oldShape.reset();
        if (ownObject && c.def.enabled) {
            // Triggers stay out of the contact pairs (group 0); queries and the trigger pass find
            // them through the broadphase.
            int group = c.def.isTrigger ? 0 : static_cast<int>(1u << c.def.layer);
            int mask = c.def.isTrigger ? 0 : static_cast<int>(layers.CollisionMask(c.def.layer));
            // Bullet stores the group and mask when an object is added, so a change of layer or
            // matrix has to come through here again.
            world.addCollisionObject(c.object.get(), group, mask);
            c.objectInWorld = true;
            // Sleeping bodies may now overlap or rest on this collider and need to react to it.
            if (c.body == kNone) WakeAround(c);
        }
        // A disabled collider ends its trigger contacts without an Exit event; when it is enabled
        // again a contact starts with Enter.
        if (!c.def.enabled) DropPairs(slot);
    }

    // Clamping matters because the layer is used as a shift count and an array index. Layer 40
    // becomes 31 and -1 becomes 0.
    static ColliderDef Sanitised(ColliderDef def) {
        def.layer = std::clamp(def.layer, 0, kLayerCount - 1);
        def.rotation = Normalised(def.rotation);
        return def;
    }

    // --- Trigger pass --------------------------------------------------------------------------

    struct TriggerCallback : btCollisionWorld::ContactResultCallback {
        // Collects the colliders touching one trigger. `self` and `slot` are changed from trigger
        // to trigger, while `out` gathers the pairs of the whole pass.
        const Impl* impl = nullptr;
        const btCollisionObject* self = nullptr;
        uint32_t slot = 0;
        std::vector<Pair>* out = nullptr;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const Collider& me = impl->colliders[slot];
            // The trigger's own layer decides which layers it can meet. Triggers are let in as
            // well, so two triggers can touch each other.
            uint32_t mask = impl->layers.CollisionMask(me.def.layer);
            if (!impl->ObjectMayMatch(object, mask, true)) return false;
            // Pairs that addSingleResult would drop whatever the shapes' test found are left
            // untested: a trigger never touches its own body, and two things that both stand
            // still make no contact. A body's object holds its colliders, which move with it.
            if (object->getUserIndex() == kTagBody) {
                const auto body = static_cast<uint32_t>(object->getUserIndex2());
                if (me.body == body) return false;
                return impl->ColliderMoves(me) || IsMoving(impl->bodies[body].type);
            }
            const Collider& them = impl->colliders[static_cast<uint32_t>(object->getUserIndex2())];
            if (me.body != kNone && me.body == them.body) return false;
            return impl->ColliderMoves(me) || impl->ColliderMoves(them);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            // Bullet also reports points that are close but apart; a positive distance is such a
            // gap. Exactly 0 counts as touching.
            if (cp.getDistance() > 0) return 0;
            // Bullet may hand the two objects over in either order.
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
            uint32_t o = impl->ColliderOf(other->getCollisionObject(), other->m_index);
            if (o == kNone || o == slot) return 0;
            const Collider& me = impl->colliders[slot];
            const Collider& them = impl->colliders[o];
            // A body's object is let in when one of its children might match, so the actual child
            // is checked here in full.
            if (!them.alive || !them.def.enabled) return 0;
            if (me.body != kNone && me.body == them.body) return 0;
            if (!impl->layers.Collides(me.def.layer, them.def.layer)) return 0;
            if (!impl->ColliderMoves(me) && !impl->ColliderMoves(them)) return 0;
            // Putting the older collider first gives one form for a pair, whichever side found it.
            // Two touching triggers find each other twice, and the duplicate can then be removed.
            Pair p = me.serial < them.serial ? Pair{me.serial, them.serial, slot, o}
                                             : Pair{them.serial, me.serial, o, slot};
            out->push_back(p);
            return 0;
        }
    };

    // Finds the trigger pairs touching now and turns the difference from the last step into
    // events. Attached triggers must already stand at their bodies' new poses, so Step calls this
    // last.
    void FindTriggerContacts() {
        scratchPairs.clear();
        TriggerCallback cb;
        cb.impl = this;
        cb.out = &scratchPairs;
        for (uint32_t slot : colliderOrder) {
            Collider& c = colliders[slot];
            if (!c.def.isTrigger || !c.objectInWorld) continue;
            cb.self = c.object.get();
            cb.slot = slot;
            world.contactTest(c.object.get(), cb);
        }
        // The same pair can come up for several contact points or from both triggers. Sorting also
        // puts the list in the order the merge below relies on.
        std::sort(scratchPairs.begin(), scratchPairs.end());
        scratchPairs.erase(std::unique(scratchPairs.begin(), scratchPairs.end()), scratchPairs.end());

        events.clear();
        auto prev = pairs.begin();
        auto cur = scratchPairs.begin();
        auto emit = [this](TriggerPhase phase, const Pair& p) {
            events.push_back({phase, HandleOf(p.a), HandleOf(p.b)});
        };
        // Walks both sorted lists together. With old pairs {1-5, 2-3} and current pairs {2-3,
        // 4-6}, it emits Exit for 1-5, Stay for 2-3 and Enter for 4-6.
        while (prev != pairs.end() || cur != scratchPairs.end()) {
            if (cur == scratchPairs.end() || (prev != pairs.end() && *prev < *cur)) {
                emit(TriggerPhase::Exit, *prev++);
            } else if (prev == pairs.end() || *cur < *prev) {
                emit(TriggerPhase::Enter, *cur++);
            } else {
                emit(TriggerPhase::Stay, *cur++);
                ++prev;
            }
        }
        // The current pairs become the previous ones, and the old buffer is reused in the next
        // step.
        pairs.swap(scratchPairs);
    }

    // --- Queries -------------------------------------------------------------------------------

    struct OverlapCallback : btCollisionWorld::ContactResultCallback {
        // Gathers the slots of the colliders that touch a query shape; the same slot may be added
        // more than once.
        const Impl* impl = nullptr;
        const btCollisionObject* query = nullptr;
        uint32_t mask = 0;
        bool includeTriggers = false;
        bool stopAtFirst = false;
        std::vector<uint32_t>* out = nullptr;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // Once something was found, a yes-or-no query has its answer and further objects are
            // skipped.
            if (stopAtFirst && !out->empty()) return false;
            return impl->ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                                        includeTriggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > 0) return 0;
            const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
            uint32_t slot = impl->ColliderOf(other->getCollisionObject(), other->m_index);
            // The object test covers a whole body, so the child that was hit must match the mask
            // itself.
            if (slot == kNone || !impl->ColliderMatches(slot, mask, includeTriggers)) return 0;
            out->push_back(slot);
            return 0;
        }
    };

    mutable std::vector<uint32_t> scratchSlots;

    // Returns the shared scratch list, which the next query overwrites, so callers copy it at
    // once. Since that list and the layer lists are mutable, queries on one world must not run at
    // the same time, although they are const.
    const std::vector<uint32_t>& Overlap(const btCollisionShape& shape, const btTransform& pose,
                                         uint32_t mask, bool includeTriggers, bool stopAtFirst) const {
        scratchSlots.clear();
        // A temporary object that does not enter the world; the contact test needs nothing but its
        // shape and pose.
        btCollisionObject query;
        query.setCollisionShape(const_cast<btCollisionShape*>(&shape));
        query.setWorldTransform(pose);
        OverlapCallback cb;
        cb.impl = this;
        cb.query = &query;
        cb.mask = mask;
        cb.includeTriggers = includeTriggers;
        cb.stopAtFirst = stopAtFirst;
        cb.out = &scratchSlots;
        auto& bulletWorld = const_cast<btDiscreteDynamicsWorld&>(world);
        if (UseFastPath(mask)) {
            // The same box and leaf test the broadphase applies, then the same pair test.
            btVector3 lo, hi;
            shape.getAabb(pose, lo, hi);
            const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
            ForEachCandidate(
                mask, [&](const btDbvtVolume& leaf) { return Intersect(leaf, bounds); },
                [&](btCollisionObject* object) {
                    if (cb.needsCollision(object->getBroadphaseHandle()))
                        bulletWorld.contactPairTest(&query, object, cb);
                    // Returning false ends the scan once a yes-or-no query has a hit.
                    return !(stopAtFirst && !scratchSlots.empty());
                });
        } else {
            bulletWorld.contactTest(&query, cb);
        }
        if (scratchSlots.size() > 1) {
            // Creation order makes the result independent of how the objects were visited. Serials
            // are unique, so repeats of a slot end up side by side for `unique`.
            std::sort(scratchSlots.begin(), scratchSlots.end(),
                      [this](uint32_t a, uint32_t b) { return colliders[a].serial < colliders[b].serial; });
            scratchSlots.erase(std::unique(scratchSlots.begin(), scratchSlots.end()), scratchSlots.end());
        }
        return scratchSlots;
    }

    // A capsule along the segment p0-p1, or a sphere when the two points meet; the shapes live
    // in place, so a query allocates nothing.
    struct CapsuleQuery {
        std::optional<btSphereShape> sphere;
        std::optional<btCapsuleShape> capsule;
        btTransform pose;
        // MakeCapsuleQuery fills exactly one of the two shapes and must have run before this is
        // called.
        const btCollisionShape& shape() const {
            return capsule ? static_cast<const btCollisionShape&>(*capsule) : *sphere;
        }
    };
    static void MakeCapsuleQuery(const glm::vec3& p0, const glm::vec3& p1, float radius, CapsuleQuery& q) {
        // For p0 = (0, 0, 0), p1 = (0, 4, 0) and radius 0.5, the capsule is centred at (0, 2, 0)
        // with 4 between its cap centres, so it reaches from y = -0.5 to 4.5.
        glm::vec3 axis = p1 - p0;
        float length = glm::length(axis);
        float r = std::max(kMinSize, radius);
        glm::vec3 mid = (p0 + p1) * 0.5f;
        // Too short to give a direction, and dividing by the length would fail. Written so that a
        // NaN length takes this branch too.
        if (!(length > 1.0e-6f)) {
            q.sphere.emplace(r);
            q.pose = btTransform(btQuaternion::getIdentity(), ToBt(mid));
            return;
        }
        // Bullet's plain capsule runs along Y, so it is turned from there onto the segment.
        glm::quat rot = glm::rotation(glm::vec3(0, 1, 0), axis / length);
        q.capsule.emplace(r, length);
        q.pose = MakeTransform(mid, rot);
    }

    // Closest ray hit on the mask's layers. Bullet reports only hits strictly closer than the best
    // so far, and the order objects are visited in differs between the broadphase walk and the
    // fast path's scan, so ties are settled here, by collider creation order, for both.
    struct RayCallback : btCollisionWorld::RayResultCallback {
        const Impl* impl = nullptr;
        uint32_t mask = 0;
        bool includeTriggers = false;
        uint32_t best = kNone;
        btScalar bestFraction = 1;
        btVector3 normal{0, 0, 0};

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return impl->ObjectMayMatch(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask,
                                        includeTriggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // For a compound Bullet passes the child index in m_triangleIndex; a plain shape has
            // no shape info and gives -1.
            int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            uint32_t slot = impl->ColliderOf(r.m_collisionObject, child);
            // Returning the limit unchanged ignores this hit and leaves the search as it was, so a
            // collider off the mask does not hide what lies behind it.
            if (slot == kNone || !impl->ColliderMatches(slot, mask, includeTriggers))
                return m_closestHitFraction;
            btScalar f = r.m_hitFraction;
            // The search limit is one float step above the best fraction, so a hit slightly
            // farther than the best may still arrive and must lose here. For two hits at exactly
            // 0.5, the collider created first wins.
            bool better = best == kNone || f < bestFraction ||
                          (f == bestFraction && impl->colliders[slot].serial < impl->colliders[best].serial);
            if (better) {
                best = slot;
                bestFraction = f;
                // Some shapes report the normal in the object's own space; it is turned into world
                // space before it is kept.
                normal = normalInWorldSpace
                             ? r.m_hitNormalLocal
                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
                m_collisionObject = r.m_collisionObject;
            }
            // Let exact ties through so that they are ordered above.
            m_closestHitFraction = std::nextafter(bestFraction, btScalar(2));
            return m_closestHitFraction;
        }
    };

    // Casts through the layer lists or the broadphase, with the same callback for both. `from` and
    // `to` must differ, as the fast path normalises their difference; Raycast sees to that.
    void RayTest(const btVector3& from, const btVector3& to, uint32_t mask, RayCallback& cb) const {
        if (!UseFastPath(mask)) {
            world.rayTest(from, to, cb);
            return;
        }
        // The ray terms and leaf slab test of the broadphase walk, then the same per-object test.
        btVector3 dir = to - from;
        dir.normalize();
        btVector3 inverse;
        unsigned int signs[3];
        for (int i = 0; i < 3; ++i) {
            // A direction component of 0 gets a huge inverse in place of a division by zero.
            inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            // Says which of the two box planes the ray meets first on this axis: 0 for the
            // minimum, 1 for the maximum when it runs backwards.
            signs[i] = inverse[i] < btScalar(0);
        }
        // The ray's length in world units, because `dir` is normalised: from x = 0 to x = 10 it is
        // 10. Boxes beyond it are rejected.
        const btScalar lambdaMax = dir.dot(to - from);
        btTransform fromPose(btQuaternion::getIdentity(), from);
        btTransform toPose(btQuaternion::getIdentity(), to);
        ForEachCandidate(
            mask,
            [&](const btDbvtVolume& leaf) {
                const btVector3 bounds[2] = {leaf.Mins(), leaf.Maxs()};
                btScalar tmin = 1;
                return btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambdaMax);
            },
            [&](btCollisionObject* object) {
                if (cb.m_closestHitFraction == btScalar(0)) return false;
                if (cb.needsCollision(object->getBroadphaseHandle())) {
                    btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(),
                                                    object->getWorldTransform(), cb);
                }
                return true;
            });
    }

    // Whether the segment a-b (box space) passes through the box of half sizes `half` about the
    // origin: the slab test over the segment's span.
    static bool SegmentMeetsBox(const btVector3& a, const btVector3& b, const btVector3& half) {
        // `enter` and `leave` bound the part of the segment inside the slabs so far, from 0 at `a`
        // to 1 at `b`. For a = (-2, 0, 0), b = (2, 0, 0) and half sizes of 1, the X slab gives
        // 0.25 to 0.75 and the others change nothing, so it meets the box.
        btScalar enter = 0;
        btScalar leave = 1;
        const btVector3 d = b - a;
        for (int i = 0; i < 3; ++i) {
            // The segment runs parallel to this pair of faces, so it lies between them for its
            // whole length or not at all; dividing by d[i] would fail.
            if (d[i] == btScalar(0)) {
                if (a[i] < -half[i] || a[i] > half[i]) return false;
                continue;
            }
            btScalar t0 = (-half[i] - a[i]) / d[i];
            btScalar t1 = (half[i] - a[i]) / d[i];
            // When the segment runs towards the negative side it meets the upper face first.
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
            // Equal values pass, so touching an edge or corner counts as meeting the box.
            if (!(enter <= leave)) return false;
        }
        return true;
    }

    // Fills `out` with the standalone box colliders the segment passes through, oldest first.
    // Boxes attached to a body are left out, as are other shapes.
    void SegmentThroughBoxes(const btVector3& p0, const btVector3& p1, btScalar inset, uint32_t mask,
                             bool includeTriggers, std::vector<uint32_t>& out) const {
        out.clear();
        auto visit = [&](const btCollisionObject* object) {
            if (object->getUserIndex() != kTagCollider) return;
            const auto slot = static_cast<uint32_t>(object->getUserIndex2());
            const Collider& c = colliders[slot];
            if (c.body != kNone || !ColliderMatches(slot, mask, includeTriggers)) return;
            // The cast to btBoxShape below depends on this check.
            if (object->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return;
            const auto* box = static_cast<const btBoxShape*>(object->getCollisionShape());
            // Shrinking the box lets a segment that merely grazes its surface pass. With half size
            // 1 and inset 0.1, it has to come within 0.9 of the centre on that axis.
            const btVector3 half = box->getHalfExtentsWithMargin() - btVector3(inset, inset, inset);
            // A box no thicker than twice the inset has nothing left and is not reported.
            if (!(half.x() > 0 && half.y() > 0 && half.z() > 0)) return;
            // In the box's own space it is axis-aligned, which the slab test needs.
            const btTransform toBox = object->getWorldTransform().inverse();
            if (SegmentMeetsBox(toBox * p0, toBox * p1, half)) out.push_back(slot);
        };
        // Bounds of the segment, used to pick candidates before the exact test.
        btVector3 lo = p0;
        btVector3 hi = p0;
        lo.setMin(p1);
        hi.setMax(p1);
        if (UseFastPath(mask)) {
            const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
            ForEachCandidate(
                mask, [&](const btDbvtVolume& leaf) { return Intersect(leaf, bounds); },
                [&](btCollisionObject* object) {
                    visit(object);
                    return true;
                });
        } else {
            struct Callback : btBroadphaseAabbCallback {
                const decltype(visit)* each = nullptr;
                bool process(const btBroadphaseProxy* proxy) override {
                    (*each)(static_cast<const btCollisionObject*>(proxy->m_clientObject));
                    return true;
                }
            } callback;
            callback.each = &visit;
            const_cast<btDiscreteDynamicsWorld&>(world).getBroadphase()->aabbTest(lo, hi, callback);
        }
        // A standalone box has one object and is visited once, so sorting is enough and no
        // duplicates need removing.
        std::sort(out.begin(), out.end(),
                  [this](uint32_t a, uint32_t b) { return colliders[a].serial < colliders[b].serial; });
    }

    // --- Query fast path -----------------------------------------------------------------------

    void RefreshLayerLists() const {
        // Nothing entered, left or changed layers since the lists were built.
        if (listsGeneration == objectsGeneration) return;
        for (std::vector<LayerEntry>& list : layerObjects)
            list.clear();
        auto add = [this](btCollisionObject* object, uint32_t objectLayers) {
            // `bits &= bits - 1` clears the lowest set bit, so the loop runs once per layer:
            // 0b1010 adds the object to lists 1 and 3.
            for (uint32_t bits = objectLayers; bits != 0; bits &= bits - 1)
                layerObjects[static_cast<size_t>(std::countr_zero(bits))].push_back({object, objectLayers});
        };
        for (uint32_t slot : bodyOrder) {
            const Body& b = bodies[slot];
            // A body without solid colliders has nothing a query could return, so it is not
            // listed.
            if (b.inWorld && b.queryLayers != 0) add(b.rb.get(), b.queryLayers);
        }
        for (uint32_t slot : colliderOrder) {
            const Collider& c = colliders[slot];
            if (c.objectInWorld) add(c.object.get(), 1u << c.def.layer);
        }
        listsGeneration = objectsGeneration;
    }

    // Whether the mask's layers hold few enough objects to be scanned one by one.
    bool UseFastPath(uint32_t mask) const {
        // Also brings the lists up to date, so call it before ForEachCandidate. An object on
        // several of the mask's layers is counted once for each, which can tip the choice to the
        // broadphase early but not change the result. An empty mask counts 0 and scans nothing.
        if (!fastPath) return false;
        RefreshLayerLists();
        size_t total = 0;
        for (uint32_t bits = mask; bits != 0; bits &= bits - 1) {
            total += layerObjects[static_cast<size_t>(std::countr_zero(bits))].size();
            if (total > kFastPathMaxObjects) return false;
        }
        return true;
    }

    // Calls visit(object) for every object on the mask's layers whose broadphase leaf passes
    // `touches`, until visit returns false. The leaf box is the one the broadphase tests, so the
    // scan sees exactly the objects its walk would.
    template <class Touches, class Visit>
    void ForEachCandidate(uint32_t mask, const Touches& touches, const Visit& visit) const {
        // Goes from the lowest layer up. An object on layers 2 and 5 is visited from list 2 when
        // the mask has both, and from list 5 when the mask has just that one.
        for (uint32_t bits = mask; bits != 0; bits &= bits - 1) {
            int layer = std::countr_zero(bits);
            for (const LayerEntry& e : layerObjects[static_cast<size_t>(layer)]) {
                // An object on several of the mask's layers is visited from the lowest one only.
                if (std::countr_zero(e.layers & mask) != layer) continue;
                // The cast fits because the broadphase is a btDbvtBroadphase, and listed objects
                // are in the world and so have a proxy.
                const auto* proxy = static_cast<const btDbvtProxy*>(e.object->getBroadphaseHandle());
                if (!touches(proxy->leaf->volume)) continue;
                if (!visit(e.object)) return;
            }
        }
    }

    void ToHandles(const std::vector<uint32_t>& slots, std::vector<ColliderHandle>& out) const {
        out.clear();
        out.reserve(slots.size());
        for (uint32_t s : slots)
            out.push_back(HandleOf(s));
    }
};

// --- World -------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl type.
PhysicsWorld::~PhysicsWorld() = default;

// Runs one step in a fixed order: queued moves, queued forces, simulation, attached triggers,
// trigger events.
void PhysicsWorld::Step(float dt) {
    // A zero, negative, NaN or infinite `dt` does nothing at all: queued moves and forces wait,
    // and the events of the last step stay readable.
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    Impl& m = *impl_;
    for (uint32_t slot : m.bodyOrder) {
        Impl::Body& b = m.bodies[slot];
        if (b.hasMove) {
            if (b.type == BodyType::Kinematic) {
                // Only the current pose moves, so Bullet derives the sweep velocity from the jump.
                b.rb->setWorldTransform(b.moveTarget * b.frame);
            } else {
                m.Teleport(b, b.moveTarget);
            }
            b.hasMove = false;
        }
        // Forces and impulses change the velocity, not the pose, so the simulation below turns
        // them into motion.
        if (b.type == BodyType::Dynamic) {
            if (!IsZero(b.pendingImpulse)) b.rb->applyCentralImpulse(b.pendingImpulse);
            if (!IsZero(b.pendingForce)) b.rb->applyCentralForce(b.pendingForce);
        }
        // Cleared for other types as well, so a force queued before a change to kinematic does not
        // come back later.
        b.pendingImpulse.setZero();
        b.pendingForce.setZero();
    }
    // With 0 substeps Bullet advances once by exactly `dt` and keeps no leftover time; keeping the
    // step length steady is up to the caller.
    m.world.stepSimulation(dt, 0, dt);
    // The simulation moved the bodies but not the separate trigger objects. They must catch up
    // before contacts are looked for, or these would be one step behind.
    for (uint32_t slot : m.bodyOrder) {
        const Impl::Body& b = m.bodies[slot];
        if (b.type != BodyType::Static && b.rb->isActive()) m.SyncAttachedTriggers(b);
    }
    m.FindTriggerContacts();
}

// Bodies carry their own gravity value, so it has to be written to them one by one. Dynamic bodies
// are woken, since a sleeping one would not react to the change.
void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    impl_->gravity = gravity;
    impl_->world.setGravity(ToBt(gravity));
    for (uint32_t slot : impl_->bodyOrder) {
        Impl::Body& b = impl_->bodies[slot];
        impl_->ApplyGravity(b);
        if (b.type == BodyType::Dynamic) b.rb->activate(true);
    }
}

glm::vec3 PhysicsWorld::Gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::SetLayers(const LayerMatrix& layers) {
    impl_->layers = layers;
    // Bullet keeps the mask an object was added with, so a new matrix takes effect when objects
    // re-enter the world. This loop covers colliders with their own object; the bodies below cover
    // attached solid ones.
    for (uint32_t slot : std::vector<uint32_t>(impl_->colliderOrder)) {
        if (impl_->colliders[slot].body == kNone || impl_->colliders[slot].def.isTrigger)
            impl_->Rebuild(slot);
    }
    for (uint32_t slot : impl_->bodyOrder)
        impl_->RebuildBody(slot);
}

const LayerMatrix& PhysicsWorld::Layers() const {
    return impl_->layers;
}

// The view is valid until the next Step, which refills the vector behind it.
std::span<const TriggerEvent> PhysicsWorld::TriggerEvents() const {
    return impl_->events;
}

void PhysicsWorld::SetQueryFastPath(bool enabled) {
    impl_->fastPath = enabled;
}

bool PhysicsWorld::QueryFastPath() const {
    return impl_->fastPath;
}

int PhysicsWorld::BodyCount() const {
    return static_cast<int>(impl_->bodyOrder.size());
}
int PhysicsWorld::ColliderCount() const {
    return static_cast<int>(impl_->colliderOrder.size());
}

// --- Bodies ------------------------------------------------------------------------------------

BodyHandle PhysicsWorld::CreateBody(const BodyDef& def) {
    Impl& m = *impl_;
    uint32_t slot;
    // A reused slot keeps the generation raised by DestroyBody, so handles to its former body do
    // not match the new one.
    if (!m.freeBodies.empty()) {
        slot = m.freeBodies.back();
        m.freeBodies.pop_back();
    } else {
        slot = static_cast<uint32_t>(m.bodies.size());
        m.bodies.emplace_back();
    }
    Impl::Body& b = m.bodies[slot];
    b.alive = true;
    b.serial = m.nextSerial++;
    b.type = def.type;
    // The comparison is false for NaN too, so that also becomes 1e-4.
    b.mass = def.mass > 0.0f ? def.mass : 1.0e-4f;
    b.useGravity = def.useGravity;
    b.constraints = def.constraints;
    b.userData = def.userData;
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, &m.emptyShape);
    info.m_startWorldTransform = MakeTransform(def.position, def.rotation);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(kTagBody);
    b.rb->setUserIndex2(static_cast<int>(slot));
    // Gravity is set per body so that each can switch it off.
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // A reused slot may still hold the last body's frame, and RebuildBody reads the origin through
    // it.
    b.frame.setIdentity();
    b.frameInverse.setIdentity();
    // Set before RebuildBody, which removes the frozen axes from it and zeroes it for static and
    // kinematic bodies.
    b.rb->setLinearVelocity(ToBt(def.velocity));
    m.bodyOrder.push_back(slot);
    // Adds the body to the world. With no colliders yet it has the empty shape; CreateCollider or
    // AttachCollider rebuilds it later.
    m.RebuildBody(slot);
    return {slot, b.generation};
}

// Colliders outlive their body: they stay where they are in the world and become standalone.
void PhysicsWorld::DestroyBody(BodyHandle handle) {
    Impl& m = *impl_;
    Impl::Body* b = m.Get(handle);
    if (!b) return;
    // Read while the rigid body still exists, since the colliders' world poses are computed from
    // it below.
    btTransform origin = m.OriginPose(*b);
    if (b->inWorld) m.world.removeRigidBody(b->rb.get());
    b->inWorld = false;
    ++m.objectsGeneration;
    std::vector<uint32_t> attached = std::move(b->colliders);
    b->colliders.clear();
    b->children.clear();
    for (uint32_t c : attached) {
        Impl::Collider& col = m.colliders[c];
        // From a pose relative to the body to a world pose: a body at (5, 0, 0) with a collider at
        // (1, 0, 0) and no rotation leaves it at (6, 0, 0).
        btTransform world = origin * MakeTransform(col.def.position, col.def.rotation);
        col.def.position = ToGlm(world.getOrigin());
        col.def.rotation = ToGlm(world.getRotation());
        // Cleared before Rebuild, which then gives the collider its own object and leaves the
        // dying body alone.
        col.body = kNone;
        m.Rebuild(c);
    }
    // Freed after the loop has moved the colliders off the body.
    b->rb.reset();
    b->compound.reset();
    b->alive = false;
    ++b->generation;
    std::erase(m.bodyOrder, handle.index);
    m.freeBodies.push_back(handle.index);
}

bool PhysicsWorld::IsValid(BodyHandle body) const {
    return impl_->Get(body) != nullptr;
}

// A stale handle answers Static.
BodyType PhysicsWorld::GetType(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? b->type : BodyType::Static;
}

void PhysicsWorld::SetType(BodyHandle body, BodyType type) {
    Impl::Body* b = impl_->Get(body);
    if (!b || b->type == type) return;
    b->type = type;
    // A queued move sweeps a kinematic body but teleports the others, so one asked for under the
    // old type is dropped.
    b->hasMove = false;
    // Leaving and re-entering the world lets Bullet sort the body by its new type.
    impl_->RebuildBody(body.index);
}

float PhysicsWorld::GetMass(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? b->mass : 0.0f;
}

void PhysicsWorld::SetMass(BodyHandle body, float mass) {
    Impl::Body* b = impl_->Get(body);
    if (!b) return;
    b->mass = mass > 0.0f ? mass : 1.0e-4f;
    // A static or kinematic body still has mass 0 in Bullet; the stored value takes effect when it
    // turns dynamic.
    impl_->ApplyTypeAndMass(*b);
}

bool PhysicsWorld::UsesGravity(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b && b->useGravity;
}

void PhysicsWorld::SetUseGravity(BodyHandle body, bool useGravity) {
    Impl::Body* b = impl_->Get(body);
    if (!b) return;
    b->useGravity = useGravity;
    impl_->ApplyGravity(*b);
    // A sleeping body would otherwise hang in the air, or stay put, until something else woke it.
    if (b->type == BodyType::Dynamic) b->rb->activate(true);
}

uint32_t PhysicsWorld::GetConstraints(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? b->constraints : 0u;
}

void PhysicsWorld::SetConstraints(BodyHandle body, uint32_t constraints) {
    Impl::Body* b = impl_->Get(body);
    if (!b) return;
    b->constraints = constraints;
    impl_->ApplyConstraints(*b);
}

// Gives the owning object's origin, which differs from Bullet's own position when the colliders
// are off centre.
glm::vec3 PhysicsWorld::GetPosition(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? ToGlm(impl_->OriginPose(*b).getOrigin()) : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::GetRotation(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? ToGlm(impl_->OriginPose(*b).getRotation()) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void PhysicsWorld::SetPose(BodyHandle body, const glm::vec3& position, const glm::quat& rotation) {
    Impl::Body* b = impl_->Get(body);
    if (!b) return;
    // A move still waiting would override this pose in the next step, so it is dropped.
    b->hasMove = false;
    impl_->Teleport(*b, MakeTransform(position, rotation));
}

// Like SetPose, but keeps the current rotation.
void PhysicsWorld::SetPosition(BodyHandle body, const glm::vec3& position) {
    Impl::Body* b = impl_->Get(body);
    if (!b) return;
    btTransform origin = impl_->OriginPose(*b);
    origin.setOrigin(ToBt(position));
    b->hasMove = false;
    impl_->Teleport(*b, origin);
}

void PhysicsWorld::MovePosition(BodyHandle body, const glm::vec3& position) {
    Impl::Body* b = impl_->Get(body);
    if (!b) return;
    // The first move since the last step starts from the current pose and later ones build on the
    // target. MoveRotation followed by MovePosition therefore gives both, in either order.
    if (!b->hasMove) b->moveTarget = impl_->OriginPose(*b);
    b->moveTarget.setOrigin(ToBt(position));
    b->hasMove = true;
}

void PhysicsWorld::MoveRotation(BodyHandle body, const glm::quat& rotation) {
    Impl::Body* b = impl_->Get(body);
    if (!b) return;
    if (!b->hasMove) b->moveTarget = impl_->OriginPose(*b);
    b->moveTarget.setRotation(ToBt(Normalised(rotation)));
    b->hasMove = true;
}

glm::vec3 PhysicsWorld::GetVelocity(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? ToGlm(b->rb->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetVelocity(BodyHandle body, const glm::vec3& velocity) {
    Impl::Body* b = impl_->Get(body);
    if (!b || b->type != BodyType::Dynamic) return;
    // The linear factor holds 0 for frozen axes, so a velocity along them is not let in.
    b->rb->setLinearVelocity(ToBt(velocity) * b->rb->getLinearFactor());
    b->rb->activate(true);
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? ToGlm(b->rb->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyHandle body, const glm::vec3& velocity) {
    Impl::Body* b = impl_->Get(body);
    if (!b || b->type != BodyType::Dynamic) return;
    b->rb->setAngularVelocity(ToBt(velocity) * b->rb->getAngularFactor());
    b->rb->activate(true);
}

// Queues the force until the next step, and calls before it add up. The mass is read now: with
// mass 2, an acceleration of 3 is queued as force 6, and a velocity change of 3 as impulse 6,
// which Bullet divides by 2 again. Static and kinematic bodies ignore it.
void PhysicsWorld::AddForce(BodyHandle body, const glm::vec3& force, ForceMode mode) {
    Impl::Body* b = impl_->Get(body);
    if (!b || b->type != BodyType::Dynamic) return;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            b->pendingForce += f;
            break;
        case ForceMode::Acceleration:
            b->pendingForce += f * b->mass;
            break;
        case ForceMode::Impulse:
            b->pendingImpulse += f;
            break;
        case ForceMode::VelocityChange:
            b->pendingImpulse += f * b->mass;
            break;
    }
    // Bullet does not move a sleeping body, so it must wake for the force to show.
    b->rb->activate(true);
}

bool PhysicsWorld::IsSleeping(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyHandle body) {
    Impl::Body* b = impl_->Get(body);
    if (b && b->type == BodyType::Dynamic) b->rb->activate(true);
}

void* PhysicsWorld::GetUserData(BodyHandle body) const {
    const Impl::Body* b = impl_->Get(body);
    return b ? b->userData : nullptr;
}

void PhysicsWorld::SetUserData(BodyHandle body, void* userData) {
    if (Impl::Body* b = impl_->Get(body)) b->userData = userData;
}

// --- Colliders ---------------------------------------------------------------------------------

ColliderHandle PhysicsWorld::CreateCollider(const ColliderDef& def, BodyHandle body) {
    Impl& m = *impl_;
    uint32_t slot;
    if (!m.freeColliders.empty()) {
        slot = m.freeColliders.back();
        m.freeColliders.pop_back();
    } else {
        slot = static_cast<uint32_t>(m.colliders.size());
        m.colliders.emplace_back();
    }
    Impl::Collider& c = m.colliders[slot];
    c.alive = true;
    c.serial = m.nextSerial++;
    c.def = Impl::Sanitised(def);
    // With a null or stale body handle the collider stands alone, and its pose is then read as a
    // world pose.
    c.body = m.Get(body) ? body.index : kNone;
    // The new collider has the highest serial, so adding it at the end keeps the list in creation
    // order.
    if (c.body != kNone) m.bodies[c.body].colliders.push_back(slot);
    m.colliderOrder.push_back(slot);
    m.Rebuild(slot);
    return {slot, c.generation};
}

void PhysicsWorld::DestroyCollider(ColliderHandle handle) {
    Impl& m = *impl_;
    Impl::Collider* c = m.Get(handle);
    if (!c) return;
    // Done while the shape and pose still exist, so that bodies resting on the collider wake and
    // fall.
    if (c->body == kNone && c->objectInWorld) m.WakeAround(*c);
    m.RemoveObject(*c);
    // Trigger contacts of a destroyed collider end without an Exit event.
    m.DropPairs(handle.index);
    uint32_t body = c->body;
    c->body = kNone;
    if (body != kNone) {
        std::erase(m.bodies[body].colliders, handle.index);
        m.RebuildBody(body);  // before the shape goes: the body may still point at it
    }
    // The object has left the world and the body has been given another shape, so nothing in
    // Bullet points at these two now.
    c->object.reset();
    c->shape.reset();
    c->alive = false;
    ++c->generation;
    std::erase(m.colliderOrder, handle.index);
    m.freeColliders.push_back(handle.index);
}

bool PhysicsWorld::IsValid(ColliderHandle collider) const {
    return impl_->Get(collider) != nullptr;
}

ColliderDef PhysicsWorld::GetDef(ColliderHandle collider) const {
    const Impl::Collider* c = impl_->Get(collider);
    return c ? c->def : ColliderDef{};
}

// Replaces the whole definition, pose and user data included. To change one field, start from
// GetDef.
void PhysicsWorld::SetDef(ColliderHandle collider, const ColliderDef& def) {
    Impl::Collider* c = impl_->Get(collider);
    if (!c) return;
    bool wasTrigger = c->def.isTrigger;
    c->def = Impl::Sanitised(def);
    // When a collider turns into a trigger or back, its contacts start afresh: a pair still
    // touching after the next step is reported as Enter, not Stay.
    if (wasTrigger != c->def.isTrigger) impl_->DropPairs(collider.index);
    impl_->Rebuild(collider.index);
}

BodyHandle PhysicsWorld::GetBody(ColliderHandle collider) const {
    const Impl::Collider* c = impl_->Get(collider);
    if (!c || c->body == kNone) return {};
    return {c->body, impl_->bodies[c->body].generation};
}

// Moves a collider to another body, or detaches it when the handle is null or stale. The pose is
// relative to the new body, or a world pose without one.
void PhysicsWorld::AttachCollider(ColliderHandle collider, BodyHandle body, const glm::vec3& position,
                                  const glm::quat& rotation) {
    Impl& m = *impl_;
    Impl::Collider* c = m.Get(collider);
    if (!c) return;
    uint32_t target = m.Get(body) ? body.index : kNone;
    // Nothing changes hands, so the cheaper pose update will do.
    if (c->body == target) {
        SetColliderPose(collider, position, rotation);
        return;
    }
    if (c->body == kNone && c->objectInWorld) m.WakeAround(*c);
    m.RemoveObject(*c);
    uint32_t previous = c->body;
    c->body = target;
    c->def.position = position;
    c->def.rotation = Normalised(rotation);
    if (previous != kNone) {
        // The old body must stop using the shape before Rebuild replaces it.
        std::erase(m.bodies[previous].colliders, collider.index);
        m.RebuildBody(previous);
    }
    if (target != kNone) {
        std::vector<uint32_t>& list = m.bodies[target].colliders;
        uint64_t serial = c->serial;
        // Inserts by creation order, because the oldest solid collider decides the body's layer
        // and friction. Into serials {3, 9}, serial 5 goes between the two.
        auto at = std::find_if(list.begin(), list.end(),
                               [&](uint32_t other) { return m.colliders[other].serial > serial; });
        list.insert(at, collider.index);
    }
    m.Rebuild(collider.index);
}

bool PhysicsWorld::IsEnabled(ColliderHandle collider) const {
    const Impl::Collider* c = impl_->Get(collider);
    return c && c->def.enabled;
}

void PhysicsWorld::SetEnabled(ColliderHandle collider, bool enabled) {
    Impl::Collider* c = impl_->Get(collider);
    if (!c || c->def.enabled == enabled) return;
    c->def.enabled = enabled;
    impl_->Rebuild(collider.index);
}

bool PhysicsWorld::IsTrigger(ColliderHandle collider) const {
    const Impl::Collider* c = impl_->Get(collider);
    return c && c->def.isTrigger;
}

void PhysicsWorld::SetTrigger(ColliderHandle collider, bool isTrigger) {
    Impl::Collider* c = impl_->Get(collider);
    if (!c || c->def.isTrigger == isTrigger) return;
    // Works on a copy and goes through SetDef, which compares the old and new flag to drop the
    // touching pairs.
    ColliderDef def = c->def;
    def.isTrigger = isTrigger;
    SetDef(collider, def);
}

int PhysicsWorld::GetLayer(ColliderHandle collider) const {
    const Impl::Collider* c = impl_->Get(collider);
    return c ? c->def.layer : 0;
}

void PhysicsWorld::SetLayer(ColliderHandle collider, int layer) {
    Impl::Collider* c = impl_->Get(collider);
    // Compares the clamped value, so setting 40 on a collider already on layer 31 does not rebuild
    // it.
    if (!c || c->def.layer == std::clamp(layer, 0, kLayerCount - 1)) return;
    c->def.layer = std::clamp(layer, 0, kLayerCount - 1);
    impl_->Rebuild(collider.index);
}

void PhysicsWorld::SetColliderPose(ColliderHandle collider, const glm::vec3& position,
                                   const glm::quat& rotation) {
    Impl& m = *impl_;
    Impl::Collider* c = m.Get(collider);
    if (!c) return;
    glm::quat rot = Normalised(rotation);
    // An unchanged pose costs nothing, so callers may push poses freely without waking bodies or
    // rebuilding.
    if (c->def.position == position && c->def.rotation == rot) return;
    // A solid attached collider's pose is part of its body's shape and centre of mass, so the body
    // has to be rebuilt.
    if (c->body != kNone && !c->def.isTrigger) {
        c->def.position = position;
        c->def.rotation = rot;
        m.RebuildBody(c->body);
        return;
    }
    // Bodies at the old place are woken before the move and those at the new place after it.
    if (c->body == kNone && c->objectInWorld) m.WakeAround(*c);
    c->def.position = position;
    c->def.rotation = rot;
    // Standalone colliders and triggers have an object even while disabled, so the pose is stored
    // and ready when they are enabled again.
    c->object->setWorldTransform(m.ColliderWorldFrame(*c));
    if (c->objectInWorld) {
        m.UpdateAabb(c->object.get());
        if (c->body == kNone) m.WakeAround(*c);
    }
}

// Computed from the definition and not from Bullet's bounds, so it works for disabled colliders
// and adds no margin. A stale handle gives an empty box at the origin.
WorldBounds PhysicsWorld::GetBounds(ColliderHandle collider) const {
    const Impl::Collider* c = impl_->Get(collider);
    if (!c) return {};
    btTransform frame = impl_->ColliderWorldFrame(*c);
    WorldBounds bounds;
    bounds.center = ToGlm(frame.getOrigin());
    const btMatrix3x3& basis = frame.getBasis();
    switch (c->def.shape) {
        case ShapeType::Box:
            bounds.extents = AbsRotate(basis, BoxHalfSize(c->def));
            break;
        case ShapeType::Sphere:
            bounds.extents = glm::vec3(SphereRadius(c->def));
            break;
        case ShapeType::Capsule: {
            CapsuleDims d = CapsuleSize(c->def);
            glm::vec3 axis(0.0f);
            // The segment between the cap centres is rotated as a line, and the radius is then
            // added on each axis. An upright capsule of radius 0.5 and half segment 0.5 gives
            // extents (0.5, 1, 0.5).
            axis[d.axis] = d.halfSegment;
            bounds.extents = AbsRotate(basis, axis) + glm::vec3(d.radius);
            break;
        }
    }
    return bounds;
}

void* PhysicsWorld::GetUserData(ColliderHandle collider) const {
    const Impl::Collider* c = impl_->Get(collider);
    return c ? c->def.userData : nullptr;
}

void PhysicsWorld::SetUserData(ColliderHandle collider, void* userData) {
    if (Impl::Collider* c = impl_->Get(collider)) c->def.userData = userData;
}

// --- Queries -----------------------------------------------------------------------------------

std::vector<ColliderHandle> PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                                     const glm::quat& rotation, uint32_t mask,
                                                     bool includeTriggers) const {
    std::vector<ColliderHandle> out;
    OverlapBox(center, halfExtents, rotation, mask, includeTriggers, out);
    return out;
}

// Replaces the contents of `out`, so a caller can reuse one vector and avoid an allocation per
// query.
void PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                              const glm::quat& rotation, uint32_t mask, bool includeTriggers,
                              std::vector<ColliderHandle>& out) const {
    // Negative half sizes are taken as positive, and tiny ones raised to the minimum.
    btBoxShape box(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(kMinSize))));
    impl_->ToHandles(impl_->Overlap(box, MakeTransform(center, rotation), mask, includeTriggers, false), out);
}

std::vector<ColliderHandle> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t mask,
                                                        bool includeTriggers) const {
    std::vector<ColliderHandle> out;
    OverlapSphere(center, radius, mask, includeTriggers, out);
    return out;
}

void PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t mask, bool includeTriggers,
                                 std::vector<ColliderHandle>& out) const {
    btSphereShape sphere(std::max(kMinSize, radius));
    btTransform pose(btQuaternion::getIdentity(), ToBt(center));
    impl_->ToHandles(impl_->Overlap(sphere, pose, mask, includeTriggers, false), out);
}

std::vector<ColliderHandle> PhysicsWorld::OverlapCapsule(const glm::vec3& p0, const glm::vec3& p1,
                                                         float radius, uint32_t mask,
                                                         bool includeTriggers) const {
    std::vector<ColliderHandle> out;
    OverlapCapsule(p0, p1, radius, mask, includeTriggers, out);
    return out;
}

void PhysicsWorld::OverlapCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius, uint32_t mask,
                                  bool includeTriggers, std::vector<ColliderHandle>& out) const {
    Impl::CapsuleQuery q;
    Impl::MakeCapsuleQuery(p0, p1, radius, q);
    impl_->ToHandles(impl_->Overlap(q.shape(), q.pose, mask, includeTriggers, false), out);
}

bool PhysicsWorld::CheckBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                            uint32_t mask, bool includeTriggers) const {
    btBoxShape box(ToBt(glm::max(glm::abs(halfExtents), glm::vec3(kMinSize))));
    // The last argument stops the search at the first object with a match, which makes this
    // cheaper than OverlapBox.
    return !impl_->Overlap(box, MakeTransform(center, rotation), mask, includeTriggers, true).empty();
}

bool PhysicsWorld::CheckSphere(const glm::vec3& center, float radius, uint32_t mask,
                               bool includeTriggers) const {
    btSphereShape sphere(std::max(kMinSize, radius));
    btTransform pose(btQuaternion::getIdentity(), ToBt(center));
    return !impl_->Overlap(sphere, pose, mask, includeTriggers, true).empty();
}

bool PhysicsWorld::CheckCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius, uint32_t mask,
                                bool includeTriggers) const {
    Impl::CapsuleQuery q;
    Impl::MakeCapsuleQuery(p0, p1, radius, q);
    return !impl_->Overlap(q.shape(), q.pose, mask, includeTriggers, true).empty();
}

void PhysicsWorld::SegmentThroughBoxes(const glm::vec3& p0, const glm::vec3& p1, float inset, uint32_t mask,
                                       bool includeTriggers, std::vector<ColliderHandle>& out) const {
    // Borrows the scratch list for the slots, then copies them to handles before another query can
    // overwrite it.
    impl_->SegmentThroughBoxes(ToBt(p0), ToBt(p1), inset, mask, includeTriggers, impl_->scratchSlots);
    impl_->ToHandles(impl_->scratchSlots, out);
}

// Returns the closest hit on the mask's layers, or nothing. The direction need not be normalised;
// distances are in world units whatever its length.
std::optional<RayHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, uint32_t mask, bool includeTriggers) const {
    float len = glm::length(direction);
    // Rejects a zero, NaN or infinite direction and a zero, negative or NaN distance, which would
    // break the ray maths.
    if (!(len > 1.0e-9f) || !std::isfinite(len) || !(maxDistance > 0.0f)) return std::nullopt;
    glm::vec3 dir = direction / len;
    // An infinite maximum distance is allowed and becomes the finite limit here.
    float distance = std::min(maxDistance, kMaxRayDistance);

    Impl::RayCallback cb;
    cb.impl = impl_.get();
    cb.mask = mask;
    cb.includeTriggers = includeTriggers;
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * distance);
    impl_->RayTest(from, to, mask, cb);
    if (cb.best == kNone) return std::nullopt;
    RayHit hit;
    // Bullet gives the hit as a fraction of the ray: 0.25 on a ray of 20 units is a distance of 5.
    hit.distance = cb.bestFraction * distance;
    hit.point = origin + dir * hit.distance;
    btVector3 n = cb.normal;
    // A zero normal is passed on as it is, since normalising it would divide by zero.
    if (n.length2() > 0) n.normalize();
    hit.normal = ToGlm(n);
    hit.collider = impl_->HandleOf(cb.best);
    return hit;
}

}  // namespace kezo::platform
