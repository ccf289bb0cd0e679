/*
 * Answers shape queries and ray casts by asking the current engine's physics world and mapping the
 * handles it finds back to collider components. Overlap queries filter their results through Keep,
 * checks through AnyKept, and ray casts test their single hit directly; all of them rely on
 * StillOnMask to drop objects that changed layer since the last sync. Queries and getters make do
 * with a default answer when there is no world, while SetGravity and IgnoreLayerCollision create
 * the physics system if an engine is running. The checks share one static buffer, so they must not
 * run on several threads at once.
 */
#include "platform/physics/Physics.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace kezo::platform {

namespace {

// Uses Find rather than Get, so that merely asking a question never creates a physics system.
PhysicsWorld* CurrentPhysicsWorld() {
    PhysicsSystem* system = PhysicsSystem::Find();
    return system ? &system->world() : nullptr;
}

// The cast checks nothing: a collider's user data has to be a Collider pointer or null, and
// callers must handle null.
Collider* ComponentOf(const PhysicsWorld& world, ColliderHandle handle) {
    return static_cast<Collider*>(world.GetUserData(handle));
}

// The world filters by the layers of the last sync; an object may have changed layer since.
// One that left the mask is brought up to date so that later queries skip it at the source.
bool StillOnMask(Collider* c, uint32_t mask) {
    if (!c || !c->gameObject()) return false;
    // This only narrows a result. An object that moved onto the mask since the last sync was
    // already filtered out by the world and stays unseen until the next sync.
    int layer = c->gameObject()->layer();
    // With the default ray cast mask, bit 2 is clear, so an object now on layer 2 fails here while
    // one on layer 8 passes.
    if ((mask >> layer & 1u) != 0) return true;
    // When the layers are equal the world already knows the current one, and a sync would not
    // change how it filters.
    if (layer != c->syncedLayer()) c->SyncToWorld();
    return false;
}

// Walks the handles in the order given, so the world's ordering carries over to the returned list.
std::vector<Collider*> Keep(const PhysicsWorld& world, const std::vector<ColliderHandle>& found,
                            uint32_t mask) {
    std::vector<Collider*> out;
    out.reserve(found.size());
    for (ColliderHandle h : found) {
        Collider* c = ComponentOf(world, h);
        if (StillOnMask(c, mask)) out.push_back(c);
    }
    return out;
}

// Stops at the first match; colliders later in the list that left the mask are not brought up to
// date by this call.
bool AnyKept(const PhysicsWorld& world, const std::vector<ColliderHandle>& found, uint32_t mask) {
    for (ColliderHandle h : found)
        if (StillOnMask(ComponentOf(world, h), mask)) return true;
    return false;
}

// The checks' scratch list. Bringing a collider up to date runs no query, so one buffer serves
// every check.
std::vector<ColliderHandle>& CheckBuffer() {
    // Static so its storage can be reused between checks. The contents are valid only until the
    // next check.
    static std::vector<ColliderHandle> buffer;
    return buffer;
}

bool Triggers(QueryTriggers q) {
    return q == QueryTriggers::Collide;
}

}  // namespace

Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Vec3 Physics::gravity() {
    PhysicsWorld* world = CurrentPhysicsWorld();
    // Without a world this gives the documented default, so callers need not test for a physics
    // system.
    return world ? world->Gravity() : Vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(const Vec3& gravity) {
    // Get creates the system when the engine has none yet, so gravity set before any physics is in
    // use is not lost.
    if (PhysicsSystem* system = PhysicsSystem::Get()) system->world().SetGravity(gravity);
}

std::vector<Collider*> Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                           const Quat& orientation, LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return {};
    // The mask is applied twice: the world tests the layer of the last sync, then Keep tests the
    // object's layer as it is now.
    return Keep(*world, world->OverlapBox(center, halfExtents, orientation, mask.value, Triggers(triggers)),
                mask.value);
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return {};
    return Keep(*world, world->OverlapSphere(center, radius, mask.value, Triggers(triggers)), mask.value);
}

std::vector<Collider*> Physics::OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                               LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return {};
    return Keep(*world, world->OverlapCapsule(point0, point1, radius, mask.value, Triggers(triggers)),
                mask.value);
}

// A check is one overlap pass: whether the collider list holds one still on the mask. (Asking
// the world first whether anything matches at all would only repeat the same contact tests
// whenever something does.)
bool Physics::CheckCapsule(const Vec3& start, const Vec3& end, float radius, LayerMask mask,
                           QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return false;
    std::vector<ColliderHandle>& found = CheckBuffer();
    world->OverlapCapsule(start, end, radius, mask.value, Triggers(triggers), found);
    return AnyKept(*world, found, mask.value);
}

bool Physics::CheckSegmentInsideBox(const Vec3& start, const Vec3& end, float inset, LayerMask mask,
                                    QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return false;
    std::vector<ColliderHandle>& found = CheckBuffer();
    world->SegmentThroughBoxes(start, end, inset, mask.value, Triggers(triggers), found);
    return AnyKept(*world, found, mask.value);
}

bool Physics::CheckSphere(const Vec3& center, float radius, LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return false;
    std::vector<ColliderHandle>& found = CheckBuffer();
    world->OverlapSphere(center, radius, mask.value, Triggers(triggers), found);
    return AnyKept(*world, found, mask.value);
}

bool Physics::CheckBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation, LayerMask mask,
                       QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return false;
    std::vector<ColliderHandle>& found = CheckBuffer();
    world->OverlapBox(center, halfExtents, orientation, mask.value, Triggers(triggers), found);
    return AnyKept(*world, found, mask.value);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggers triggers) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    if (!world) return false;
    // A hit whose object left the mask is re-synced (so the next cast passes it) and cast again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Each pass can meet one collider that left the mask; syncing it lets the next pass reach
        // what lies behind it. For example, a hit synced on layer 8 whose object is now on 2 is
        // re-synced, and the second cast ignores it under the default mask.
        std::optional<RayHit> found =
            world->Raycast(origin, direction, maxDistance, mask.value, Triggers(triggers));
        if (!found) return false;
        Collider* c = ComponentOf(*world, found->collider);
        if (!StillOnMask(c, mask.value)) {
            // With no component there is nothing to re-sync, so another cast would only find the
            // same collider again.
            if (!c) return false;
            continue;
        }
        // The caller's `hit` is written only after the collider has passed the filter, so a false
        // result leaves it untouched.
        hit.point = found->point;
        hit.normal = found->normal;
        hit.distance = found->distance;
        hit.collider = c;
        return true;
    }
    // Reached when eight casts in a row gave no usable hit; the limit keeps the loop bounded, and
    // the result is a miss.
    return false;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                      QueryTriggers triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

void Physics::SyncTransforms() {
    if (PhysicsSystem* system = PhysicsSystem::Find()) system->SyncTransforms();
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    PhysicsWorld* world = CurrentPhysicsWorld();
    // Collides is false for an index outside 0 to 31, so such a pair reads as ignored here, though
    // with no world at all the answer is false.
    if (world) return !world->Layers().Collides(layer1, layer2);
    return false;
}

LayerMask Physics::GetLayerCollisionMask(int layer) {
    LayerMask mask;
    PhysicsWorld* world = CurrentPhysicsWorld();
    // All bits set matches a fresh matrix, where every pair collides.
    mask.value = world ? world->Layers().CollisionMask(layer) : ~0u;
    return mask;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsSystem* system = PhysicsSystem::Get();
    if (!system) return;
    // Edits a copy and hands the whole matrix back, so the world learns of the change through
    // SetLayers.
    LayerMatrix layers = system->world().Layers();
    layers.SetCollides(layer1, layer2, !ignore);
    system->world().SetLayers(layers);
}

}  // namespace kezo::platform
