/*
 * Turns JSON action lists into AuthoredAction records and runs them as method calls. ReadRecord
 * fills an ActionEntry, then ReadAction checks it against the registered types and resolves its
 * paths; the list takes the new actions only when all entries pass. Malformed entries and unknown
 * types or methods fail the load, while a missing object or component only warns, because Invoke
 * checks again at run time. Remap redirects the stored references, and Add builds the same record
 * from code.
 */
#include "platform/ui/ActionList.h"

#include <atomic>
#include <optional>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace kezo::platform {

namespace ui_detail {
// Starts at 1 because a ListenerId of 0 means no listener. One counter serves all events, so an id
// from one event matches nothing in another.
uint64_t NextListenerId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
}  // namespace ui_detail

namespace {

void Warn(const LoadContext& ctx, const std::string& message) {
    Log::Warning(ctx.Describe(message));
}

// A context without a lookup function gives null, which callers handle just like a path that leads
// nowhere.
GameObject* Resolve(LoadContext& ctx, const std::string& path) {
    return ctx.findObject ? ctx.findObject(path) : nullptr;
}

// {"object": path}: an object of the same file as the argument.
struct ObjectArg {
    std::string object;
    static void Reflect(RecordBuilder<ObjectArg>& r) { r.Field("object", &ObjectArg::object).Required(); }
};

// The argument as written: true/false, a number (whole numbers are ints), a text or {"object": path}.
struct ActionArg {
    Arg value;
    std::string objectPath;  // when the argument is an object
};

}  // namespace

template <>
struct FieldTraits<ActionArg> {
    // The int test comes before the general number test: 2 stays an int, while 2.5 and 3000000000
    // (above 2147483647) go on to the float branch.
    static bool Read(ActionArg& out, JsonRef v, LoadContext& ctx) {
        if (v.isBool()) {
            out.value = v.asBool();
        } else if (v.isInteger() && v.asInt() >= INT32_MIN && v.asInt() <= INT32_MAX) {
            out.value = static_cast<int>(v.asInt());
        } else if (v.isNumber()) {
            // Past int's range a whole number is a float argument; past float's it is an error.
            float f = 0;
            if (!ReadFloatNumber(f, v, ctx)) return false;
            out.value = f;
        } else if (v.isString()) {
            out.value = v.asString();
        } else if (v.isObject()) {
            ObjectArg object;
            if (!ReadRecord(object, v, ctx)) return false;
            out.objectPath = object.object;
            GameObject* g = Resolve(ctx, out.objectPath);
            if (!g) Warn(ctx, "no object at path '" + out.objectPath + "'");
            // Stored even when the object is null: Invoke reads the argument as a Ref<GameObject>
            // whenever an object path is present, and std::get would throw on another type.
            out.value = Ref<GameObject>(g);
        } else {
            return ctx.Fail(
                std::string("expected true/false, a number, a text or {\"object\": path}, found ") +
                v.typeName());
        }
        return true;
    }
    // Nothing to do, as an ActionArg lives only during reading; ReadAction copies its reference
    // into AuthoredAction::arg, which the list's Remap handles.
    static void Remap(ActionArg&, const RefRemap&) {}
};

namespace {

// One entry of a list as written; the checks against the registered types and the file's
// objects follow once it has been read.
struct ActionEntry {
    std::string target;
    // Left out, it stands for any component that has the method; a written name must be a
    // registered type or "GameObject".
    std::optional<std::string> component;
    std::string method;
    // Left out, it leaves hasArg false, and the action then receives the event's own value.
    std::optional<ActionArg> arg;

    static void Reflect(RecordBuilder<ActionEntry>& r) {
        r.Field("target", &ActionEntry::target)
            .Required()
            .Field("component", &ActionEntry::component)
            .Field("method", &ActionEntry::method)
            .Required()
            .Field("arg", &ActionEntry::arg)
            .AllowNotes();
    }
};

// Returns false only for errors that stop the load. Problems with the scene's objects are logged
// as warnings and still return true.
bool ReadAction(AuthoredAction& a, JsonRef e, LoadContext& ctx) {
    ActionEntry entry;
    if (!ReadRecord(entry, e, ctx)) return false;
    if (entry.method.empty()) return ctx.FailAt("method", "an action needs a method name");
    a.targetPath = entry.target;
    a.method = entry.method;
    if (entry.component) {
        a.component = *entry.component;
        if (a.component != "GameObject") {
            // Needs only the type registry, so a misspelt type or method fails the load even if
            // the target object is missing.
            const TypeInfo* type = TypeInfo::Find(a.component);
            if (!type) return ctx.FailAt("component", "unknown component type '" + a.component + "'");
            if (!type->FindMethod(a.method))
                return ctx.FailAt("method",
                                  "'" + a.component + "' has no registered method '" + a.method + "'");
        } else if (a.method != "SetActive") {
            return ctx.FailAt("method", "a game object answers only \"SetActive\"");
        }
    }
    if (entry.arg) {
        a.hasArg = true;
        a.arg = entry.arg->value;
        a.argObjectPath = entry.arg->objectPath;
    }
    GameObject* g = Resolve(ctx, a.targetPath);
    a.target = Ref<GameObject>(g);
    // A target that is not there yet is not fatal: the list reports it each time it runs.
    LoadScope at(ctx, "target");
    // "GameObject" as the component, or SetActive with no component, needs no further check, since
    // the object itself answers.
    if (!g) {
        Warn(ctx, "no object at path '" + a.targetPath + "'");
    } else if (!a.component.empty() && a.component != "GameObject") {
        bool has = false;
        for (const auto& c : g->components())
            has = has || c->typeInfo().name == a.component;
        if (!has) Warn(ctx, "object '" + a.targetPath + "' has no component '" + a.component + "'");
    } else if (a.component.empty() && a.method != "SetActive") {
        bool has = false;
        // One component with the method is enough here, since Invoke skips those without it.
        for (const auto& c : g->components())
            has = has || c->typeInfo().FindMethod(a.method) != nullptr;
        if (!has) Warn(ctx, "no component of '" + a.targetPath + "' has a method '" + a.method + "'");
    }
    return true;
}

}  // namespace

// Null counts as an empty list. Old actions are cleared first, so a failed read leaves the list
// empty.
bool FieldTraits<ActionList>::Read(ActionList& out, JsonRef v, LoadContext& ctx) {
    out.actions.clear();
    if (v.isNull()) return true;
    if (!v.isArray()) return ctx.Fail(std::string("expected a list of actions, found ") + v.typeName());
    // Entries are built aside and moved over at the end, so a bad third entry does not leave the
    // first two in the list.
    std::vector<AuthoredAction> actions(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // Adds the position to the context's path while the entry is read; the third entry is
        // "[2]".
        ctx.Push("[" + std::to_string(i) + "]");
        if (!ReadAction(actions[i], v[i], ctx)) return false;
        ctx.Pop();
    }
    out.actions = std::move(actions);
    return true;
}

// Redirects both places where an action can hold an object: its target and, when it is one, its
// argument.
void FieldTraits<ActionList>::Remap(ActionList& list, const RefRemap& m) {
    for (AuthoredAction& a : list.actions) {
        FieldTraits<Ref<GameObject>>::Remap(a.target, m);
        if (auto* ref = std::get_if<Ref<GameObject>>(&a.arg)) FieldTraits<Ref<GameObject>>::Remap(*ref, m);
    }
}

// Skips the type and method checks that ReadAction makes, so a wrong name shows up only as an
// error from Invoke.
void ActionList::Add(GameObject* target, std::string method, std::string component, Arg arg) {
    AuthoredAction a;
    a.target = Ref<GameObject>(target);
    // Invoke's messages use this text, so a null target still gets a readable name.
    a.targetPath = target ? target->name() : std::string("<none>");
    a.method = std::move(method);
    a.component = std::move(component);
    // A std::monostate argument counts as none, so the action will take the event's value.
    a.hasArg = !std::holds_alternative<std::monostate>(arg);
    a.arg = std::move(arg);
    actions.push_back(std::move(a));
}

// Problems are logged and skip just the action concerned; the ones after it still run.
void ActionList::Invoke(const Arg& eventArg) const {
    // A called method may change this very list (a button rewiring itself); run what was there.
    const std::vector<AuthoredAction> run = actions;
    for (const AuthoredAction& a : run) {
        const std::string what = "Action '" + a.method + "'";
        // Looked up per action rather than once up front, because an earlier action may have
        // destroyed the object.
        GameObject* g = a.target.get();
        if (!g) {
            Log::Error(what + ": target object '" + a.targetPath + "' is missing");
            continue;
        }
        // The path is set only by reading an object argument, which also stores a Ref, so std::get
        // finds the type it asks for.
        if (!a.argObjectPath.empty() && !std::get<Ref<GameObject>>(a.arg)) {
            Log::Error(what + ": argument object '" + a.argObjectPath + "' is missing");
            continue;
        }
        // The authored argument wins: for an event value of 0.5, an action written with 2 receives
        // 2, and one without `arg` receives 0.5.
        const Arg& arg = a.hasArg ? a.arg : eventArg;
        // With another component named, SetActive is looked up as that component's own method
        // further down.
        if (a.method == "SetActive" && (a.component.empty() || a.component == "GameObject")) {
            g->SetActive(detail::ConvertArg<bool>(arg));
            continue;
        }
        // The matches are gathered as references before anything is called, because a called
        // method may add or remove components and upset a loop over g->components(). One destroyed
        // meanwhile reads as null below and is skipped.
        std::vector<Ref<Component>> targets;
        for (const auto& c : g->components())
            if (a.component.empty() || c->typeInfo().name == a.component) targets.emplace_back(c.get());
        if (!a.component.empty() && targets.empty()) {
            Log::Error(what + ": object '" + a.targetPath + "' has no component '" + a.component + "'");
            continue;
        }
        bool called = false;
        // Every match is called, not just the first: two components with the method both run.
        for (const Ref<Component>& ref : targets) {
            Component* c = ref.get();
            if (!c) continue;
            const MethodInfo* m = c->typeInfo().FindMethod(a.method);
            if (!m) continue;
            m->invoke(c, arg);
            called = true;
        }
        // Reached with no call made, for example when no component has the method; a component
        // lacking it is no error while another one answers.
        if (!called) {
            if (!a.component.empty())
                Log::Error(what + ": component '" + a.component + "' on '" + a.targetPath +
                           "' has no method '" + a.method + "'");
            else
                Log::Error(what + ": no component of '" + a.targetPath + "' has a method '" + a.method + "'");
        }
    }
}

}  // namespace kezo::platform
