#pragma once
// One running instance of an animator controller: parameter values, the playing state, the
// cross-fade in progress, and the pose it produces.
//
// Rules it keeps:
// - A trigger stays set until a transition that tests it is taken (or ResetTrigger clears it).
// - Each Update takes at most one transition. Any-state transitions are tried first, then the
//   current state's, each list in authored order; the first whose conditions hold wins. An
//   exit-time transition is ready once the state's normalised time reaches its exit time; when one
//   frame steps over that moment, the state is played exactly up to it and the rest of the frame
//   goes to the next state.
// - While a cross-fade runs, the target is the current state (its transitions are live); a new
//   transition fades out of the blended pose as it is at that moment.
// - An event fires exactly once each time playback passes its time, also when one frame jumps over
//   it or over the end of a looping clip (once per loop passed). Only the current state fires
//   events; a state fading out is silent, so an interrupted attack never lands its hit.
// - A state's exit is reported when the machine leaves it (a transition starts or Play jumps away);
//   its enter when the machine arrives.
// Clip events and state enter/exit reports queue up in order and reach the owner through Deliver.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/StateBehaviour.h"
#include "platform/core/Math.h"

namespace kezo::platform {

struct ClipEvent;

struct AnimNotification {
    enum class Kind { Event, StateEnter, StateExit };
    Kind kind = Kind::Event;
    int state = -1;                    // state that fired the event, or was entered or left
    const ClipEvent* event = nullptr;  // for Kind::Event; owned by the controller's clip
};

class AnimatorStateMachine {
  public:
    // A machine in the controller's default state (entered at the first Update), parameters at
    // their defaults. The controller must not be null.
    explicit AnimatorStateMachine(std::shared_ptr<const AnimatorController> controller);
    ~AnimatorStateMachine();
    AnimatorStateMachine(const AnimatorStateMachine&) = delete;
    AnimatorStateMachine& operator=(const AnimatorStateMachine&) = delete;

    // Names this machine in warnings (usually the owning object's name).
    void SetLabel(std::string label) { label_ = std::move(label); }

    // Parameters by name. An unknown name or a parameter of another type is a warning (once per
    // name) and changes nothing; getters then return false or 0.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;

    // Jumps to the state at once, without blending, at the given normalised time (0 = start).
    // Returns false (and warns) when the controller has no state of that name.
    bool Play(std::string_view state, float normalizedTime = 0);
    // Starts a cross-fade of `seconds` to the state from its start. False for an unknown state.
    bool CrossFade(std::string_view state, float seconds);

    // Advances by `dt` seconds (negative counts as 0): transitions, playback, events, cross-fade,
    // then the pose and the root movement of this step.
    void Update(float dt);

    // Bone local rotations (rest included) and position offsets from rest, one per skeleton bone,
    // as of the last Update. Before the first Update: the rest pose.
    const std::vector<Quat>& localRotations() const {
        MakePose();
        return rotations_;
    }
    const std::vector<Vec3>& positionOffsets() const {
        MakePose();
        return positions_;
    }
    // With deferral on, Update keeps what the pose depends on and leaves sampling and blending to
    // the first read of it, so a machine whose pose nobody reads skips that work; every read
    // gives the pose the eager machine would have had. Controllers whose pose depends on the pose
    // before (a state without a clip of the skeleton's bones keeps the previous one) are always
    // eager.
    void SetPoseDeferred(bool deferred);
    bool poseDeferred() const { return deferPose_; }
    // True when some clip of the controller moves bone positions (so only then write them).
    bool movesBonePositions() const { return movesPositions_; }
    // Root offset moved during the last Update, in model space (world units).
    const Vec3& rootDelta() const { return rootDelta_; }

    // Events and state reports queued since the last Deliver, in the order they happened.
    const std::vector<AnimNotification>& notifications() const { return pending_; }
    // Sends the queued reports: clip events as messages, state enter/exit to the state's
    // behaviours. Reports queued while delivering (say, a handler calls Play) are sent as well.
    void Deliver(AnimationReceiver& receiver);
    // Drops the queued reports.
    void DiscardNotifications() { pending_.clear(); }

    const AnimatorController& controller() const { return *controller_; }
    // Index and name of the current state ("" before the first Update).
    int currentState() const { return current_.state; }
    const std::string& currentStateName() const;
    // Seconds and normalised time played in the current state (loops count up past 1).
    double stateTime() const { return current_.time; }
    float normalizedTime() const;
    // True while a cross-fade runs.
    bool inTransition() const { return fading_; }

  private:
    struct Playback {
        int state = -1;
        double time = 0;
        bool fresh = true;  // nothing played yet: an event at the current time still fires
    };

    int ParamIndex(std::string_view name, AnimParamType type) const;
    void Warn(std::string_view name, const char* problem) const;
    bool ConditionsHold(const AnimTransition& t) const;
    double ClipLength(int state) const;
    double StateSpeed(int state) const;
    const AnimTransition* ChooseTransition();
    const AnimTransition* FindExitCrossing(double t0, double t1, double& crossTime) const;
    void StartTransition(const AnimTransition& t);
    void Enter(int state, double time);
    void Advance(Playback& p, double dt, bool fireEvents, Vec3& root);
    void ComputePose(float weight);
    void MakePose() const {
        if (poseStale_) const_cast<AnimatorStateMachine*>(this)->ComputeDeferredPose();
    }
    void ComputeDeferredPose();

    std::shared_ptr<const AnimatorController> controller_;
    std::string label_;
    std::vector<float> values_;  // one per parameter: triggers and bools 0/1, floats, ints
    std::vector<std::vector<std::unique_ptr<StateBehaviour>>> behaviours_;

    Playback current_;
    Playback source_;
    bool fading_ = false;
    bool sourceIsSnapshot_ = false;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    bool movesPositions_ = false;

    // Deferred pose: what ComputePose was to be called with at the end of the last Update.
    bool posePure_ = true;  // every state samples every bone, so the pose is a function of these
    bool deferPose_ = false;
    bool poseStale_ = false;
    Playback poseCurrent_, poseSource_;
    bool poseFading_ = false, poseFromSnapshot_ = false;
    float poseWeight_ = 1;

    std::vector<Quat> rotations_, sourceRotations_, snapshotRotations_;
    std::vector<Vec3> positions_, sourcePositions_, snapshotPositions_;
    Vec3 rootDelta_{0};
    std::vector<AnimNotification> pending_, delivering_;
    mutable std::unordered_set<std::string> warned_;
};

}  // namespace kezo::platform
