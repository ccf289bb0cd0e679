#pragma once
// The skeletal animator component: runs an animator controller on its object, poses the child
// transforms named after the skeleton's bones, moves its own local position by the clips' root
// offsets when `applyRootMotion` is set, and calls clip events as messages on its object
// (SendMessage: every component with a method of that name runs it; none is not an error).
// State behaviours talk to the same object: "StateMachineFunctions" with NotifyAnimatorOnFinish
// sends "Ready" when its state is left.
//
// Scene fields: "controller" (asset name under assets/anim/controllers), "applyRootMotion",
// "speed". Evaluated by the AnimationSystem in the engine's animation phase, after LateUpdate.
// Without a controller every call is a no-op.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/StateBehaviour.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Event.h"

namespace kezo::platform {

class AnimatorController;
class AnimatorStateMachine;
class AnimLibrary;

class Animator : public Component, public AnimationReceiver {
    KEZO_COMPONENT(Animator)
  public:
    Animator();
    Animator(const Animator& other);
    ~Animator() override;

    std::shared_ptr<const AnimatorController> controller;
    bool applyRootMotion = false;
    float speed = 1;  // playback rate; 0 freezes the pose

    // Parameters by name (see AnimatorStateMachine: unknown names warn once and do nothing).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    // Jumps to the named state at once (normalised time 0 = its start).
    void Play(std::string_view stateName, float normalizedTime = 0);
    // Cross-fades to the named state over `seconds`.
    void CrossFade(std::string_view stateName, float seconds);

    // Name of the playing state ("" before the first evaluation or without a controller).
    const std::string& currentStateName() const;
    // Normalised time in the playing state (loops count up past 1).
    float normalizedTime() const;
    bool IsInTransition() const;
    // The running state machine, created on first use; null without a controller.
    AnimatorStateMachine* stateMachine() const;

    // The transform posed for a bone, or null when the model has no child of that name.
    Transform* BoneTransform(std::string_view bone) const;
    // Finds the bone transforms again (after the model's hierarchy changed).
    void Rebind();

    // Whether the bones follow the pose while the screen draws nothing (on by default). The owner
    // of a unit whose bones no logic reads unseen turns it off: then, in a run that draws nothing,
    // the pose is neither worked out nor written to the bones until PoseBones asks for it, which
    // the owner does before it reads a bone or hangs something on one. State machine, events and
    // root motion run as ever.
    void SetPosesUnseen(bool poses);
    bool posesUnseen() const { return posesUnseen_; }
    // Brings the bones to the pose of the last evaluation (nothing to do when they are there).
    void PoseBones();

    // Advances by `dt` scaled seconds: state machine, pose, root motion, then events and state
    // reports. Called by the AnimationSystem; do not call it from inside an animation event.
    void Evaluate(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Messages from the state machine go to this object through SendMessage.
    void OnAnimationMessage(std::string_view method, const AnimValue& arg) override;
    // Raises stateEntered.
    void OnStateEntered(std::string_view state) override;
    // Raised each time any animator enters a state (a restart included), with the animator and
    // the state's name, when the evaluation delivers its reports. For watchers such as a trace.
    static Event<Animator&, std::string_view>& stateEntered();

    // The by-name forms registered for messages and authored actions, which pass strings by value.
    void SetTriggerNamed(std::string name) { SetTrigger(name); }
    void ResetTriggerNamed(std::string name) { ResetTrigger(name); }
    void PlayNamed(std::string name) { Play(name); }

  private:
    void Bind();
    void WriteBones();

    mutable std::unique_ptr<AnimatorStateMachine> machine_;
    struct BoundBone {
        Ref<Transform> transform;
        Vec3 bindPosition{0};
        float positionScale = 1;  // bone offsets scale with the model's proportions
    };
    std::vector<BoundBone> bones_;
    bool bound_ = false;
    bool posesUnseen_ = true;
    bool bonesStale_ = false;  // the last evaluation's pose is not on the bones yet
    int listSlot_ = -1;        // place in the list of enabled animators
};

// The engine system that evaluates every enabled animator once per frame in the animation phase,
// in the order they were enabled. An animator enabled on an engine without this system installs
// it at the start of the next frame, so programs need not add it themselves (they may).
class AnimationSystem : public EngineSystem {
  public:
    void Animate(float dt) override;

    // Adds the system to the engine unless it already has one; returns it.
    static AnimationSystem* Install(Engine& engine);
    // Number of enabled animators.
    static int animatorCount();

  private:
    std::vector<Ref<Animator>> snapshot_;
};

// The animation assets of the current engine's assets folder (assets/anim), shared by all
// animators; also what the "controller" field and other anim asset fields load through.
AnimLibrary& EngineAnimLibrary();

}  // namespace kezo::platform
