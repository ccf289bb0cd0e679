#pragma once
// Behaviours attached to animator states, and the receiver that clip events and behaviours talk
// to. A behaviour type is registered once with its field schema (checked when a controller loads)
// and a factory; every animator makes its own instances, so behaviours may keep state.
//
// Built in: "StateMachineFunctions" with the bool field "NotifyAnimatorOnFinish": when its state is
// left, it sends the message "Ready" (no argument) to the receiver.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/AnimValue.h"

namespace kezo::platform {

struct StateBehaviourDesc;

// Whoever owns an animator: gets clip events and behaviour messages as a method name and argument.
class AnimationReceiver {
  public:
    virtual ~AnimationReceiver() = default;
    // Runs the named method with the optional argument (a missing receiver is not an error).
    virtual void OnAnimationMessage(std::string_view method, const AnimValue& arg) = 0;
    // The machine has entered this state (also when a state starts over), in the order of the
    // machine's other reports.
    virtual void OnStateEntered(std::string_view state) { (void)state; }
};

class StateBehaviour {
  public:
    virtual ~StateBehaviour() = default;
    // The machine has entered the state this behaviour is attached to.
    virtual void OnStateEnter(AnimationReceiver& receiver, std::string_view state);
    // The machine has left the state (a transition started, or Play jumped away).
    virtual void OnStateExit(AnimationReceiver& receiver, std::string_view state);
};

enum class BehaviourFieldKind { Bool, Int, Float, String };

struct StateBehaviourType {
    std::string name;
    std::vector<std::pair<std::string, BehaviourFieldKind>> fields;
    std::function<std::unique_ptr<StateBehaviour>(const StateBehaviourDesc&)> create;
};

// Registers (or replaces) a behaviour type. Call at start-up, before controllers load.
void RegisterStateBehaviourType(StateBehaviourType type);
// The registered type of that name, or null.
const StateBehaviourType* FindStateBehaviourType(std::string_view name);

// The notify-on-finish behaviour: sends "Ready" on state exit when `notifyOnFinish` is set.
class StateMachineFunctions : public StateBehaviour {
  public:
    explicit StateMachineFunctions(bool notifyOnFinish) : NotifyAnimatorOnFinish(notifyOnFinish) {}
    void OnStateExit(AnimationReceiver& receiver, std::string_view state) override;

    bool NotifyAnimatorOnFinish = false;
};

}  // namespace kezo::platform
