/*
 * Keeps a controller's parameters and states in vectors, each paired with a map from name to
 * position, so that names are resolved through the map and the rest of the code works with plain
 * indexes.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"

namespace kezo::platform {

const char* AnimParamTypeName(AnimParamType type) {
    switch (type) {
        case AnimParamType::Trigger:
            return "trigger";
        case AnimParamType::Bool:
            return "bool";
        case AnimParamType::Float:
            return "float";
        case AnimParamType::Int:
            return "int";
    }
    return "?";
}

const AnimValue* StateBehaviourDesc::Find(std::string_view field) const {
    for (const auto& [name, value] : fields) {
        if (name == field) return &value;
    }
    return nullptr;
}

// The fallback also covers a field that is present but holds something other than an int.
bool StateBehaviourDesc::GetBool(std::string_view field, bool fallback) const {
    const AnimValue* v = Find(field);
    if (!v) return fallback;
    if (const int* i = std::get_if<int>(v)) return *i != 0;
    return fallback;
}

AnimatorController::AnimatorController(std::string name, std::shared_ptr<const Skeleton> skeleton)
    : name_(std::move(name)), skeleton_(std::move(skeleton)) {}

int AnimatorController::AddParameter(AnimParameter parameter) {
    // A taken name changes nothing: the first parameter keeps its index.
    if (parameterIndex_.count(parameter.name)) return -1;
    const int index = parameterCount();
    // The name is copied into the map before the parameter is moved away, since the move may empty
    // it.
    parameterIndex_.emplace(parameter.name, index);
    parameters_.push_back(std::move(parameter));
    return index;
}

int AnimatorController::AddState(AnimState state) {
    if (stateIndex_.count(state.name)) return -1;
    const int index = stateCount();
    stateIndex_.emplace(state.name, index);
    // Growing the vector can move the states, so a reference obtained from state() must not be
    // held across this call.
    states_.push_back(std::move(state));
    return index;
}

int AnimatorController::FindParameter(std::string_view name) const {
    auto it = parameterIndex_.find(name);
    return it == parameterIndex_.end() ? -1 : it->second;
}

int AnimatorController::FindState(std::string_view name) const {
    auto it = stateIndex_.find(name);
    return it == stateIndex_.end() ? -1 : it->second;
}

}  // namespace kezo::platform
