/*
 * Plays an animator controller on the bone transforms below a component. Setters and getters
 * forward to a state machine built on demand. Each frame the system walks the enabled animators in
 * enabling order, and each one advances its machine, writes the resulting pose to its bound bones,
 * applies root motion and then delivers what the machine has collected. When nothing is drawn the
 * bone writes are put off and the pose is marked stale, so code that needs current transforms must
 * have it written first. Animators share one enabled list, and loaded assets come from one library
 * per asset root.
 */
#include "platform/anim/Animator.h"

#include <cmath>
#include <map>

#include "platform/anim/AnimLibrary.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/AnimatorStateMachine.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/render/RenderSystem.h"

namespace kezo::platform {

namespace {

// Enabled animators in the order they were enabled; each knows its slot for O(1) removal.
std::vector<Animator*>& EnabledAnimators() {
    static std::vector<Animator*> list;
    return list;
}

// At file scope because currentStateName() returns a reference, which must outlive the call even
// without a controller.
const std::string kNoState;

// The cast drops const because a shared_ptr<void> cannot be made from a pointer to const.
// Ownership stays shared with the library's pointer, and a failed load stays null.
template <class T>
std::shared_ptr<void> Erase(std::shared_ptr<const T> p) {
    return std::const_pointer_cast<T>(std::move(p));
}

// Runs during static initialisation. The lambdas fetch the library only when an asset is
// requested, so the asset root is not resolved here.
[[maybe_unused]] const bool kLoadersRegistered = [] {
    AssetLoaders::Register(typeid(AnimatorController), [](const std::string& name, std::string* error) {
        return Erase(EngineAnimLibrary().LoadController(name, error));
    });
    AssetLoaders::Register(typeid(Clip), [](const std::string& name, std::string* error) {
        return Erase(EngineAnimLibrary().LoadClip(name, error));
    });
    AssetLoaders::Register(typeid(Skeleton), [](const std::string& name, std::string* error) {
        return Erase(EngineAnimLibrary().LoadSkeleton(name, error));
    });
    return true;
}();

Arg ToArg(const AnimValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return Arg(*s);
    if (auto* f = std::get_if<float>(&v)) return Arg(*f);
    if (auto* i = std::get_if<int>(&v)) return Arg(*i);
    return Arg();
}

}  // namespace

// Keeps one library per root path and never removes any, so the returned reference stays valid.
// The path is asked for on every call, so a changed root yields another library rather than assets
// cached from the old one.
AnimLibrary& EngineAnimLibrary() {
    static std::map<std::string, std::unique_ptr<AnimLibrary>> libraries;
    const std::string root = Resources::AssetPath("anim");
    auto& lib = libraries[root];
    if (!lib) lib = std::make_unique<AnimLibrary>(root);
    return *lib;
}

Animator::Animator() = default;

// Copies the settings only. The copy builds its own machine and bone bindings, and gets its own
// list slot when enabled.
Animator::Animator(const Animator& other)
    : Component(other),
      controller(other.controller),
      applyRootMotion(other.applyRootMotion),
      speed(other.speed) {}

Animator::~Animator() = default;

// Builds the machine on first use, and again when the controller is a different object. Parameters
// and the current state go with the old machine, so don't keep this pointer across a controller
// change.
AnimatorStateMachine* Animator::stateMachine() const {
    if (!controller) return nullptr;
    if (!machine_ || &machine_->controller() != controller.get()) {
        machine_ = std::make_unique<AnimatorStateMachine>(controller);
        if (gameObject()) machine_->SetLabel(name());
    }
    return machine_.get();
}

// Works before the first Evaluate(), since asking for the machine creates it. Without a controller
// the call is dropped.
void Animator::SetTrigger(std::string_view n) {
    if (auto* m = stateMachine()) m->SetTrigger(n);
}
void Animator::ResetTrigger(std::string_view n) {
    if (auto* m = stateMachine()) m->ResetTrigger(n);
}
void Animator::SetBool(std::string_view n, bool value) {
    if (auto* m = stateMachine()) m->SetBool(n, value);
}
bool Animator::GetBool(std::string_view n) const {
    auto* m = stateMachine();
    return m && m->GetBool(n);
}
void Animator::SetFloat(std::string_view n, float value) {
    if (auto* m = stateMachine()) m->SetFloat(n, value);
}
float Animator::GetFloat(std::string_view n) const {
    auto* m = stateMachine();
    return m ? m->GetFloat(n) : 0.0f;
}
void Animator::SetInteger(std::string_view n, int value) {
    if (auto* m = stateMachine()) m->SetInteger(n, value);
}
int Animator::GetInteger(std::string_view n) const {
    auto* m = stateMachine();
    return m ? m->GetInteger(n) : 0;
}
void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (auto* m = stateMachine()) m->Play(stateName, normalizedTime);
}
void Animator::CrossFade(std::string_view stateName, float seconds) {
    if (auto* m = stateMachine()) m->CrossFade(stateName, seconds);
}

const std::string& Animator::currentStateName() const {
    auto* m = stateMachine();
    return m ? m->currentStateName() : kNoState;
}
float Animator::normalizedTime() const {
    auto* m = stateMachine();
    return m ? m->normalizedTime() : 0.0f;
}
bool Animator::IsInTransition() const {
    auto* m = stateMachine();
    return m && m->inTransition();
}

// Entries are indexed like the skeleton's bones, so they line up with the machine's rotations. A
// bone with no transform keeps a null entry that later steps skip.
void Animator::Bind() {
    bound_ = true;
    std::vector<BoundBone> previous = std::move(bones_);
    bones_.clear();
    if (!controller || !controller->skeleton() || !transform()) return;
    const Skeleton& skeleton = *controller->skeleton();
    bones_.resize(static_cast<size_t>(skeleton.boneCount()));
    int found = 0;
    for (int i = 0; i < skeleton.boneCount(); ++i) {
        Transform* t = transform()->FindDeep(skeleton.bone(i).name);
        if (!t) continue;
        ++found;
        BoundBone& b = bones_[static_cast<size_t>(i)];
        b.transform = t;
        b.bindPosition = t->localPosition();
        // A bone bound before keeps its first bind position: the current one may be animated.
        for (const BoundBone& old : previous) {
            if (old.transform.get() == t) b.bindPosition = old.bindPosition;
        }
        const float rest = glm::length(skeleton.bone(i).restPosition);
        // Fits offsets authored for the skeleton to this model's proportions: a rest length of 2
        // and a bind length of 3 give 1.5, so an offset of 0.2 moves the bone by 0.3. A bone
        // resting at its parent's origin has no length to compare and uses 1.
        b.positionScale = rest > 1e-4f ? glm::length(b.bindPosition) / rest : 1.0f;
    }
    if (found == 0) {
        Log::Warning("Animator on '" + name() + "': no bone of skeleton '" + skeleton.name() + "' under it");
    }
}

void Animator::Rebind() {
    PoseBones();  // a bone found now keeps the pose it shows as its bind position
    Bind();
}

Transform* Animator::BoneTransform(std::string_view bone) const {
    if (!controller || !controller->skeleton()) return nullptr;
    const int i = controller->skeleton()->FindBone(bone);
    // Before Bind() the table is empty, so the bone is looked up by name in the hierarchy instead.
    if (i < 0 || static_cast<size_t>(i) >= bones_.size()) {
        return i >= 0 && transform() ? transform()->FindDeep(bone) : nullptr;
    }
    return bones_[static_cast<size_t>(i)].transform.get();
}

void Animator::SetPosesUnseen(bool poses) {
    if (poses) PoseBones();
    posesUnseen_ = poses;
}

void Animator::PoseBones() {
    if (bonesStale_) WriteBones();
}

void Animator::Evaluate(float dt) {
    AnimatorStateMachine* m = stateMachine();
    if (!m) return;
    if (!bound_) Bind();
    const bool pose = posesUnseen_ || Screen::drawsPictures();
    m->SetPoseDeferred(!pose);
    // A negative or NaN speed fails the test and counts as 0, so time never runs backwards here.
    m->Update(dt * (speed > 0 ? speed : 0.0f));
    if (pose) {
        WriteBones();
    } else {
        bonesStale_ = true;
    }
    if (applyRootMotion) {
        const Vec3& delta = m->rootDelta();
        if (glm::dot(delta, delta) > 0) {
            Transform* self = transform();
            // The delta is scaled, then rotated into the parent's space. With scale 2 and a
            // quarter turn about Y, a delta of (1, 0, 0) moves the object by (0, 0, -2).
            self->SetLocalPosition(self->localPosition() +
                                   self->localRotation() * (delta * self->localScale()));
        }
    }
    // Last, so that receivers see the root motion of this frame already applied.
    m->Deliver(*this);
}

void Animator::WriteBones() {
    bonesStale_ = false;
    AnimatorStateMachine* m = stateMachine();
    if (!m) return;
    const std::vector<Quat>& rotations = m->localRotations();
    const std::vector<Vec3>& offsets = m->positionOffsets();
    const bool movesPositions = m->movesBonePositions();
    // The smaller size guards against an empty table, as when binding found no skeleton.
    const size_t n = std::min(bones_.size(), rotations.size());
    for (size_t i = 0; i < n; ++i) {
        Transform* t = bones_[i].transform.get();
        if (!t) continue;
        t->SetLocalRotation(rotations[i]);
        if (movesPositions)
            t->SetLocalPosition(bones_[i].bindPosition + offsets[i] * bones_[i].positionScale);
    }
}

void Animator::OnAnimationMessage(std::string_view method, const AnimValue& arg) {
    if (gameObject()) gameObject()->SendMessage(method, ToArg(arg));
}

// One event for all animators; the first argument tells subscribers which one entered the state.
Event<Animator&, std::string_view>& Animator::stateEntered() {
    static Event<Animator&, std::string_view> event;
    return event;
}

void Animator::OnStateEntered(std::string_view state) {
    Event<Animator&, std::string_view>& entered = stateEntered();
    if (entered.HasSubscribers()) entered.Raise(*this, state);
}

void Animator::Awake() {
    if (machine_) machine_->SetLabel(name());
}

void Animator::OnEnable() {
    auto& list = EnabledAnimators();
    // The slot doubles as the enabled flag: below 0 means not listed, which prevents a second
    // entry.
    if (listSlot_ < 0) {
        listSlot_ = static_cast<int>(list.size());
        list.push_back(this);
    }
    Engine* engine = Engine::Current();
    if (engine && !engine->GetSystem<AnimationSystem>()) {
        // Not now: this may run inside another system's loop over the engine's systems.
        engine->Post([] {
            // The engine is fetched again because this runs later. Several animators may post
            // this, but Install() returns the existing system, so only one is added.
            if (Engine* e = Engine::Current()) AnimationSystem::Install(*e);
        });
    }
}

void Animator::OnDisable() {
    auto& list = EnabledAnimators();
    if (listSlot_ < 0) return;
    const size_t slot = static_cast<size_t>(listSlot_);
    if (slot < list.size() && list[slot] == this) {
        // Keep the order of the others: evaluation order is the enabling order.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(slot));
        // Later entries moved down by one, so their slots must follow: removing A from A, B, C
        // leaves B at 0 and C at 1.
        for (size_t i = slot; i < list.size(); ++i)
            list[i]->listSlot_ = static_cast<int>(i);
    }
    listSlot_ = -1;
}

AnimationSystem* AnimationSystem::Install(Engine& engine) {
    if (auto* existing = engine.GetSystem<AnimationSystem>()) return existing;
    return engine.AddSystem(std::make_unique<AnimationSystem>());
}

int AnimationSystem::animatorCount() {
    return static_cast<int>(EnabledAnimators().size());
}

void AnimationSystem::Animate(float dt) {
    // A copy: events may enable, disable or create animators while we walk the list.
    snapshot_.assign(EnabledAnimators().begin(), EnabledAnimators().end());
    for (const Ref<Animator>& ref : snapshot_) {
        Animator* a = ref.get();
        // Checked at its turn, since an earlier animator's events may have destroyed or disabled
        // this one. One enabled during the walk waits for the next call.
        if (a && a->isActiveAndEnabled()) a->Evaluate(dt);
    }
}

// The fields are the same three settings the copy constructor carries over; one added only here
// would be lost on copying.
KEZO_REGISTER(Animator) {
    t.Field("controller", &Animator::controller);
    t.Field("applyRootMotion", &Animator::applyRootMotion);
    t.Field("speed", &Animator::speed);
    t.Method("SetTrigger", &Animator::SetTriggerNamed);
    t.Method("ResetTrigger", &Animator::ResetTriggerNamed);
    t.Method("Play", &Animator::PlayNamed);
}

}  // namespace kezo::platform
