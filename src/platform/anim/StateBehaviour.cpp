/*
 * Holds the process-wide table of behaviour types and the one built-in behaviour. Registering and
 * finding both scan the table by name under one mutex. The table is built on first use with the
 * built-in type already in it, so a type registered under that name replaces it.
 */
#include "platform/anim/StateBehaviour.h"

#include <mutex>

#include "platform/anim/AnimatorController.h"

namespace kezo::platform {

namespace {

struct Registry {
    std::mutex mutex;
    // Each type is allocated on its own, so a pointer from FindStateBehaviourType still points at
    // its type after the vector grows.
    std::vector<std::unique_ptr<StateBehaviourType>> types;

    Registry() {
        auto smf = std::make_unique<StateBehaviourType>();
        smf->name = "StateMachineFunctions";
        smf->fields = {{"NotifyAnimatorOnFinish", BehaviourFieldKind::Bool}};
        smf->create = [](const StateBehaviourDesc& desc) {
            return std::make_unique<StateMachineFunctions>(desc.GetBool("NotifyAnimatorOnFinish", false));
        };
        types.push_back(std::move(smf));
    }
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

void StateBehaviour::OnStateEnter(AnimationReceiver&, std::string_view) {}
void StateBehaviour::OnStateExit(AnimationReceiver&, std::string_view) {}

void StateMachineFunctions::OnStateExit(AnimationReceiver& receiver, std::string_view) {
    if (NotifyAnimatorOnFinish) receiver.OnAnimationMessage("Ready", AnimValue{});
}

void RegisterStateBehaviourType(StateBehaviourType type) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& existing : r.types) {
        // A known name is overwritten in place, so pointers handed out earlier now see the new
        // type.
        if (existing->name == type.name) {
            *existing = std::move(type);
            return;
        }
    }
    r.types.push_back(std::make_unique<StateBehaviourType>(std::move(type)));
}

const StateBehaviourType* FindStateBehaviourType(std::string_view name) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& t : r.types) {
        if (t->name == name) return t.get();
    }
    return nullptr;
}

}  // namespace kezo::platform
