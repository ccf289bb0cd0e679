/*
 * Keeps a component and its body in the physics world in step. EnsureBody builds the body from the
 * public fields and the transform, and Release or the destructor takes it away. SyncToWorld
 * carries field and transform changes to the body, and WriteBack carries the body's pose to the
 * transform after a step. The applied copies and poseVersion_ record what both sides last agreed
 * on, so only differences travel and a written-back pose is not mistaken for a move by game code.
 * Setters sync first, then act on the body.
 */
#include "platform/physics/Rigidbody.h"

#include <string>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"

namespace kezo::platform {

namespace {

const std::pair<std::string_view, uint32_t> kConstraintNames[] = {
    {"None", kConstraintsNone},
    {"FreezePositionX", kFreezePositionX},
    {"FreezePositionY", kFreezePositionY},
    {"FreezePositionZ", kFreezePositionZ},
    {"FreezeRotationX", kFreezeRotationX},
    {"FreezeRotationY", kFreezeRotationY},
    {"FreezeRotationZ", kFreezeRotationZ},
    {"FreezePosition", kFreezePosition},
    {"FreezeRotation", kFreezeRotation},
    {"FreezeAll", kFreezeAll},
};

// Adds the bits of one name to those already in `bits`, so a list builds up its mask call by call
// and a repeated name changes nothing. An unknown name leaves `bits` as it was and fails with the
// accepted names listed.
bool ReadConstraintName(uint32_t& bits, JsonRef v, LoadContext& ctx) {
    std::string name = v.asString();
    for (const auto& [known, value] : kConstraintNames) {
        if (known == name) {
            bits |= value;
            return true;
        }
    }
    std::string list;
    for (const auto& [known, value] : kConstraintNames)
        list += (list.empty() ? "" : ", ") + std::string(known);
    return ctx.Fail("unknown constraint '" + name + "' (one of: " + list + ")");
}

}  // namespace

// Collects into a local and assigns `out` only at the end, so a failed read leaves the old
// constraints in place. An empty list reads as no bits.
bool FieldTraits<BodyConstraints>::Read(BodyConstraints& out, JsonRef v, LoadContext& ctx) {
    uint32_t bits = 0;
    if (v.isInteger()) {
        int64_t n = v.asInt();
        // The mask is widened before it is inverted, so high bits count too: 4294967296 is refused
        // here, where the cast to 32 bits below would turn it into 0.
        if (n < 0 || (n & ~static_cast<int64_t>(kFreezeAll)) != 0) {
            return ctx.Fail("constraint bits " + std::to_string(n) + " are outside " +
                            std::to_string(kFreezeAll));
        }
        bits = static_cast<uint32_t>(n);
    } else if (v.isString()) {
        if (!ReadConstraintName(bits, v, ctx)) return false;
    } else if (v.isArray()) {
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].isString()) return ctx.Fail("expected a list of constraint names");
            if (!ReadConstraintName(bits, v[i], ctx)) return false;
        }
    } else {
        return ctx.Fail(std::string("expected constraint names or a number, found ") + v.typeName());
    }
    out = static_cast<BodyConstraints>(bits);
    return true;
}

KEZO_REGISTER(Rigidbody) {
    t.Field("mass", &Rigidbody::mass);
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("useGravity", &Rigidbody::useGravity);
    t.Field("constraints", &Rigidbody::constraints);
    t.Method("WakeUp", &Rigidbody::WakeUp);
}

// Copies the settings only. The handle, system and sync state keep their defaults, so the copy has
// no body until its own EnsureBody runs.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass(other.mass),
      isKinematic(other.isKinematic),
      useGravity(other.useGravity),
      constraints(other.constraints) {}

Rigidbody::~Rigidbody() {
    // Its object is being torn down: other components may be gone already, so no re-attaching.
    if (system_ && handle_) system_->world().DestroyBody(handle_);
    if (system_) system_->Untrack(this);
}

bool Rigidbody::EnsureBody() {
    if (handle_) return true;
    // Release reattaches colliders, and colliders ask for a body through this method; disabling_
    // stops them from bringing the body back halfway through OnDisable.
    if (disabling_ || !isActiveAndEnabled() || gameObject()->destroyRequested()) return false;
    system_ = PhysicsSystem::Get();
    if (!system_) return false;
    Transform* t = transform();
    BodyDef def;
    def.type = isKinematic ? BodyType::Kinematic : BodyType::Dynamic;
    def.position = t->position();
    def.rotation = t->rotation();
    def.mass = mass;
    def.useGravity = useGravity;
    def.constraints = constraints;
    def.userData = this;
    PhysicsWorld& world = system_->world();
    handle_ = world.CreateBody(def);
    appliedMass_ = mass;
    appliedKinematic_ = isKinematic;
    appliedGravity_ = useGravity;
    appliedConstraints_ = constraints;
    poseVersion_ = t->version();
    // Read back from the world, not taken from the transform, because WriteBack compares it
    // exactly with what the world returns later.
    bodyRotation_ = world.GetRotation(handle_);
    moved_ = false;
    system_->Track(this);
    // Colliders below that are already in the world (enabled before this body) ride on it now.
    for (Collider* c : gameObject()->GetComponentsInChildren<Collider>()) {
        if (c->handle()) c->Reattach();
    }
    return true;
}

void Rigidbody::OnEnable() {
    EnsureBody();
}

void Rigidbody::OnDisable() {
    disabling_ = true;
    Release();
    disabling_ = false;
}

// The handle and system are cleared before the colliders are reattached, so they no longer find
// this body. A second call, or the destructor afterwards, finds no system and does nothing.
void Rigidbody::Release() {
    if (!system_) return;
    if (handle_) system_->world().DestroyBody(handle_);
    handle_ = {};
    system_->Untrack(this);
    system_ = nullptr;
    // The world left the colliders static where they were; give them to a body above, if any.
    if (gameObject()) {
        for (Collider* c : gameObject()->GetComponentsInChildren<Collider>(true)) {
            if (c->handle()) c->Reattach();
        }
    }
}

// Drops the links without calling the world or the system, unlike Release. EnsureBody can make a
// new body afterwards.
void Rigidbody::ForgetWorld() {
    handle_ = {};
    system_ = nullptr;
    trackSlot = -1;
}

void Rigidbody::SyncFields() {
    if (!system_ || !handle_) return;
    PhysicsWorld& world = system_->world();
    if (isKinematic != appliedKinematic_) {
        world.SetType(handle_, isKinematic ? BodyType::Kinematic : BodyType::Dynamic);
        appliedKinematic_ = isKinematic;
    }
    // Compared with the field's last value, not the world's: a mass of 0 is sent once, although
    // the world takes it as 1e-4.
    if (mass != appliedMass_) {
        world.SetMass(handle_, mass);
        appliedMass_ = mass;
    }
    if (useGravity != appliedGravity_) {
        world.SetUseGravity(handle_, useGravity);
        appliedGravity_ = useGravity;
    }
    if (constraints != appliedConstraints_) {
        world.SetConstraints(handle_, constraints);
        appliedConstraints_ = constraints;
    }
}

void Rigidbody::SyncToWorld() {
    if (!system_ || !handle_) return;
    SyncFields();
    Transform* t = transform();
    // An unchanged version also protects a body that is ahead of its transform, as after
    // SetPosition: pushing the old transform here would undo the teleport.
    if (t->version() == poseVersion_) return;
    PhysicsWorld& world = system_->world();
    world.SetPose(handle_, t->position(), t->rotation());
    bodyRotation_ = world.GetRotation(handle_);
    poseVersion_ = t->version();
}

void Rigidbody::WriteBack() {
    if (!system_ || !handle_) return;
    PhysicsWorld& world = system_->world();
    // Sleeping and kinematic bodies are skipped unless a setter here moved them, which moved_
    // remembers for one write-back.
    bool write = moved_ || (world.GetType(handle_) == BodyType::Dynamic && !world.IsSleeping(handle_));
    moved_ = false;
    if (!write) return;
    Vec3 p = world.GetPosition(handle_);
    Quat q = world.GetRotation(handle_);
    Transform* t = transform();
    // Rotations are only written when the body turned, so a frozen unit keeps the exact
    // orientation game code gave its transform.
    if (q != bodyRotation_) {
        t->SetPositionAndRotation(p, q);
        bodyRotation_ = q;
    } else if (t->position() != p) {
        t->SetPosition(p);
    }
    // Taken after the write, so SyncToWorld does not send this same pose back as a teleport.
    poseVersion_ = t->version();
}

Vec3 Rigidbody::velocity() const {
    return system_ && handle_ ? system_->world().GetVelocity(handle_) : Vec3(0.0f);
}

void Rigidbody::SetVelocity(const Vec3& v) {
    // Without this, clearing isKinematic and setting a velocity right after would reach a body
    // that is still kinematic, and the world would ignore the velocity.
    SyncFields();
    if (system_ && handle_) system_->world().SetVelocity(handle_, v);
}

Vec3 Rigidbody::angularVelocity() const {
    return system_ && handle_ ? system_->world().GetAngularVelocity(handle_) : Vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(const Vec3& v) {
    SyncFields();
    if (system_ && handle_) system_->world().SetAngularVelocity(handle_, v);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    SyncFields();
    if (system_ && handle_) system_->world().AddForce(handle_, force, mode);
}

// Reads the body first, so a teleport shows here before the transform has it. Without a body the
// transform answers.
Vec3 Rigidbody::position() const {
    if (system_ && handle_) return system_->world().GetPosition(handle_);
    return transform() ? transform()->position() : Vec3(0.0f);
}

void Rigidbody::SetPosition(const Vec3& p) {
    // A pending transform write must go in first; left for the next sync, it would overwrite this
    // teleport. Without a body the call has no effect.
    SyncToWorld();
    if (!system_ || !handle_) return;
    system_->world().SetPosition(handle_, p);
    moved_ = true;
}

Quat Rigidbody::rotation() const {
    if (system_ && handle_) return system_->world().GetRotation(handle_);
    return transform() ? transform()->rotation() : IdentityQuat();
}

void Rigidbody::SetRotation(const Quat& q) {
    SyncToWorld();
    if (!system_ || !handle_) return;
    PhysicsWorld& world = system_->world();
    // bodyRotation_ keeps its old value on purpose of the comparison in WriteBack, which then sees
    // a turn and writes the rotation to the transform.
    world.SetPose(handle_, world.GetPosition(handle_), q);
    moved_ = true;
}

void Rigidbody::MovePosition(const Vec3& p) {
    SyncToWorld();
    if (!system_ || !handle_) return;
    // The world carries this out in its next step, so moved_ is what gets a kinematic body's new
    // pose written back.
    system_->world().MovePosition(handle_, p);
    moved_ = true;
}

void Rigidbody::MoveRotation(const Quat& q) {
    SyncToWorld();
    if (!system_ || !handle_) return;
    system_->world().MoveRotation(handle_, q);
    moved_ = true;
}

bool Rigidbody::IsSleeping() const {
    return system_ && handle_ && system_->world().IsSleeping(handle_);
}

void Rigidbody::WakeUp() {
    if (system_ && handle_) system_->world().WakeUp(handle_);
}

}  // namespace kezo::platform
