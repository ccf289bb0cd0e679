/*
 * Owns the game objects and drives their components: waking, enabling, per-frame calls, coroutine
 * sequences, calls by name and destruction. Enabling a component puts it in the call lists and the
 * start queue; disabling takes it out and ends its sequences. Hooks may re-enter this class at
 * many points, so removals mostly leave a null or a mark that is cleaned up after the walk, and
 * Ref handles are rechecked after hooks. Destroy requests only mark and queue; ProcessDestroyQueue
 * does the real work.
 */
#include "platform/core/World.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace kezo::platform {

namespace {
World* gWorld = nullptr;

// These values index lists_, listSlot and kListFlag alike, so the flags below must stay in this
// order.
constexpr int kUpdate = 0;
constexpr int kFixed = 1;
constexpr int kLate = 2;
constexpr uint8_t kListFlag[3] = {kHasUpdate, kHasFixedUpdate, kHasLateUpdate};

// A parent always precedes its descendants, so walking the result backwards, as DestroyNow does,
// reaches children first.
void Preorder(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (Transform* child : g->transform()->children())
        Preorder(child->gameObject(), out);
}
}  // namespace

// Dereferences the pointer unchecked, so it may be called only while a World exists.
World& CurrentWorld() {
    return *gWorld;
}

World::World(Engine& engine) : engine_(engine) {
    gWorld = this;
}

World::~World() {
    // Runs before gWorld is cleared, so hooks fired during teardown can still reach CurrentWorld.
    DestroyEverything();
    // A World constructed later has already replaced the pointer, and must not lose it here.
    if (gWorld == this) gWorld = nullptr;
}

GameObject* World::NewObject(std::string name, ObjectHome home) {
    auto g = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    g->SetHome(home);
    g->serial_ = nextObjectSerial_++;
    auto transform = std::make_unique<Transform>();
    transform->AttachTo(g.get());
    // Marking the transform as awoken and started keeps the activation code from calling Awake or
    // Start on it.
    transform->internal().awoken = true;
    transform->internal().started = true;
    g->transform_ = transform.get();
    g->components_.push_back(std::move(transform));
    // The object's serial and the attachment must be set by now, because sorting the type lists
    // reads the owner's serial.
    IndexComponent(g->transform_);
    GameObject* raw = g.get();
    objects_.push_back(std::move(g));
    return raw;
}

size_t World::liveObjectCount() const {
    // Destroyed objects leave null slots until CompactObjects runs, so the vector's size could be
    // too high.
    size_t n = 0;
    for (const auto& g : objects_)
        n += g ? 1 : 0;
    return n;
}

// ---- Components by type ---------------------------------------------------------------------

bool World::IndexBefore(const Component* a, const Component* b) {
    // Sorts by object creation first and component creation second. A component with serial 50 on
    // object 3 comes before one with serial 12 on object 5.
    const uint64_t ga = a->gameObject()->serial(), gb = b->gameObject()->serial();
    return ga != gb ? ga < gb : a->internal().serial < b->internal().serial;
}

// Caches, per concrete type, one answer for each type list at the same index. With 2 answers
// stored and 4 lists known, only the two new isA tests run. This relies on isA giving the same
// answer for all components of one concrete type.
const std::vector<int8_t>& World::Membership(const Component* c) {
    std::vector<int8_t>& answers = membership_[&typeid(*c)];
    while (answers.size() < typeLists_.size())
        answers.push_back(typeLists_[answers.size()].isA(c) ? 1 : 0);
    return answers;
}

World::TypeList& World::ListOf(ComponentTypeKey key, bool (*isA)(const Component*)) {
    for (TypeList& list : typeLists_)
        if (list.key == key) return list;
    // A type asked for the first time: one walk of the world fills its list.
    typeLists_.push_back({key, isA, {}, 0});
    TypeList& list = typeLists_.back();
    // Objects are appended with rising serials, so this walk visits them in the order IndexBefore
    // expects.
    for (const auto& g : objects_) {
        if (!g) continue;
        // The new list is the last one and Membership fills up to it, so back() is the answer for
        // this very type.
        for (const auto& c : g->components())
            if (Membership(c.get()).back()) list.items.push_back(c.get());
    }
    return list;
}

// Returns the live list, not a snapshot. Creating or destroying a matching component while looping
// over it can insert an entry or turn one into null, so a caller that does so needs its own copy.
const std::vector<Component*>& World::ComponentsOfType(ComponentTypeKey key, bool (*isA)(const Component*)) {
    TypeList& list = ListOf(key, isA);
    if (list.holes > 0) {
        std::erase(list.items, nullptr);
        list.holes = 0;
    }
    return list.items;
}

void World::IndexComponent(Component* c) {
    c->internal().serial = nextComponentSerial_++;
    // Nothing has been asked for yet; ListOf will find this component when it walks the world.
    if (typeLists_.empty()) return;
    const std::vector<int8_t>& answers = Membership(c);
    for (size_t i = 0; i < typeLists_.size(); ++i) {
        if (!answers[i]) continue;
        std::vector<Component*>& items = typeLists_[i].items;
        // New objects come last; only a component added to an older object goes in between.
        if (items.empty() || (items.back() && IndexBefore(items.back(), c))) {
            items.push_back(c);
            continue;
        }
        // The binary search calls IndexBefore on entries and would dereference a null one, so
        // holes go first. With entries on objects 1, 2 and 7, a new component on object 2 lands
        // just before that of object 7.
        if (typeLists_[i].holes > 0) {
            std::erase(items, nullptr);
            typeLists_[i].holes = 0;
        }
        items.insert(std::upper_bound(items.begin(), items.end(), c, IndexBefore), c);
    }
}

// Needs a component that is still fully alive, since Membership looks up its dynamic type.
void World::UnindexComponent(Component* c) {
    if (typeLists_.empty()) return;
    const std::vector<int8_t>& answers = Membership(c);
    for (size_t i = 0; i < typeLists_.size(); ++i) {
        if (!answers[i]) continue;
        TypeList& list = typeLists_[i];
        // Usually the newest are destroyed (effects, enemies); look from the back.
        auto it = std::find(list.items.rbegin(), list.items.rend(), c);
        if (it == list.items.rend()) continue;
        *it = nullptr;
        // Entries are nulled, not erased, which keeps removal cheap; the count tells later readers
        // whether a cleanup pass is needed.
        ++list.holes;
    }
}

// ---- Activation ----------------------------------------------------------------------------

void World::OnComponentAdded(Component* c) {
    // Components added during suspension stay asleep until a later ActivateTree reaches them.
    if (activationSuspended()) return;
    GameObject* g = c->gameObject();
    if (!g || g->isTemplate() || !g->activeInHierarchy()) return;
    if (!c->internal().awoken) {
        // Set before the call, so a hook that leads back into activation cannot trigger a second
        // Awake.
        c->internal().awoken = true;
        c->Awake();
    }
    // Awake may have disabled the component, switched the object off or requested destruction, so
    // the state is read again.
    if (c->enabled() && g->activeInHierarchy() && !c->internal().destroyRequested) EnableComponent(c);
}

void World::ActivateTree(GameObject* root) {
    if (!root || root->isTemplate()) return;
    // A root without a parent is treated as if it had an active one.
    bool parentActive = true;
    if (Transform* p = root->transform()->parent()) parentActive = p->gameObject()->activeInHierarchy();
    RefreshTree(root, parentActive);
}

void World::OnActiveChanged(GameObject* root) {
    if (!activationSuspended()) ActivateTree(root);
}

void World::RefreshTree(GameObject* g, bool parentActive) {
    Ref<GameObject> keep(g);
    // An object marked for destruction counts as inactive, so its components get disabled and none
    // is woken.
    bool active = parentActive && g->activeSelf() && !g->destroyRequested();
    // Copy: a hook may add components or children.
    std::vector<Ref<Component>> comps;
    comps.reserve(g->components().size());
    for (const auto& c : g->components())
        comps.emplace_back(c.get());
    for (const Ref<Component>& ref : comps) {
        Component* c = ref.get();
        if (!c) continue;
        if (active) {
            // A hook of an earlier component may have switched the object off; the rest must then
            // not wake.
            if (!g->activeInHierarchy()) break;
            if (!c->internal().awoken) {
                c->internal().awoken = true;
                c->Awake();
            }
            // enabledNotified makes a repeated refresh harmless: components that already had
            // OnEnable are passed over.
            if (c->enabled() && !c->internal().enabledNotified && !c->internal().destroyRequested &&
                g->activeInHierarchy())
                EnableComponent(c);
        } else if (c->internal().enabledNotified) {
            DisableComponent(c);
        }
    }
    // The hooks above may have destroyed the object itself.
    if (!keep) return;
    std::vector<Ref<GameObject>> children;
    for (Transform* child : g->transform()->children())
        children.emplace_back(child->gameObject());
    // Read again after the hooks: if one of them switched this object off, its children are
    // refreshed as inactive.
    bool nowActive = g->activeInHierarchy();
    for (const Ref<GameObject>& child : children)
        if (child) RefreshTree(child.get(), nowActive && active);
}

void World::OnComponentEnabledChanged(Component* c) {
    if (activationSuspended()) return;
    GameObject* g = c->gameObject();
    if (!g || g->isTemplate()) return;
    if (c->enabled() && g->activeInHierarchy()) {
        if (!c->internal().awoken) {
            c->internal().awoken = true;
            c->Awake();
        }
        // Awake can disable the component or re-enter this method, so both conditions are tested
        // after it.
        if (!c->internal().enabledNotified && c->enabled()) EnableComponent(c);
    } else if (!c->enabled() && c->internal().enabledNotified) {
        DisableComponent(c);
    }
}

void World::EnableComponent(Component* c) {
    auto& in = c->internal();
    // The flag and the lists are updated before OnEnable, so a hook that disables its own
    // component finds a complete state to undo.
    in.enabledNotified = true;
    AddToLists(c);
    // Start runs once per component. One disabled before its Start loses its queue entry and, as
    // started is still false, gets a new one when enabled again.
    if (!in.started && in.startSlot < 0) {
        in.startSlot = static_cast<int>(startQueue_.size());
        startQueue_.push_back(c);
    }
    c->OnEnable();
}

void World::DisableComponent(Component* c) {
    auto& in = c->internal();
    if (!in.enabledNotified) return;
    // Cleared before the hook, so a nested call returns early and StartSequence refuses new
    // sequences from OnDisable.
    in.enabledNotified = false;
    RemoveFromLists(c);
    c->OnDisable();
    StopAllSequences(c);
}

void World::AddToLists(Component* c) {
    uint8_t flags = c->typeInfo().callbacks;
    for (int i = 0; i < 3; ++i) {
        // A slot of -1 means the component is not in that list. Only callbacks flagged in the type
        // info get an entry, and a slot already taken prevents a second one.
        if (!(flags & kListFlag[i]) || c->internal().listSlot[i] >= 0) continue;
        c->internal().listSlot[i] = static_cast<int>(lists_[i].items.size());
        lists_[i].items.push_back(c);
    }
}

void World::RemoveFromLists(Component* c) {
    for (int i = 0; i < 3; ++i) {
        int slot = c->internal().listSlot[i];
        if (slot < 0) continue;
        // Erasing would shift the entries behind it, upsetting a RunList in progress and the slots
        // stored in other components.
        lists_[i].items[slot] = nullptr;
        lists_[i].dirty = true;
        c->internal().listSlot[i] = -1;
    }
    if (c->internal().startSlot >= 0) {
        startQueue_[c->internal().startSlot] = nullptr;
        c->internal().startSlot = -1;
    }
}

// Must not run while the list is being walked, since it moves entries. A, null, B becomes A, B,
// and B's stored slot changes from 2 to 1. The write position never passes the read position, so
// this works in place.
void World::CompactList(int which) {
    CallList& list = lists_[which];
    if (!list.dirty) return;
    size_t out = 0;
    for (size_t i = 0; i < list.items.size(); ++i) {
        Component* c = list.items[i];
        if (!c) continue;
        c->internal().listSlot[which] = static_cast<int>(out);
        list.items[out++] = c;
    }
    list.items.resize(out);
    list.dirty = false;
}

// ---- Frame phases --------------------------------------------------------------------------

void World::RunPendingStarts() {
    // New components queued by a Start are started in the same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        // The entry is released before Start, so a Start that disables its component does not
        // touch the queue.
        startQueue_[i] = nullptr;
        c->internal().startSlot = -1;
        if (c->internal().started || !c->internal().enabledNotified) continue;
        c->internal().started = true;
        c->Start();
    }
    // Every entry is null by now, so no component keeps a slot into the emptied queue.
    startQueue_.clear();
}

namespace {
template <class F>
void RunList(std::vector<Component*>& items, F call) {
    // Components added during the pass lie beyond this count and wait for the next one. Access by
    // index survives a reallocation of the vector.
    size_t count = items.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = items[i];
        // Null entries were disabled earlier; a component enabled after the last RunPendingStarts
        // is skipped until its Start has run.
        if (c && c->internal().started) call(c);
    }
}
}  // namespace

void World::RunFixedUpdate() {
    RunList(lists_[kFixed].items, [](Component* c) { c->FixedUpdate(); });
    CompactList(kFixed);
}

void World::RunUpdate() {
    RunList(lists_[kUpdate].items, [](Component* c) { c->Update(); });
    CompactList(kUpdate);
}

void World::RunLateUpdate() {
    RunList(lists_[kLate].items, [](Component* c) { c->LateUpdate(); });
    CompactList(kLate);
}

// ---- Sequences -----------------------------------------------------------------------------

SequenceId World::StartSequence(Component* owner, Sequence sequence) {
    if (!sequence.valid()) return {};
    if (!owner || !owner->internal().enabledNotified) {
        // Like an engine refusing to start a routine on an inactive behaviour.
        Log::Warning("Sequence couldn't be started because the component '" +
                     (owner ? owner->typeInfo().name : std::string("null")) + "' is not active.");
        return {};
    }
    auto state = std::make_unique<SequenceState>();
    state->id = nextSequenceId_++;
    state->owner = owner;
    // Ownership of the coroutine frame passes to the state here; FinishOrReap destroys it.
    state->root = sequence.release();
    // WaitAwaiter finds the state through this pointer when the sequence suspends.
    state->root.promise().root = state.get();
    state->current = state->root;
    // Stays valid when the sequence starts others and the vector grows, because the vector holds
    // the state by pointer.
    SequenceState* raw = state.get();
    sequences_.push_back(std::move(state));
    raw->wait = WaitKind::None;
    // The body runs at once, up to its first wait, before StartSequence returns.
    ResumeState(raw);
    // Copied before the cleanup, which frees the state if the sequence has already ended.
    SequenceId id{raw->id};
    FinishOrReap();
    return id;
}

void World::ResumeState(SequenceState* s) {
    if (s->finished) return;
    // Cleared before resuming, as the sequence records its next wait while it runs.
    s->wait = WaitKind::None;
    s->running = true;
    s->current.resume();
    s->running = false;
    // Completion is judged on the root, not on current, which may be a different coroutine handle.
    if (s->root.done() || s->stopRequested) {
        s->finished = true;
    }
}

void World::StopSequence(Component* owner, SequenceId id) {
    for (auto& s : sequences_) {
        if (s->owner != owner || s->id != id.value || s->finished) continue;
        // An executing frame cannot be destroyed, so only a request is left; ResumeState turns it
        // into finished once control comes back.
        if (s->running) {
            s->stopRequested = true;
        } else {
            s->finished = true;
        }
    }
    FinishOrReap();
}

void World::StopAllSequences(Component* owner) {
    bool any = false;
    for (auto& s : sequences_) {
        if (s->owner != owner || s->finished) continue;
        any = true;
        if (s->running) {
            s->stopRequested = true;
        } else {
            s->finished = true;
        }
    }
    if (any) FinishOrReap();
}

int World::RunningSequenceCount(const Component* owner) const {
    int n = 0;
    for (const auto& s : sequences_)
        n += (s->owner == owner && !s->finished) ? 1 : 0;
    return n;
}

// If sequence A starts B and B ends at once, the call made for B returns here because A is still
// running. The call after A's own resume then frees B.
void World::FinishOrReap() {
    // Frames are destroyed only when no sequence is executing, so a sequence may stop itself.
    for (const auto& s : sequences_)
        if (s->running) return;
    bool any = false;
    for (auto& s : sequences_) {
        if (!s->finished) continue;
        any = true;
        if (s->root) {
            Sequence::Handle h = s->root;
            // An empty root marks the frame as destroyed, and the erase below requires it.
            s->root = {};
            h.destroy();
        }
    }
    if (any)
        std::erase_if(sequences_,
                      [](const std::unique_ptr<SequenceState>& s) { return s->finished && !s->root; });
}

void World::ResumeSequences(WaitKind kind) {
    const Clock& clock = engine_.clock();
    // Sequences started during this pass come after this count and are not resumed by it.
    size_t count = sequences_.size();
    for (size_t i = 0; i < count && i < sequences_.size(); ++i) {
        SequenceState* s = sequences_[i].get();
        if (s->finished) continue;
        bool due = false;
        if (kind == WaitKind::NextFrame) {
            // The frame phase serves every wait measured in frames or seconds.
            if (clock.frameCount <= s->waitFrame) continue;
            switch (s->wait) {
                case WaitKind::NextFrame:
                    due = true;
                    break;
                case WaitKind::Seconds:
                    due = clock.time >= s->until;
                    break;
                case WaitKind::SecondsUnscaled:
                    due = clock.unscaledTime >= s->until;
                    break;
                case WaitKind::SecondsRealtime:
                    due = clock.realtime >= s->until;
                    break;
                case WaitKind::Until:
                    due = s->predicate && s->predicate();
                    break;
                default:
                    break;
            }
        } else {
            // Other kinds are matched by kind alone, without a frame check, so such a wait can end
            // in the frame it began.
            due = s->wait == kind;
        }
        if (due) ResumeState(s);
    }
    FinishOrReap();
}

namespace detail {
void WaitAwaiter::await_suspend(std::coroutine_handle<Sequence::promise_type> h) noexcept {
    SequenceState* root = h.promise().root;
    // Records the coroutine that actually suspended, so the next resume continues there and not at
    // the root.
    root->current = h;
    root->wait = kind;
    const Clock& clock = Time::clock();
    root->waitFrame = clock.frameCount;
    switch (kind) {
        case WaitKind::NextFrame:
            root->until = static_cast<double>(clock.frameCount);
            break;
        case WaitKind::Seconds:
            // Stored as an absolute time: waiting 0.5 at time 2.0 gives 2.5, which ResumeSequences
            // compares with the same clock value.
            root->until = clock.time + seconds;
            break;
        case WaitKind::SecondsUnscaled:
            root->until = clock.unscaledTime + seconds;
            break;
        case WaitKind::SecondsRealtime:
            root->until = clock.realtime + seconds;
            break;
        case WaitKind::Until:
            root->predicate = std::move(predicate);
            break;
        default:
            root->until = 0;
            break;
    }
}
}  // namespace detail

// ---- Scheduled calls -----------------------------------------------------------------------

void World::Schedule(Component* owner, std::string method, double due, float repeat) {
    // due is an absolute time on the engine clock; a repeat of zero or less means a single call.
    scheduled_.push_back({Ref<Component>(owner), std::move(method), due, repeat});
}

void World::CancelScheduled(Component* owner, std::string_view method) {
    // Entries are only marked, because a scheduled method may cancel while RunScheduledCalls is
    // walking them. An empty name matches all calls of the owner.
    for (auto& s : scheduled_)
        if (s.owner.get() == owner && (method.empty() || s.method == method)) s.cancelled = true;
}

bool World::IsScheduled(const Component* owner, std::string_view method) const {
    for (const auto& s : scheduled_)
        if (!s.cancelled && s.owner.get() == owner && (method.empty() || s.method == method)) return true;
    return false;
}

void World::RunScheduledCalls() {
    double now = engine_.clock().time;
    // Calls scheduled by the methods run below wait for the next pass, even if already due.
    size_t count = scheduled_.size();
    for (size_t i = 0; i < count; ++i) {
        if (scheduled_[i].cancelled || scheduled_[i].due > now) continue;
        Component* c = scheduled_[i].owner.get();
        std::string method = scheduled_[i].method;
        if (scheduled_[i].repeat > 0) {
            // Adding to due instead of now keeps the rhythm. With due 1.0, repeat 0.5 and now 1.7,
            // due becomes 1.5 and the next pass calls again; a late entry catches up one call per
            // pass.
            scheduled_[i].due += scheduled_[i].repeat;
        } else {
            // Set before the call, so IsScheduled no longer counts this entry while its method
            // runs.
            scheduled_[i].cancelled = true;
        }
        if (!c) continue;
        const MethodInfo* m = c->typeInfo().FindMethod(method);
        if (!m) {
            Log::Error("Trying to Invoke method: " + c->typeInfo().name + "." + method +
                       " couldn't be called.");
            continue;
        }
        m->invoke(c, Arg{});
    }
    std::erase_if(scheduled_, [](const Scheduled& s) { return s.cancelled || !s.owner; });
}

// ---- Destruction ---------------------------------------------------------------------------

void World::RequestDestroy(GameObject* g, float delay) {
    if (!g) return;
    if (delay > 0) {
        // The object is not marked yet and stays in normal use until the delay is over.
        delayedDestroys_.push_back({Ref<Object>(g), true, engine_.clock().time + delay});
        return;
    }
    if (g->destroyRequested()) return;
    std::vector<GameObject*> tree;
    // The whole tree is marked at once, but only the root is queued, since DestroyNow collects the
    // descendants again.
    Preorder(g, tree);
    for (GameObject* o : tree)
        o->MarkDestroyRequested();
    destroyQueue_.emplace_back(g);
}

void World::RequestDestroy(Component* c, float delay) {
    if (!c) return;
    if (delay > 0) {
        delayedDestroys_.push_back({Ref<Object>(c), false, engine_.clock().time + delay});
        return;
    }
    if (c->internal().destroyRequested) return;
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("Destroying the transform component is not permitted. Destroy the game object instead.");
        return;
    }
    c->internal().destroyRequested = true;
    componentDestroyQueue_.emplace_back(c);
}

void World::KeepAcrossLoads(GameObject* g) {
    if (!g) return;
    // Scene cleanup picks objects by their root, so keeping a child means keeping the whole tree.
    GameObject* root = g->transform()->root()->gameObject();
    std::vector<GameObject*> tree;
    Preorder(root, tree);
    for (GameObject* o : tree)
        if (o->home() == ObjectHome::Scene) o->SetHome(ObjectHome::Kept);
}

void World::ProcessDestroyQueue() {
    double now = engine_.clock().time;
    for (auto& d : delayedDestroys_) {
        if (d.due > now) continue;
        Object* target = d.target.get();
        // A negative due marks the entry as handled for the erase below.
        d.due = -1;
        if (!target) continue;
        if (d.isObject)
            RequestDestroy(static_cast<GameObject*>(target), 0);
        else
            RequestDestroy(static_cast<Component*>(target), 0);
    }
    std::erase_if(delayedDestroys_, [](const PendingDestroy& d) { return d.due < 0; });

    // OnDestroy hooks may destroy more; loop until nothing is queued.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Ref<Component>> comps;
        // Swapping leaves an empty queue for requests made by hooks while this batch is walked.
        comps.swap(componentDestroyQueue_);
        for (auto& ref : comps)
            if (Component* c = ref.get()) DestroyComponentNow(c);
        std::vector<Ref<GameObject>> objs;
        objs.swap(destroyQueue_);
        for (auto& ref : objs)
            if (GameObject* g = ref.get()) DestroyNow(g);
    }
    CompactObjects();
}

void World::DestroyComponentNow(Component* c) {
    Ref<Component> ref(c);
    DisableComponent(c);
    // OnDisable may already have led to this component being removed.
    if (!ref) return;
    RemoveFromLists(c);
    StopAllSequences(c);
    CancelScheduled(c, {});
    // A component that was never woken gets no OnDestroy.
    if (c->internal().awoken) c->OnDestroy();
    if (!ref) return;
    StopAllSequences(c);
    // Comes before the removal from the owner because it still needs the live component.
    UnindexComponent(c);
    if (GameObject* g = c->gameObject()) g->RemoveComponentForDestroy(c);
}

// Works in passes over the whole tree: disable, OnDestroy, detach, notify, delete. When the first
// OnDestroy runs, the disable pass has covered the tree, and no object has yet been deleted by
// this call.
void World::DestroyNow(GameObject* root) {
    std::vector<GameObject*> tree;
    Preorder(root, tree);
    std::vector<Ref<GameObject>> refs(tree.begin(), tree.end());
    for (auto& ref : refs) {
        GameObject* g = ref.get();
        if (!g) continue;
        g->MarkDestroyRequested();
        for (const auto& c : g->components())
            if (c->internal().enabledNotified) DisableComponent(c.get());
    }
    for (auto& ref : refs) {
        GameObject* g = ref.get();
        if (!g) continue;
        for (const auto& c : g->components()) {
            RemoveFromLists(c.get());
            StopAllSequences(c.get());
            CancelScheduled(c.get(), {});
            if (c->internal().awoken && !c->internal().destroyRequested) {
                c->internal().destroyRequested = true;
                c->OnDestroy();
            }
        }
    }
    // Anything a hook started on these objects ends with them.
    for (auto& ref : refs)
        if (GameObject* g = ref.get())
            for (const auto& c : g->components())
                StopAllSequences(c.get());
    // The root is first in the list. Only its link leads outside the tree, so only that one is
    // detached.
    if (GameObject* g = refs.front().get()) {
        if (Transform* parent = g->transform()->parent()) parent->DetachChildForDestroy(g->transform());
    }
    for (auto& ref : refs)
        if (GameObject* g = ref.get()) engine_.NotifyObjectDestroyed(g);
    // Delete children before parents; unhook from the owner list first.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        GameObject* g = it->get();
        if (!g) continue;
        for (const auto& c : g->components())
            UnindexComponent(c.get());
        for (auto& slot : objects_) {
            if (slot.get() == g) {
                // The slot stays as null so that positions in objects_ hold until CompactObjects
                // runs.
                slot.reset();
                objectsDirty_ = true;
                break;
            }
        }
    }
}

void World::CompactObjects() {
    if (!objectsDirty_) return;
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& g) { return !g; });
    objectsDirty_ = false;
}

void World::DestroySceneObjects() {
    // Roots are collected first because DestroyNow empties slots in objects_ and its hooks may add
    // objects.
    std::vector<Ref<GameObject>> roots;
    for (const auto& g : objects_)
        if (g && g->home() == ObjectHome::Scene && !g->transform()->parent()) roots.emplace_back(g.get());
    for (auto& r : roots)
        if (GameObject* g = r.get()) {
            // Marks the full tree before the first hook runs, whereas DestroyNow marks object by
            // object between OnDisable calls.
            std::vector<GameObject*> tree;
            Preorder(g, tree);
            for (GameObject* o : tree)
                o->MarkDestroyRequested();
            DestroyNow(g);
        }
    CompactObjects();
}

void World::DestroyEverything() {
    std::vector<Ref<GameObject>> roots;
    for (const auto& g : objects_)
        if (g && !g->transform()->parent()) roots.emplace_back(g.get());
    for (auto& r : roots)
        if (GameObject* g = r.get()) {
            if (g->isTemplate()) continue;
            DestroyNow(g);
        }
    // Templates never ran hooks; drop them directly.
    typeLists_.clear();
    // Cached answers are stored by list index, so they must go together with the type lists.
    membership_.clear();
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it)
        it->reset();
    objects_.clear();
    // Marks any sequence still left as finished, so that the cleanup below destroys its frame.
    for (auto& s : sequences_)
        s->finished = true;
    FinishOrReap();
    scheduled_.clear();
    for (auto& l : lists_)
        l.items.clear();
    startQueue_.clear();
}

}  // namespace kezo::platform
