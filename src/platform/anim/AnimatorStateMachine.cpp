/*
 * Plays the states of a shared controller for one animator, turning elapsed time into a pose, a
 * root offset and a queue of notifications. Update takes a transition that is ready or splits the
 * step where an exit time falls, advances the playing state and the one fading out, then mixes
 * their poses or records what is needed to do so later. Parameters live as floats in values_ under
 * the controller's indexes, and taking a transition clears its triggers there. Events, entries and
 * exits wait in pending_ until Deliver passes them on, so handlers do not run in the middle of an
 * Update. Play and CrossFade may change the state between updates and feed the same queue.
 */
#include "platform/anim/AnimatorStateMachine.h"

#include <algorithm>

#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Log.h"

namespace kezo::platform {

namespace {
// currentStateName returns a reference, so the empty name needs storage that outlives the call.
const std::string kNoState;
}

// The controller must not be null, as it is read at once. No state is entered here: that waits for
// the first Update, Play or CrossFade, so parameters can be set beforehand.
AnimatorStateMachine::AnimatorStateMachine(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {
    const AnimatorController& c = *controller_;
    values_.resize(static_cast<size_t>(c.parameterCount()));
    for (int i = 0; i < c.parameterCount(); ++i) {
        const AnimParameter& p = c.parameter(i);
        values_[static_cast<size_t>(i)] =
            p.type == AnimParamType::Int ? static_cast<float>(p.defaultInt) : p.defaultFloat;
    }
    behaviours_.resize(static_cast<size_t>(c.stateCount()));
    for (int s = 0; s < c.stateCount(); ++s) {
        const AnimState& state = c.state(s);
        for (const StateBehaviourDesc& desc : state.behaviours) {
            const StateBehaviourType* type = FindStateBehaviourType(desc.type);
            // A behaviour whose type is not found or has no create function is left out, so this
            // list can be shorter than the authored one.
            if (type && type->create) behaviours_[static_cast<size_t>(s)].push_back(type->create(desc));
        }
        if (state.clip && state.clip->hasPositions()) movesPositions_ = true;
    }
    const size_t bones = c.skeleton() ? static_cast<size_t>(c.skeleton()->boneCount()) : 0;
    for (int s = 0; s < c.stateCount(); ++s) {
        const AnimState& state = c.state(s);
        // A state whose clip is absent or has another bone count leaves the previous pose
        // standing. The result then depends on earlier poses and not just on the playback, which
        // rules out skipping poses and working out the last one on demand.
        if (!state.clip || state.clip->boneCount() != static_cast<int>(bones)) posePure_ = false;
    }
    rotations_.resize(bones);
    for (size_t b = 0; b < bones; ++b)
        rotations_[b] = c.skeleton()->bone(static_cast<int>(b)).restRotation;
    positions_.assign(bones, Vec3(0));
    // All pose buffers start at the rest rotations with zero offsets and share one length, which
    // lets ComputePose walk them with a single index.
    sourceRotations_ = snapshotRotations_ = rotations_;
    sourcePositions_ = snapshotPositions_ = positions_;
}

AnimatorStateMachine::~AnimatorStateMachine() = default;

// Warns once per name for this machine, whatever the problem: a name already reported as missing
// stays quiet if it later fails for another reason.
void AnimatorStateMachine::Warn(std::string_view name, const char* problem) const {
    std::string key(name);
    if (!warned_.insert(key).second) return;
    Log::Warning("Animator '" + label_ + "' (controller '" + controller_->name() + "'): " + problem + " '" +
                 key + "'");
}

// Resolves a name and checks its type for all the setters and getters below. On -1 the setters do
// nothing and the getters return false or 0.
int AnimatorStateMachine::ParamIndex(std::string_view name, AnimParamType type) const {
    int i = controller_->FindParameter(name);
    if (i < 0) {
        Warn(name, "no parameter");
        return -1;
    }
    if (controller_->parameter(i).type != type) {
        Warn(name, (std::string("parameter is not a ") + AnimParamTypeName(type) + ":").c_str());
        return -1;
    }
    return i;
}

void AnimatorStateMachine::SetTrigger(std::string_view name) {
    int i = ParamIndex(name, AnimParamType::Trigger);
    if (i >= 0) values_[static_cast<size_t>(i)] = 1;
}
void AnimatorStateMachine::ResetTrigger(std::string_view name) {
    int i = ParamIndex(name, AnimParamType::Trigger);
    if (i >= 0) values_[static_cast<size_t>(i)] = 0;
}
bool AnimatorStateMachine::IsTriggerSet(std::string_view name) const {
    int i = ParamIndex(name, AnimParamType::Trigger);
    return i >= 0 && values_[static_cast<size_t>(i)] != 0;
}
void AnimatorStateMachine::SetBool(std::string_view name, bool value) {
    int i = ParamIndex(name, AnimParamType::Bool);
    if (i >= 0) values_[static_cast<size_t>(i)] = value ? 1.0f : 0.0f;
}
bool AnimatorStateMachine::GetBool(std::string_view name) const {
    int i = ParamIndex(name, AnimParamType::Bool);
    return i >= 0 && values_[static_cast<size_t>(i)] != 0;
}
void AnimatorStateMachine::SetFloat(std::string_view name, float value) {
    int i = ParamIndex(name, AnimParamType::Float);
    if (i >= 0) values_[static_cast<size_t>(i)] = value;
}
float AnimatorStateMachine::GetFloat(std::string_view name) const {
    int i = ParamIndex(name, AnimParamType::Float);
    return i >= 0 ? values_[static_cast<size_t>(i)] : 0.0f;
}
void AnimatorStateMachine::SetInteger(std::string_view name, int value) {
    int i = ParamIndex(name, AnimParamType::Int);
    if (i >= 0) values_[static_cast<size_t>(i)] = static_cast<float>(value);
}
int AnimatorStateMachine::GetInteger(std::string_view name) const {
    int i = ParamIndex(name, AnimParamType::Int);
    return i >= 0 ? static_cast<int>(values_[static_cast<size_t>(i)]) : 0;
}

const std::string& AnimatorStateMachine::currentStateName() const {
    return current_.state < 0 ? kNoState : controller_->state(current_.state).name;
}

// A missing or empty clip counts as one second long, so divisions by the length are sound and exit
// times still mean something in a state without a clip.
double AnimatorStateMachine::ClipLength(int state) const {
    const AnimState& s = controller_->state(state);
    return s.clip && s.clip->length() > 0 ? s.clip->length() : 1.0;
}

double AnimatorStateMachine::StateSpeed(int state) const {
    return controller_->state(state).speed;
}

// The stored time is not wrapped at the end of the clip: 3 seconds into a 2 second clip gives 1.5.
float AnimatorStateMachine::normalizedTime() const {
    if (current_.state < 0) return 0;
    return static_cast<float>(current_.time / ClipLength(current_.state));
}

// All conditions must hold, so an empty list does too. Such a transition depends on its exit time
// alone, or is taken at once if it has none.
bool AnimatorStateMachine::ConditionsHold(const AnimTransition& t) const {
    for (const AnimCondition& c : t.conditions) {
        const float v = values_[static_cast<size_t>(c.parameter)];
        bool ok = false;
        switch (c.op) {
            case ConditionOp::TriggerSet:
            case ConditionOp::IsTrue:
                ok = v != 0;
                break;
            case ConditionOp::IsFalse:
                ok = v == 0;
                break;
            case ConditionOp::Greater:
                ok = v > c.value;
                break;
            case ConditionOp::Less:
                ok = v < c.value;
                break;
            case ConditionOp::Equals:
                ok = v == c.value;
                break;
            case ConditionOp::NotEquals:
                ok = v != c.value;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Looks for a transition that is ready at the current time, before the step is spent. Any-state
// transitions come first, then the state's own, each in list order. Because time keeps growing
// over loops, an exit time of 1 on a 2 second clip stays reached from 2.0 onwards, so a condition
// that becomes true later still lets the state leave.
const AnimTransition* AnimatorStateMachine::ChooseTransition() {
    const double time = current_.time;
    const double length = ClipLength(current_.state);
    auto exitReached = [&](const AnimTransition& t) { return !t.hasExitTime || time >= t.exitTime * length; };
    for (const AnimTransition& t : controller_->anyStateTransitions()) {
        if (!exitReached(t) || !ConditionsHold(t)) continue;
        if (t.to == current_.state) {
            if (t.self == SelfTransition::Skip) continue;
            // Absorbing clears the triggers and goes on searching, so a later transition in the
            // list sees them already cleared.
            if (t.self == SelfTransition::Absorb) {
                for (const AnimCondition& c : t.conditions) {
                    if (c.op == ConditionOp::TriggerSet) values_[static_cast<size_t>(c.parameter)] = 0;
                }
                continue;
            }
        }
        return &t;
    }
    for (const AnimTransition& t : controller_->state(current_.state).transitions) {
        if (exitReached(t) && ConditionsHold(t)) return &t;
    }
    return nullptr;
}

// Finds the earliest exit time passed while the state moves from t0 to t1, both in clip seconds.
// With a 2 second clip and exit times 0.5 and 0.8, a step from 0.9 to 1.7 passes 1.0 and 1.6 and
// picks 1.0. On a tie the first one considered wins, so any-state transitions keep their priority.
// crossTime is meaningful only when the result is not null.
const AnimTransition* AnimatorStateMachine::FindExitCrossing(double t0, double t1, double& crossTime) const {
    const double length = ClipLength(current_.state);
    const AnimTransition* best = nullptr;
    auto consider = [&](const AnimTransition& t, bool fromAny) {
        if (!t.hasExitTime) return;
        if (fromAny && t.to == current_.state && t.self != SelfTransition::Restart) return;
        const double at = t.exitTime * length;
        // The start is excluded because ChooseTransition has already tested exit times reached by
        // t0. The end is included, so an exit exactly on t1 is taken in this step.
        if (at <= t0 || at > t1 || !ConditionsHold(t)) return;
        if (!best || at < crossTime) {
            best = &t;
            crossTime = at;
        }
    };
    for (const AnimTransition& t : controller_->anyStateTransitions())
        consider(t, true);
    for (const AnimTransition& t : controller_->state(current_.state).transitions)
        consider(t, false);
    return best;
}

// Marks the playback as fresh, which the first Advance passes to the clip's event search and then
// clears. Clearing resetTriggers here makes it apply to every way into the state, Play included.
void AnimatorStateMachine::Enter(int state, double time) {
    current_ = Playback{state, time, true};
    for (int trigger : controller_->state(state).resetTriggers)
        values_[static_cast<size_t>(trigger)] = 0;
    pending_.push_back({AnimNotification::Kind::StateEnter, state, nullptr});
}

// Only the triggers this transition waits for are consumed; others stay set for later ones. The
// exit must be queued and the source saved before Enter, which overwrites current_.
void AnimatorStateMachine::StartTransition(const AnimTransition& t) {
    for (const AnimCondition& c : t.conditions) {
        if (c.op == ConditionOp::TriggerSet) values_[static_cast<size_t>(c.parameter)] = 0;
    }
    pending_.push_back({AnimNotification::Kind::StateExit, current_.state, nullptr});
    if (t.blend > 0) {
        // Only one source is kept, so a transition that interrupts a fade freezes the mixed pose
        // and fades from that, avoiding a jump. Without a running fade the old state becomes the
        // source and keeps playing while it fades out.
        if (fading_) {
            MakePose();  // the fade starts from the pose of the last Update
            snapshotRotations_ = rotations_;
            snapshotPositions_ = positions_;
            sourceIsSnapshot_ = true;
        } else {
            source_ = current_;
            sourceIsSnapshot_ = false;
        }
        fading_ = true;
        fadeElapsed_ = 0;
        fadeDuration_ = t.blend;
    } else {
        fading_ = false;
    }
    Enter(t.to, 0);
}

// Moves one playback on by dt seconds scaled by the state's speed, so 0.1 seconds at speed 2
// covers 0.2 of clip time. The root offset is added to `root`, not assigned. Callers pass
// fireEvents as false for the state fading out, so its events stay silent.
void AnimatorStateMachine::Advance(Playback& p, double dt, bool fireEvents, Vec3& root) {
    const AnimState& s = controller_->state(p.state);
    const double from = p.time;
    const double to = from + std::max(0.0, dt) * s.speed;
    if (s.clip) {
        if (fireEvents) {
            const int state = p.state;
            s.clip->ForEachEventBetween(from, to, p.fresh, [&](const ClipEvent& e) {
                // The queue holds the event's address, so the event has to stay in place until
                // Deliver has read it.
                pending_.push_back({AnimNotification::Kind::Event, state, &e});
            });
        }
        root += s.clip->RootDelta(from, to);
    }
    p.time = to;
    p.fresh = false;
}

bool AnimatorStateMachine::Play(std::string_view state, float normalizedTime) {
    int index = controller_->FindState(state);
    if (index < 0) {
        Warn(state, "no state");
        return false;
    }
    if (current_.state >= 0) pending_.push_back({AnimNotification::Kind::StateExit, current_.state, nullptr});
    fading_ = false;
    // The start is given as a share of the clip: 0.25 on a 2 second clip begins at 0.5 seconds.
    // Negative values begin at 0.
    Enter(index, std::max(0.0f, normalizedTime) * ClipLength(index));
    return true;
}

bool AnimatorStateMachine::CrossFade(std::string_view state, float seconds) {
    int index = controller_->FindState(state);
    if (index < 0) {
        Warn(state, "no state");
        return false;
    }
    // With no state playing there is nothing to fade from or to exit, so the target is entered
    // directly.
    if (current_.state < 0) {
        Enter(index, 0);
        return true;
    }
    // A transition without conditions reuses the fade handling of StartTransition and consumes no
    // triggers. Zero or negative seconds make it a cut.
    AnimTransition t;
    t.to = index;
    t.blend = std::max(0.0f, seconds);
    StartTransition(t);
    return true;
}

// Takes at most one transition per call. One that is ready at the start gives the whole step to
// the new state; one whose exit time falls inside the step divides it. A zero, negative or NaN dt
// counts as 0, yet transitions are still checked.
void AnimatorStateMachine::Update(float dtIn) {
    const double dt = dtIn > 0 ? dtIn : 0.0;
    rootDelta_ = Vec3(0);
    if (controller_->stateCount() == 0) return;
    if (current_.state < 0)
        Enter(std::clamp(controller_->defaultState(), 0, controller_->stateCount() - 1), 0);

    Vec3 currentRoot(0), sourceRoot(0);
    double sourceDt = dt;
    if (const AnimTransition* t = ChooseTransition()) {
        StartTransition(*t);
        Advance(current_, dt, true, currentRoot);
    } else {
        const double speed = StateSpeed(current_.state);
        double crossTime = 0;
        // The speed must be positive: it divides the time to the crossing below, and a state
        // standing still passes no exit time.
        const AnimTransition* cross =
            speed > 0 ? FindExitCrossing(current_.time, current_.time + dt * speed, crossTime) : nullptr;
        if (cross) {
            // Converts the distance to the exit back into unscaled seconds. At time 0.9, speed 2
            // and dt 0.1, an exit at 1.0 uses 0.05 seconds in the old state and leaves 0.05 for
            // the new one.
            const double used = std::clamp((crossTime - current_.time) / speed, 0.0, dt);
            Vec3 before(0);
            Advance(current_, used, true, before);
            if (fading_ && !sourceIsSnapshot_) Advance(source_, used, false, sourceRoot);
            rootDelta_ += before;
            StartTransition(*cross);
            // The new source was copied from current_ after it had advanced to the crossing, so it
            // has only the rest of the step to go.
            sourceDt = dt - used;
            sourceRoot = Vec3(0);
            Advance(current_, dt - used, true, currentRoot);
        } else {
            Advance(current_, dt, true, currentRoot);
        }
    }

    float weight = 1;
    if (fading_) {
        if (!sourceIsSnapshot_) Advance(source_, sourceDt, false, sourceRoot);
        fadeElapsed_ += static_cast<float>(sourceDt);
        // A fade of 0.2 seconds that has run for 0.05 gives the new state a weight of 0.25. At 1
        // the fade ends before root and pose are mixed, so both come from the current state alone.
        weight = fadeDuration_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeDuration_) : 1.0f;
        if (weight >= 1) fading_ = false;
    }
    // A snapshot source does not move, so its root share is zero and the new clip's movement grows
    // in with the weight.
    rootDelta_ += fading_ ? sourceRoot + (currentRoot - sourceRoot) * weight : currentRoot;
    if (deferPose_) {
        // Keeps a copy of the playback, since Play or CrossFade may change it before the pose is
        // asked for. The snapshot buffers need no copy because StartTransition calls MakePose
        // before overwriting them.
        poseCurrent_ = current_;
        poseSource_ = source_;
        poseFading_ = fading_;
        poseFromSnapshot_ = sourceIsSnapshot_;
        poseWeight_ = weight;
        poseStale_ = true;
    } else {
        ComputePose(weight);
    }
}

void AnimatorStateMachine::SetPoseDeferred(bool deferred) {
    // Deferral is refused when a pose can depend on the one before it. MakePose runs before the
    // mode changes, so that a pose still due is settled under the old mode.
    deferred = deferred && posePure_;
    if (deferred == deferPose_) return;
    MakePose();
    deferPose_ = deferred;
}

// If Update left a pose due in one state and Play has since jumped to another, this builds the
// first state's pose and leaves the machine in the second.
void AnimatorStateMachine::ComputeDeferredPose() {
    poseStale_ = false;
    // ComputePose reads the playback as it was when the pose was due; what has moved on since
    // (a transition taken between two updates) is put back afterwards.
    const Playback current = current_, source = source_;
    const bool fading = fading_, fromSnapshot = sourceIsSnapshot_;
    current_ = poseCurrent_;
    source_ = poseSource_;
    fading_ = poseFading_;
    sourceIsSnapshot_ = poseFromSnapshot_;
    ComputePose(poseWeight_);
    current_ = current;
    source_ = source;
    fading_ = fading;
    sourceIsSnapshot_ = fromSnapshot;
}

// Samples the current state straight into the output buffers, then blends the source into them in
// place, so the current clip must be sampled first. Weight 0 is all source and 1 all current:
// offsets 10 and 20 at 0.25 give 12.5.
void AnimatorStateMachine::ComputePose(float weight) {
    const size_t n = rotations_.size();
    const AnimState& cur = controller_->state(current_.state);
    if (cur.clip && cur.clip->boneCount() == static_cast<int>(n)) {
        cur.clip->Sample(current_.time, rotations_.data(), positions_.data());
    }
    if (!fading_) return;
    const Quat* srcRot = snapshotRotations_.data();
    const Vec3* srcPos = snapshotPositions_.data();
    if (!sourceIsSnapshot_) {
        const AnimState& src = controller_->state(source_.state);
        if (src.clip && src.clip->boneCount() == static_cast<int>(n)) {
            src.clip->Sample(source_.time, sourceRotations_.data(), sourcePositions_.data());
        }
        srcRot = sourceRotations_.data();
        srcPos = sourcePositions_.data();
    }
    for (size_t i = 0; i < n; ++i) {
        rotations_[i] = BlendRotation(srcRot[i], rotations_[i], weight);
        positions_[i] = srcPos[i] + (positions_[i] - srcPos[i]) * weight;
    }
}

void AnimatorStateMachine::Deliver(AnimationReceiver& receiver) {
    // Bounded: a handler that keeps jumping between states cannot hang the frame.
    for (int round = 0; round < 8 && !pending_.empty(); ++round) {
        // Swapping lets handlers set off new transitions safely: their notifications go to
        // pending_ for the next round while this list stays unchanged. Whatever is left after the
        // last round waits for the next Deliver. A handler must not call Deliver itself, as that
        // would swap the list being walked.
        delivering_.swap(pending_);
        pending_.clear();
        for (const AnimNotification& n : delivering_) {
            switch (n.kind) {
                case AnimNotification::Kind::Event:
                    receiver.OnAnimationMessage(n.event->method, n.event->arg);
                    break;
                case AnimNotification::Kind::StateEnter:
                case AnimNotification::Kind::StateExit: {
                    const std::string& name = controller_->state(n.state).name;
                    // The receiver hears of an entry before the state's behaviours do; exits are
                    // reported to the behaviours alone.
                    if (n.kind == AnimNotification::Kind::StateEnter) receiver.OnStateEntered(name);
                    for (auto& b : behaviours_[static_cast<size_t>(n.state)]) {
                        if (n.kind == AnimNotification::Kind::StateEnter) {
                            b->OnStateEnter(receiver, name);
                        } else {
                            b->OnStateExit(receiver, name);
                        }
                    }
                    break;
                }
            }
        }
        delivering_.clear();
    }
}

}  // namespace kezo::platform
