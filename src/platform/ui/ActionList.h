#pragma once
// Authored actions: lists of method calls written in scene files, for button clicks, slider
// changes and any component's event slots.
//
//   "onClick": [
//     {"target": "Canvas/Panel_Fly", "component": "Panel_Fly_Controler", "method": "btnExit"},
//     {"target": "Canvas/Shop", "method": "SetActive", "arg": false},
//     {"target": "Canvas/Menu", "method": "StartEvent", "arg": 2},
//     {"target": "Canvas/Menu", "method": "Focus", "arg": {"object": "Canvas/Menu/btnPlay"}}
//   ]
//
// `target` is an object path in the same file (in templates relative to the root, "." for the
// root). `component` (optional) names the registered type to call; without it every component
// of the target with a method of that name is called. `method` is a method registered with
// KEZO_REGISTER (zero or one argument), or "SetActive" on the object itself. `arg` (optional) is
// true/false, a number (whole numbers are ints), a text, or {"object": path}.
//
// Invoking runs the actions in order. A missing target, component or method is logged as an
// error naming it, and the action is skipped. An action without `arg` receives the event's own
// value (a slider's new value), when there is one.
//
// Components hold them as fields (`ActionList onDone;`, `std::vector<ActionList> eventGame;`),
// registered with t.Field like any other field.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

class GameObject;

struct AuthoredAction {
    Ref<GameObject> target;
    std::string targetPath;  // as written, for messages
    std::string component;   // registered type name; empty: any component with the method
    std::string method;
    Arg arg;  // std::monostate when the entry has no "arg"
    bool hasArg = false;
    std::string argObjectPath;  // when `arg` is an object, as written
};

class ActionList {
  public:
    std::vector<AuthoredAction> actions;

    bool empty() const { return actions.empty(); }
    size_t size() const { return actions.size(); }
    // Calls every action in order. Actions without an authored argument get `eventArg`.
    void Invoke(const Arg& eventArg = {}) const;
    // Appends an action calling `method` on `target` (for code that builds lists).
    void Add(GameObject* target, std::string method, std::string component = {}, Arg arg = {});
};

template <>
struct FieldTraits<ActionList> {
    static bool Read(ActionList& out, JsonRef v, LoadContext& ctx);
    static void Remap(ActionList& list, const RefRemap& m);
};

// Identifies one runtime listener, for RemoveListener.
struct ListenerId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const ListenerId&) const = default;
};

namespace ui_detail {
uint64_t NextListenerId();
template <class M>
size_t MethodBits(M method) {
    size_t bits = 0;
    std::memcpy(&bits, &method, sizeof(bits) < sizeof(method) ? sizeof(bits) : sizeof(method));
    return bits | 1u;
}
inline Arg ToArg() {
    return {};
}
template <class A>
Arg ToArg(const A& a) {
    using P = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<P, bool> || std::is_same_v<P, int> || std::is_same_v<P, float> ||
                  std::is_same_v<P, std::string>) {
        return Arg(a);
    } else if constexpr (std::is_arithmetic_v<P>) {
        return Arg(static_cast<float>(a));
    } else {
        return {};
    }
}
}  // namespace ui_detail

// An event with authored actions (`persistent`, from scene files) and runtime listeners added in
// code. Invoke runs the authored actions, then the listeners in the order they were added.
// Changes made while it runs take effect at the next Invoke. Copies (templates instantiated)
// keep the authored actions, not the listeners.
template <class... Args>
class UIEvent {
  public:
    using Listener = std::function<void(Args...)>;
    ActionList persistent;

    UIEvent() = default;
    UIEvent(const UIEvent& other) : persistent(other.persistent) {}
    UIEvent& operator=(const UIEvent& other) {
        persistent = other.persistent;
        listeners_.clear();
        return *this;
    }

    // Adds a listener; returns its id for RemoveListener.
    ListenerId AddListener(Listener listener) {
        ListenerId id{ui_detail::NextListenerId()};
        listeners_.push_back({id, nullptr, 0, {}, std::move(listener)});
        return id;
    }
    // Adds a member function of an object; it is skipped once the object has been destroyed.
    template <class T>
    ListenerId AddListener(T* object, void (T::*method)(Args...)) {
        ListenerId id{ui_detail::NextListenerId()};
        Ref<Object> alive;
        if constexpr (std::is_base_of_v<Object, T>) alive = Ref<Object>(object);
        listeners_.push_back({id, object, ui_detail::MethodBits(method), alive,
                              [object, method](Args... a) { (object->*method)(a...); }});
        return id;
    }
    // Removes one listener by id.
    void RemoveListener(ListenerId id) {
        std::erase_if(listeners_, [&](const Entry& e) { return e.id == id; });
    }
    // Removes the listeners added with this object and member function.
    template <class T>
    void RemoveListener(T* object, void (T::*method)(Args...)) {
        size_t bits = ui_detail::MethodBits(method);
        std::erase_if(listeners_, [&](const Entry& e) { return e.object == object && e.method == bits; });
    }
    // Removes every runtime listener (authored actions stay; clear `persistent` for those).
    void RemoveAllListeners() { listeners_.clear(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    // Runs the authored actions, then the listeners.
    void Invoke(Args... args) {
        persistent.Invoke(ui_detail::ToArg(args...));
        std::vector<Entry> snapshot = listeners_;
        for (const Entry& e : snapshot) {
            if (e.alive.wasAssigned() && !e.alive) continue;
            e.callback(args...);
        }
    }

  private:
    struct Entry {
        ListenerId id;
        const void* object;
        size_t method;
        Ref<Object> alive;
        Listener callback;
    };
    std::vector<Entry> listeners_;
};

template <class... Args>
struct FieldTraits<UIEvent<Args...>> {
    static bool Read(UIEvent<Args...>& out, JsonRef v, LoadContext& ctx) {
        return FieldTraits<ActionList>::Read(out.persistent, v, ctx);
    }
    static void Remap(UIEvent<Args...>& e, const RefRemap& m) {
        FieldTraits<ActionList>::Remap(e.persistent, m);
    }
};

}  // namespace kezo::platform
