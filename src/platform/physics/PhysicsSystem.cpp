/*
 * Runs an engine's physics world: a fixed step pushes component changes in, advances the world,
 * writes body results back and then delivers trigger events. Bodies and colliders sit in tracked
 * lists and remember their own slot; untracking blanks a slot, and the gaps are closed at the
 * start of the next sync. gCurrent points to the latest system constructed, and Find returns it
 * only if it belongs to the current engine. A system made on demand by Get is usable at once, but
 * joins the engine later through a posted task or an earlier Install.
 */
#include "platform/physics/PhysicsSystem.h"

#include <filesystem>
#include <memory>

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace kezo::platform {

namespace {

PhysicsSystem* gCurrent = nullptr;

// A system made on first use waits here until the engine's next frame adds it, because systems
// cannot be added while the engine is iterating them.
struct PendingInstall {
    std::unique_ptr<PhysicsSystem> system;
};
// Weak, because the posted task owns the pending system; once that task is gone, this expires by
// itself.
std::weak_ptr<PendingInstall> gPending;

std::string LayersFile(const Engine& engine) {
    return engine.assetsDir() + "/physics/layers.json";
}

struct TriggerCall {
    TriggerPhase phase;
    Ref<Collider> a, b;
};

void Deliver(TriggerPhase phase, GameObject* target, Collider& other) {
    // Works from a copy of the component list, since a callback may add or remove components while
    // the loop runs. Components added meanwhile do not hear this event, and destroyed ones are
    // skipped.
    std::vector<Ref<Component>> receivers;
    receivers.reserve(target->components().size());
    for (const auto& c : target->components())
        receivers.emplace_back(c.get());
    for (const Ref<Component>& ref : receivers) {
        Component* c = ref.get();
        if (!c) continue;
        switch (phase) {
            case TriggerPhase::Enter:
                c->OnTriggerEnter(other);
                break;
            case TriggerPhase::Stay:
                c->OnTriggerStay(other);
                break;
            case TriggerPhase::Exit:
                c->OnTriggerExit(other);
                break;
        }
    }
}

// Both the collider's object and, when different, the object of the rigidbody it rides on hear.
void DeliverTo(TriggerPhase phase, Collider& self, Collider& other) {
    Ref<Collider> otherRef(&other);
    GameObject* own = self.gameObject();
    // Looked up before the first delivery, because a receiver may destroy `self` or move it off
    // its body.
    Rigidbody* body = self.attachedRigidbody();
    GameObject* bodyObject = body ? body->gameObject() : nullptr;
    Deliver(phase, own, other);
    // The comparison with `own` prevents a second delivery when the collider sits on the
    // rigidbody's own object.
    if (bodyObject && bodyObject != own && otherRef) Deliver(phase, bodyObject, other);
}

}  // namespace

PhysicsSystem::PhysicsSystem(Engine* engine, const std::string& layersFile) : engine_(engine) {
    // Set on construction, so Find already returns a system that is still waiting to be added to
    // the engine.
    gCurrent = this;
    std::error_code ec;
    // A missing file is no error: the world keeps the layers it started with. Passing `ec` makes
    // the existence test report failure without throwing.
    if (layersFile.empty() || !std::filesystem::exists(layersFile, ec)) return;
    LayerMatrix layers = LayerMatrix::Defaults();
    if (!layers.LoadFile(layersFile)) return;
    for (int i = 0; i < kLayerCount; ++i) {
        // Only named layers are passed on, so a free one does not overwrite the name Layers holds
        // for it.
        if (!layers.LayerToName(i).empty()) Layers::SetName(i, layers.LayerToName(i));
    }
    world_.SetLayers(layers);
}

PhysicsSystem::~PhysicsSystem() {
    // Components can outlive the system, so each tracked one is told to drop its link. Blanked
    // slots are null until the next Compact.
    for (Rigidbody* b : bodies_)
        if (b) b->ForgetWorld();
    for (Collider* c : colliders_)
        if (c) c->ForgetWorld();
    // A newer system may have taken over gCurrent, and it must stay registered.
    if (gCurrent == this) gCurrent = nullptr;
}

PhysicsSystem* PhysicsSystem::Find() {
    Engine* engine = Engine::Current();
    return engine && gCurrent && gCurrent->engine_ == engine ? gCurrent : nullptr;
}

PhysicsSystem* PhysicsSystem::Install(Engine& engine) {
    if (auto* existing = engine.GetSystem<PhysicsSystem>()) return existing;
    // Components may already be tracked by the pending system, so it is adopted; building another
    // would split the objects between two worlds.
    if (auto pending = gPending.lock(); pending && pending->system && pending->system->engine_ == &engine) {
        return engine.AddSystem(std::move(pending->system));
    }
    return engine.AddSystem(std::make_unique<PhysicsSystem>(&engine, LayersFile(engine)));
}

PhysicsSystem* PhysicsSystem::Get() {
    if (PhysicsSystem* s = Find()) return s;
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    auto pending = std::make_shared<PendingInstall>();
    pending->system = std::make_unique<PhysicsSystem>(engine, LayersFile(*engine));
    // Taken before ownership moves on; moving the unique_ptr does not change the object's address.
    PhysicsSystem* system = pending->system.get();
    gPending = pending;
    engine->Post([pending, engine] {
        // Empty when Install took the system first, and then there is nothing left to add.
        if (pending->system) engine->AddSystem(std::move(pending->system));
    });
    return system;
}

void PhysicsSystem::Track(Rigidbody* body) {
    body->trackSlot = static_cast<int>(bodies_.size());
    bodies_.push_back(body);
}

void PhysicsSystem::Untrack(Rigidbody* body) {
    if (body->trackSlot >= 0 && static_cast<size_t>(body->trackSlot) < bodies_.size() &&
        bodies_[body->trackSlot] == body) {
        // Blanks the slot instead of erasing it, so other slots stay correct and a loop over the
        // list skips nothing.
        bodies_[body->trackSlot] = nullptr;
        holes_ = true;
    }
    body->trackSlot = -1;
}

void PhysicsSystem::Track(Collider* collider) {
    collider->trackSlot = static_cast<int>(colliders_.size());
    colliders_.push_back(collider);
}

void PhysicsSystem::Untrack(Collider* collider) {
    if (collider->trackSlot >= 0 && static_cast<size_t>(collider->trackSlot) < colliders_.size() &&
        colliders_[collider->trackSlot] == collider) {
        colliders_[collider->trackSlot] = nullptr;
        holes_ = true;
    }
    collider->trackSlot = -1;
}

void PhysicsSystem::Compact() {
    if (!holes_) return;
    holes_ = false;
    std::erase(bodies_, nullptr);
    std::erase(colliders_, nullptr);
    // Erasing keeps the order but shifts entries: [A, null, C] becomes [A, C], and C's slot goes
    // from 2 to 1.
    for (size_t i = 0; i < bodies_.size(); ++i)
        bodies_[i]->trackSlot = static_cast<int>(i);
    for (size_t i = 0; i < colliders_.size(); ++i)
        colliders_[i]->trackSlot = static_cast<int>(i);
}

void PhysicsSystem::SyncTransforms() {
    Compact();
    // Indexing with a fresh size each time tolerates entries added during the loop, which could
    // invalidate iterators. Bodies go before colliders, so a collider syncs after the body it
    // rides on.
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]) bodies_[i]->SyncToWorld();
    for (size_t i = 0; i < colliders_.size(); ++i)
        if (colliders_[i]) colliders_[i]->SyncToWorld();
}

void PhysicsSystem::FixedStep(float dt) {
    SyncTransforms();
    world_.Step(dt);
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]) bodies_[i]->WriteBack();
    // Comes last, so receivers run after every body has taken over this step's result.
    DeliverTriggers();
}

void PhysicsSystem::DeliverTriggers() {
    std::span<const TriggerEvent> events = world_.TriggerEvents();
    if (events.empty()) return;
    // Receivers may disable or destroy colliders; work from handles that notice.
    std::vector<TriggerCall> calls;
    calls.reserve(events.size());
    for (const TriggerEvent& e : events) {
        auto* a = static_cast<Collider*>(world_.GetUserData(e.a));
        auto* b = static_cast<Collider*>(world_.GetUserData(e.b));
        // Events are copied out before any callback runs, since a callback may change the world
        // that the span points into.
        if (a && b) calls.push_back({e.phase, Ref<Collider>(a), Ref<Collider>(b)});
    }
    for (const TriggerCall& call : calls) {
        Collider* a = call.a.get();
        Collider* b = call.b.get();
        if (!a || !b) continue;
        DeliverTo(call.phase, *a, *b);
        // Fetched again because the first delivery may have destroyed either collider. If a
        // receiver on a's side destroys b, the b side is not called.
        a = call.a.get();
        b = call.b.get();
        if (a && b) DeliverTo(call.phase, *b, *a);
    }
}

}  // namespace kezo::platform
