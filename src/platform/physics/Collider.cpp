/*
 * Keeps one collider in the physics world in step with a component's fields and transform.
 * OnEnable finds the owning rigidbody, builds a ColliderDef and creates the world collider;
 * SyncToWorld later compares fresh values with applied_, the last state sent, and pushes only what
 * changed. Release destroys the world collider, while ForgetWorld merely drops the references to
 * it. Without a handle, syncing and reattaching do nothing.
 */
#include "platform/physics/Collider.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace kezo::platform {

KEZO_REGISTER(BoxCollider) {
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("center", &Collider::center);
    t.Field("size", &BoxCollider::size);
    t.Method("SetTrigger", &Collider::SetTrigger);
}

KEZO_REGISTER(CapsuleCollider) {
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("center", &Collider::center);
    t.Field("radius", &CapsuleCollider::radius);
    t.Field("height", &CapsuleCollider::height);
    t.Field("direction", &CapsuleCollider::direction);
    t.Method("SetTrigger", &Collider::SetTrigger);
}

KEZO_REGISTER(SphereCollider) {
    t.Field("isTrigger", &Collider::isTrigger);
    t.Field("center", &Collider::center);
    t.Field("radius", &SphereCollider::radius);
    t.Method("SetTrigger", &Collider::SetTrigger);
}

namespace {

// A child collider's pose relative to its body is recomputed from world transforms, which round
// differently as the body moves; smaller changes than this are not worth a shape rebuild.
constexpr float kPoseTolerance = 1.0e-5f;

bool Near(const Vec3& a, const Vec3& b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), Vec3(kPoseTolerance)));
}
// q and -q are the same rotation, so a dot product near -1 counts as equal too.
bool Near(const Quat& a, const Quat& b) {
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) <= kPoseTolerance;
}

// Position and rotation are left out because a change in them alone goes through the lighter
// SetColliderPose path.
bool ShapeDiffers(const ColliderDef& a, const ColliderDef& b) {
    return a.shape != b.shape || a.center != b.center || a.size != b.size || a.radius != b.radius ||
           a.height != b.height || a.direction != b.direction || a.scale != b.scale ||
           a.isTrigger != b.isTrigger || a.layer != b.layer;
}

}  // namespace

void BoxCollider::FillShape(ColliderDef& def) const {
    def.shape = ShapeType::Box;
    def.size = size;
}

void CapsuleCollider::FillShape(ColliderDef& def) const {
    def.shape = ShapeType::Capsule;
    def.radius = radius;
    def.height = height;
    def.direction = direction;
}

void SphereCollider::FillShape(ColliderDef& def) const {
    def.shape = ShapeType::Sphere;
    def.radius = radius;
}

// The handle, system and body are not copied, so the copy cannot destroy the original's world
// collider; it gets its own in OnEnable.
Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), center(other.center) {}

Collider::~Collider() {
    Release();
}

Rigidbody* Collider::attachedRigidbody() const {
    return handle_ ? body_.get() : nullptr;
}

Bounds Collider::bounds() const {
    if (!system_ || !handle_) return {};
    WorldBounds b = system_->world().GetBounds(handle_);
    return {b.center, b.extents};
}

// On a collider not yet enabled only the field changes, and OnEnable picks it up from there.
void Collider::SetTrigger(bool trigger) {
    isTrigger = trigger;
    SyncToWorld();
}

// Gives the pose in the frame the world collider lives in: world space without a body, identity on
// the body's own object, otherwise relative to the body. With an unrotated body at (10, 0, 0) and
// a child at (12, 1, 0), the position is (2, 1, 0).
void Collider::OwnerPose(Rigidbody* body, Vec3& position, Quat& rotation) const {
    Transform* t = transform();
    if (!body) {
        position = t->position();
        rotation = t->rotation();
        return;
    }
    if (body->gameObject() == gameObject()) {
        position = Vec3(0.0f);
        rotation = IdentityQuat();
        return;
    }
    Transform* bt = body->transform();
    Quat inverse = glm::inverse(bt->rotation());
    position = inverse * (t->position() - bt->position());
    rotation = inverse * t->rotation();
}

ColliderDef Collider::CurrentDef(Rigidbody* body) const {
    ColliderDef def;
    FillShape(def);
    def.center = center;
    def.isTrigger = isTrigger;
    def.layer = gameObject()->layer();
    def.scale = transform()->lossyScale();
    // The world receives a raw pointer to this component, so the world collider must not outlive
    // it; the destructor calls Release for that.
    def.userData = const_cast<Collider*>(this);
    OwnerPose(body, def.position, def.rotation);
    return def;
}

// The nearest rigidbody at or above `from` that has (or can now get) a body.
static Rigidbody* FindBody(Transform* from) {
    for (Transform* t = from; t; t = t->parent()) {
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>()) {
            // A rigidbody that cannot get a body is passed over and the search goes on with its
            // ancestors.
            if (rb->EnsureBody()) return rb;
        }
    }
    return nullptr;
}

void Collider::OnEnable() {
    if (handle_) return;
    system_ = PhysicsSystem::Get();
    if (!system_) return;
    Rigidbody* body = FindBody(transform());
    ColliderDef def = CurrentDef(body);
    body_ = body;
    handle_ = system_->world().CreateCollider(def, body ? body->handle() : BodyHandle{});
    applied_ = def;
    // Remembering the version keeps the next sync from treating the pose just sent as a move.
    poseVersion_ = transform()->version();
    system_->Track(this);
}

void Collider::OnDisable() {
    Release();
}

// May run twice, as from OnDisable and then the destructor: the first run clears system_, and the
// second returns at once. The clearing comes last because the calls before it need system_ and
// handle_.
void Collider::Release() {
    if (!system_) return;
    if (handle_) system_->world().DestroyCollider(handle_);
    system_->Untrack(this);
    handle_ = {};
    body_ = nullptr;
    system_ = nullptr;
}

// Makes no call into the world or the system, so trackSlot is reset by hand; a later Release finds
// no system_ and does nothing.
void Collider::ForgetWorld() {
    handle_ = {};
    body_ = nullptr;
    system_ = nullptr;
    trackSlot = -1;
}

// Keeps the same world collider and moves it to the body found now. The pose must be recomputed
// with it, since it is relative to the owner.
void Collider::Reattach() {
    if (!system_ || !handle_) return;
    Rigidbody* body = FindBody(transform());
    Vec3 position;
    Quat rotation;
    OwnerPose(body, position, rotation);
    body_ = body;
    system_->world().AttachCollider(handle_, body ? body->handle() : BodyHandle{}, position, rotation);
    applied_.position = position;
    applied_.rotation = rotation;
    poseVersion_ = transform()->version();
}

void Collider::SyncToWorld() {
    if (!system_ || !handle_) return;
    Rigidbody* body = body_.get();
    // A null body alone is no reason to reattach, because a collider without a rigidbody has none
    // either.
    if (body_.wasAssigned() && (!body || !body->handle())) {
        Reattach();  // its rigidbody went away without telling
        body = body_.get();
    }
    Transform* t = transform();
    // Starting from the last state sent keeps its scale and pose unless the transform's version
    // has changed.
    ColliderDef def = applied_;
    FillShape(def);
    def.center = center;
    def.isTrigger = isTrigger;
    def.layer = gameObject()->layer();
    uint32_t version = t->version();
    bool moved = version != poseVersion_;
    poseVersion_ = version;
    if (moved) {
        def.scale = t->lossyScale();
        OwnerPose(body, def.position, def.rotation);
    }
    PhysicsWorld& world = system_->world();
    if (ShapeDiffers(def, applied_)) {
        // The definition carries any new pose as well, so no separate pose update follows.
        world.SetDef(handle_, def);
        applied_ = def;
        return;
    }
    if (!moved) return;
    bool same = body ? Near(def.position, applied_.position) && Near(def.rotation, applied_.rotation)
                     : def.position == applied_.position && def.rotation == applied_.rotation;
    // applied_ keeps the last pose sent, so small drifts add up instead of being lost: with steps
    // of 0.000004 on one axis, 0.000004 and 0.000008 are skipped and 0.000012 is sent.
    if (same) return;
    world.SetColliderPose(handle_, def.position, def.rotation);
    applied_.position = def.position;
    applied_.rotation = def.rotation;
}

}  // namespace kezo::platform
