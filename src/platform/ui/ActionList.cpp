#include "platform/ui/ActionList.h"

#include <atomic>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace kezo::platform {

namespace ui_detail {
uint64_t NextListenerId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}
}  // namespace ui_detail

namespace {

bool IsCommentKey(const std::string& k) {
    return k.rfind("//", 0) == 0 || k.rfind("_", 0) == 0;
}

void Warn(const LoadContext& ctx, const std::string& message) {
    Log::Warning(ctx.file + ": " + ctx.MemberPath() + ": " + message);
}

GameObject* Resolve(LoadContext& ctx, const std::string& path) {
    return ctx.findObject ? ctx.findObject(path) : nullptr;
}

bool ReadAction(AuthoredAction& a, JsonRef e, LoadContext& ctx) {
    if (!e.isObject()) return ctx.Fail(std::string("expected an action object, found ") + e.typeName());
    for (const std::string& k : e.keys()) {
        if (IsCommentKey(k) || k == "target" || k == "component" || k == "method" || k == "arg") continue;
        ctx.Push(k);
        return ctx.Fail("unknown member (an action has target, component, method and arg)");
    }
    JsonRef target = e.find("target");
    JsonRef method = e.find("method");
    if (!target.valid() || !target.isString()) {
        ctx.Push("target");
        return ctx.Fail("an action needs a \"target\" object path");
    }
    if (!method.valid() || !method.isString() || method.asString().empty()) {
        ctx.Push("method");
        return ctx.Fail("an action needs a \"method\" name");
    }
    a.targetPath = target.asString();
    a.method = method.asString();
    if (JsonRef c = e.find("component"); c.valid()) {
        if (!c.isString()) {
            ctx.Push("component");
            return ctx.Fail("expected a component type name");
        }
        a.component = c.asString();
        if (a.component != "GameObject") {
            const TypeInfo* type = TypeInfo::Find(a.component);
            if (!type) {
                ctx.Push("component");
                return ctx.Fail("unknown component type '" + a.component + "'");
            }
            if (!type->FindMethod(a.method)) {
                ctx.Push("method");
                return ctx.Fail("'" + a.component + "' has no registered method '" + a.method + "'");
            }
        } else if (a.method != "SetActive") {
            ctx.Push("method");
            return ctx.Fail("a game object answers only \"SetActive\"");
        }
    }
    if (JsonRef arg = e.find("arg"); arg.valid()) {
        a.hasArg = true;
        if (arg.isBool()) {
            a.arg = arg.asBool();
        } else if (arg.isInteger()) {
            a.arg = static_cast<int>(arg.asInt());
        } else if (arg.isNumber()) {
            a.arg = static_cast<float>(arg.asDouble());
        } else if (arg.isString()) {
            a.arg = arg.asString();
        } else if (arg.isObject() && arg.size() == 1 && arg.find("object").isString()) {
            a.argObjectPath = arg.find("object").asString();
            GameObject* g = Resolve(ctx, a.argObjectPath);
            ctx.Push("arg");
            if (!g) Warn(ctx, "no object at path '" + a.argObjectPath + "'");
            ctx.Pop();
            a.arg = Ref<GameObject>(g);
        } else {
            ctx.Push("arg");
            return ctx.Fail("expected true/false, a number, a text or {\"object\": path}");
        }
    }
    GameObject* g = Resolve(ctx, a.targetPath);
    a.target = Ref<GameObject>(g);
    // A target that is not there yet is not fatal: the list reports it each time it runs.
    ctx.Push("target");
    if (!g) {
        Warn(ctx, "no object at path '" + a.targetPath + "'");
    } else if (!a.component.empty() && a.component != "GameObject") {
        bool has = false;
        for (const auto& c : g->components())
            has = has || c->typeInfo().name == a.component;
        if (!has) Warn(ctx, "object '" + a.targetPath + "' has no component '" + a.component + "'");
    } else if (a.component.empty() && a.method != "SetActive") {
        bool has = false;
        for (const auto& c : g->components())
            has = has || c->typeInfo().FindMethod(a.method) != nullptr;
        if (!has) Warn(ctx, "no component of '" + a.targetPath + "' has a method '" + a.method + "'");
    }
    ctx.Pop();
    return true;
}

}  // namespace

bool FieldTraits<ActionList>::Read(ActionList& out, JsonRef v, LoadContext& ctx) {
    out.actions.clear();
    if (v.isNull()) return true;
    if (!v.isArray()) return ctx.Fail(std::string("expected a list of actions, found ") + v.typeName());
    std::vector<AuthoredAction> actions(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        ctx.Push("[" + std::to_string(i) + "]");
        if (!ReadAction(actions[i], v[i], ctx)) return false;
        ctx.Pop();
    }
    out.actions = std::move(actions);
    return true;
}

void FieldTraits<ActionList>::Remap(ActionList& list, const RefRemap& m) {
    for (AuthoredAction& a : list.actions) {
        FieldTraits<Ref<GameObject>>::Remap(a.target, m);
        if (auto* ref = std::get_if<Ref<GameObject>>(&a.arg)) FieldTraits<Ref<GameObject>>::Remap(*ref, m);
    }
}

void ActionList::Add(GameObject* target, std::string method, std::string component, Arg arg) {
    AuthoredAction a;
    a.target = Ref<GameObject>(target);
    a.targetPath = target ? target->name() : std::string("<none>");
    a.method = std::move(method);
    a.component = std::move(component);
    a.hasArg = !std::holds_alternative<std::monostate>(arg);
    a.arg = std::move(arg);
    actions.push_back(std::move(a));
}

void ActionList::Invoke(const Arg& eventArg) const {
    // A called method may change this very list (a button rewiring itself); run what was there.
    const std::vector<AuthoredAction> run = actions;
    for (const AuthoredAction& a : run) {
        const std::string what = "Action '" + a.method + "'";
        GameObject* g = a.target.get();
        if (!g) {
            Log::Error(what + ": target object '" + a.targetPath + "' is missing");
            continue;
        }
        if (!a.argObjectPath.empty() && !std::get<Ref<GameObject>>(a.arg)) {
            Log::Error(what + ": argument object '" + a.argObjectPath + "' is missing");
            continue;
        }
        const Arg& arg = a.hasArg ? a.arg : eventArg;
        if (a.method == "SetActive" && (a.component.empty() || a.component == "GameObject")) {
            g->SetActive(detail::ConvertArg<bool>(arg));
            continue;
        }
        std::vector<Ref<Component>> targets;
        for (const auto& c : g->components())
            if (a.component.empty() || c->typeInfo().name == a.component) targets.emplace_back(c.get());
        if (!a.component.empty() && targets.empty()) {
            Log::Error(what + ": object '" + a.targetPath + "' has no component '" + a.component + "'");
            continue;
        }
        bool called = false;
        for (const Ref<Component>& ref : targets) {
            Component* c = ref.get();
            if (!c) continue;
            const MethodInfo* m = c->typeInfo().FindMethod(a.method);
            if (!m) continue;
            m->invoke(c, arg);
            called = true;
        }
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
