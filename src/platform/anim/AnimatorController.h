#pragma once
// An animator controller: parameters (trigger, bool, float, int), states that each play one clip
// at a speed, transitions between states or from any state (conditions, optional exit time, blend
// time) and behaviours attached to states. Built by the loader from a JSON asset and shared,
// read-only, by every animator that uses it.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/anim/AnimValue.h"

namespace kezo::platform {

class Clip;
class Skeleton;

enum class AnimParamType { Trigger, Bool, Float, Int };

// Name of the type as written in assets: "trigger", "bool", "float", "int".
const char* AnimParamTypeName(AnimParamType type);

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::Trigger;
    float defaultFloat = 0;  // bool and trigger defaults are 0 or 1, ints are stored exactly
    int defaultInt = 0;
};

enum class ConditionOp { TriggerSet, IsTrue, IsFalse, Greater, Less, Equals, NotEquals };

struct AnimCondition {
    int parameter = -1;
    ConditionOp op = ConditionOp::TriggerSet;
    float value = 0;  // threshold of Greater/Less, value of Equals/NotEquals
};

// What an any-state transition does when the machine is already in its target state.
enum class SelfTransition {
    Skip,     // not taken; a trigger it waits for stays set
    Restart,  // taken: the target state starts over
    Absorb,   // not taken, but its triggers are consumed
};

struct AnimTransition {
    int to = -1;
    std::vector<AnimCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;  // normalised time of the source state (1 = end of its clip)
    float blend = 0.1f;  // cross-fade duration in seconds
    SelfTransition self = SelfTransition::Skip;
};

// A behaviour attached to a state, as authored: its type and its fields.
struct StateBehaviourDesc {
    std::string type;
    std::vector<std::pair<std::string, AnimValue>> fields;
    // The field's value, or null when absent.
    const AnimValue* Find(std::string_view field) const;
    // A bool field is stored as an int 0 or 1; returns `fallback` when absent.
    bool GetBool(std::string_view field, bool fallback) const;
};

struct AnimState {
    std::string name;
    std::shared_ptr<const Clip> clip;
    float speed = 1;
    std::vector<AnimTransition> transitions;
    std::vector<StateBehaviourDesc> behaviours;
    // Triggers cleared when the state is entered: a sequence that starts over (a new knock-down)
    // must not find the later steps of an interrupted one still set.
    std::vector<int> resetTriggers;
};

class AnimatorController {
  public:
    AnimatorController(std::string name, std::shared_ptr<const Skeleton> skeleton);

    // Adds a parameter and returns its index, or -1 when the name is taken.
    int AddParameter(AnimParameter parameter);
    // Adds a state and returns its index, or -1 when the name is taken.
    int AddState(AnimState state);
    // Adds a transition that can leave any state.
    void AddAnyStateTransition(AnimTransition transition) { anyState_.push_back(std::move(transition)); }
    // Mutable state for the loader, which adds transitions once every state is known.
    AnimState& state(int index) { return states_[static_cast<size_t>(index)]; }
    void SetDefaultState(int index) { defaultState_ = index; }

    const std::string& name() const { return name_; }
    const std::shared_ptr<const Skeleton>& skeleton() const { return skeleton_; }
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;
    int parameterCount() const { return static_cast<int>(parameters_.size()); }
    int stateCount() const { return static_cast<int>(states_.size()); }
    const AnimParameter& parameter(int index) const { return parameters_[static_cast<size_t>(index)]; }
    const AnimState& state(int index) const { return states_[static_cast<size_t>(index)]; }
    const std::vector<AnimTransition>& anyStateTransitions() const { return anyState_; }
    int defaultState() const { return defaultState_; }

  private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NameMap = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

    std::string name_;
    std::shared_ptr<const Skeleton> skeleton_;
    std::vector<AnimParameter> parameters_;
    std::vector<AnimState> states_;
    std::vector<AnimTransition> anyState_;
    NameMap parameterIndex_;
    NameMap stateIndex_;
    int defaultState_ = 0;
};

}  // namespace kezo::platform
