#pragma once
// The engine's store of game objects and its lifecycle book-keeping: per-frame call lists,
// pending Starts, sequences, scheduled calls and deferred destruction. Game code uses the object
// operations of GameObject.h; this header is for the engine and its systems.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Sequence.h"

namespace kezo::platform {

class Engine;

class World {
  public:
    explicit World(Engine& engine);
    ~World();

    // Creates an object owned by the world (not yet activated; callers run Activate).
    GameObject* NewObject(std::string name, ObjectHome home);
    // Runs Awake/OnEnable for an object tree that is active in the hierarchy (templates: no-op).
    void ActivateTree(GameObject* root);
    // Lifecycle of one component that was just added to an object.
    void OnComponentAdded(Component* c);

    // Hierarchy activation changes (called by SetActive / SetEnabled).
    void OnActiveChanged(GameObject* root);
    void OnComponentEnabledChanged(Component* c);

    // Deferred destruction.
    void RequestDestroy(GameObject* g, float delay);
    void RequestDestroy(Component* c, float delay);
    void KeepAcrossLoads(GameObject* g);
    // Destroys every scene object (not kept ones, not templates) at once.
    void DestroySceneObjects();
    // Deletes every object, templates included (engine shutdown).
    void DestroyEverything();

    // Frame phases.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void RunScheduledCalls();
    void ProcessDestroyQueue();
    void ResumeSequences(WaitKind kind);

    // Sequences.
    SequenceId StartSequence(Component* owner, Sequence sequence);
    void StopSequence(Component* owner, SequenceId id);
    void StopAllSequences(Component* owner);
    int RunningSequenceCount(const Component* owner) const;
    int RunningSequenceCount() const { return static_cast<int>(sequences_.size()); }

    // Scheduled calls.
    void Schedule(Component* owner, std::string method, double due, float repeat);
    void CancelScheduled(Component* owner, std::string_view method);
    bool IsScheduled(const Component* owner, std::string_view method) const;

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

    // ---- Components by type ----
    // Every component that is a `key` type (templates' and inactive ones included), in creation
    // order: by object, then in the order the object got them. `isA` says whether a component is
    // one; it runs once per concrete type, so a find costs what the list holds, not the world.
    // The list stays valid until the next component is added or deleted.
    const std::vector<Component*>& ComponentsOfType(ComponentTypeKey key, bool (*isA)(const Component*));
    // Book-keeping of the index: a component joined an object / is about to be deleted.
    void IndexComponent(Component* c);
    void UnindexComponent(Component* c);

    // While a guard lives, building objects runs no lifecycle hooks (loaders and copies build a
    // whole hierarchy first and activate it afterwards).
    class ActivationGuard {
      public:
        explicit ActivationGuard(World& w) : w_(w) { ++w_.activationSuspended_; }
        ~ActivationGuard() { --w_.activationSuspended_; }

      private:
        World& w_;
    };
    bool activationSuspended() const { return activationSuspended_ > 0; }
    size_t liveObjectCount() const;

  private:
    struct CallList {
        std::vector<Component*> items;
        bool dirty = false;
    };
    void AddToLists(Component* c);
    void RemoveFromLists(Component* c);
    void CompactList(int which);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void RefreshTree(GameObject* g, bool parentActive);
    void DestroyNow(GameObject* g);
    void DestroyComponentNow(Component* c);
    void ResumeState(SequenceState* state);
    void FinishOrReap();
    void CompactObjects();

    struct TypeList {
        ComponentTypeKey key;
        bool (*isA)(const Component*);
        std::vector<Component*> items;  // sorted by (object serial, component serial); null: removed
        size_t holes = 0;
    };
    TypeList& ListOf(ComponentTypeKey key, bool (*isA)(const Component*));
    // Whether components of `c`'s concrete type belong to each list, filled in as lists appear.
    const std::vector<int8_t>& Membership(const Component* c);
    static bool IndexBefore(const Component* a, const Component* b);

    Engine& engine_;
    int activationSuspended_ = 0;
    uint64_t nextObjectSerial_ = 1;
    uint64_t nextComponentSerial_ = 1;
    std::vector<TypeList> typeLists_;
    std::unordered_map<const std::type_info*, std::vector<int8_t>> membership_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    bool objectsDirty_ = false;
    CallList lists_[3];  // update, fixed update, late update
    std::vector<Component*> startQueue_;
    std::vector<std::unique_ptr<SequenceState>> sequences_;
    uint64_t nextSequenceId_ = 1;

    struct Scheduled {
        Ref<Component> owner;
        std::string method;
        double due;
        float repeat;
        bool cancelled = false;
    };
    std::vector<Scheduled> scheduled_;
    struct PendingDestroy {
        Ref<Object> target;
        bool isObject;
        double due;
    };
    std::vector<PendingDestroy> delayedDestroys_;
    // Handles, not pointers: a scene load may free a queued object before the queue is processed.
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
};

// The world of the current engine.
World& CurrentWorld();

}  // namespace kezo::platform
