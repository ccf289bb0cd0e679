#pragma once
// Components: the behaviour attached to a game object. Override the lifecycle hooks you need;
// the engine calls only the per-frame hooks a type overrides.
//
// Order: Awake when the object is first active; OnEnable each time it becomes enabled and active;
// Start once, before the first frame update after that; then every physics step FixedUpdate,
// every frame Update and, after the frame's updates, LateUpdate; OnDisable when disabled,
// deactivated or destroyed; OnDestroy once when destroyed (only if Awake ran).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Sequence.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

class GameObject;
class Transform;
class Collider;
class Engine;

// Identifies a C++ type for the engine's index of components by type.
using ComponentTypeKey = const void*;
template <class T>
ComponentTypeKey ComponentTypeKeyOf() {
    static const char key = 0;
    return &key;
}

class Component : public Object {
  public:
    Component() = default;
    // Copies make fresh components: only the enabled flag and the fields of the derived type.
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    virtual const TypeInfo& typeInfo() const = 0;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Trigger contacts (either collider being a trigger) with the other collider.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // The object's name (for log lines).
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    // Enables or disables this component; a disabled one gets no per-frame calls and its
    // sequences stop.
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // ---- Sequences ----
    // Starts a sequence owned by this component; it runs at once up to its first wait.
    SequenceId StartSequence(Sequence sequence);
    // Stops one sequence started by this component (no effect if it has ended).
    void StopSequence(SequenceId id);
    // Stops every sequence of this component.
    void StopAllSequences();
    // Number of running sequences of this component.
    int RunningSequenceCount() const;

    // ---- Scheduled calls (scaled time) ----
    // Calls the registered method `method` after `delay` seconds.
    void Invoke(std::string_view method, float delay);
    // Calls `method` after `delay` seconds and then every `repeatRate` seconds.
    void InvokeRepeating(std::string_view method, float delay, float repeatRate);
    // Cancels every scheduled call of this component.
    void CancelInvoke();
    // Cancels the scheduled calls of one method.
    void CancelInvoke(std::string_view method);
    bool IsInvoking(std::string_view method) const;
    bool IsInvoking() const;

    // Sends a message to every component of this component's object (see GameObject).
    void SendMessage(std::string_view method, const Arg& arg = {}) const;

    // ---- Engine book-keeping (not for game code) ----
    struct Internal {
        bool awoken = false;
        bool started = false;
        bool enabledNotified = false;  // OnEnable ran without a matching OnDisable
        bool destroyRequested = false;
        int listSlot[3] = {-1, -1, -1};
        int startSlot = -1;
        uint64_t serial = 0;  // order among its object's components (the type index sorts by it)
    };
    Internal& internal() { return internal_; }
    const Internal& internal() const { return internal_; }
    void AttachTo(GameObject* owner) { gameObject_ = owner; }

  private:
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    Internal internal_;
};

// Which per-frame hooks a type overrides, found at compile time.
template <class T>
uint8_t DetectCallbacks() {
    uint8_t flags = 0;
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) flags |= kHasUpdate;
    if (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) flags |= kHasFixedUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) flags |= kHasLateUpdate;
    return flags;
}

}  // namespace kezo::platform

#include "platform/core/GameObject.h"
