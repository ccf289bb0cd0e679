// Animation evaluation cost: 20 animators of 17 bones for one frame, as a level with a crowd of
// fighters has. Target: under 40 microseconds for the 20.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/anim/AnimatorStateMachine.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

using namespace kezo::platform;

namespace {

// Builds one controller, with a 17-bone skeleton and four states on generated clips, and times how
// long 20 users of it take to advance by 1/60 s. Drive works out each user's speed and triggers
// from the frame number, so a run follows a repeatable script. One benchmark feeds them straight
// to state machines, the other to components on game objects that the animation system updates in
// one call. In both, the inputs are set before the update that reads them.
constexpr int kBones = 17;
constexpr int kAnimators = 20;

std::shared_ptr<Skeleton> MakeSkeleton() {
    auto s = std::make_shared<Skeleton>("bench17");
    // A body-like tree: pelvis, spine chain, head, two arms, two legs.
    const int parents[kBones] = {-1, 0, 1, 2, 3, 2, 5, 6, 2, 8, 9, 0, 11, 12, 0, 14, 15};
    // Each entry in parents is smaller than its own index, so a bone's parent has been added
    // before the bone itself. The component benchmark relies on the same order when it looks up
    // parent transforms.
    for (int i = 0; i < kBones; ++i) {
        s->AddBone("b" + std::to_string(i), parents[i], Vec3(0.1f * (i % 3), 0.2f, 0), IdentityQuat());
    }
    return s;
}

// Needs at least two keys, because the key times divide by keys - 1. The poses alternate in sign
// from key to key, so an odd count ends on the pose it began with; the looping idle (3 keys) and
// walk (5 keys) therefore close without a jump.
std::shared_ptr<Clip> MakeClip(const char* name, float length, bool loop, int keys, float amplitude) {
    auto clip = std::make_shared<Clip>(name, kBones, length, loop);
    std::vector<Quat> pose(kBones);
    for (int k = 0; k < keys; ++k) {
        for (int b = 0; b < kBones; ++b) {
            // Bones whose index is a multiple of 4 get no swing. With amplitude 30, bone 3 goes
            // from -90 at key 0 to 90 at key 1.
            pose[static_cast<size_t>(b)] =
                QuatFromEuler(Vec3(amplitude * (k % 2 ? 1.0f : -1.0f) * (b % 4), 5.0f * b, 0));
        }
        // Spreads the keys evenly with both ends included: 0.8 long with 5 keys gives 0, 0.2, 0.4,
        // 0.6 and 0.8.
        clip->AddKey(length * k / (keys - 1), pose.data(), nullptr, Ease::InOut);
    }
    clip->AddRootKey(0, Vec3(0), Ease::Linear);
    clip->AddRootKey(length, Vec3(0, 0, 0.3f), Ease::Linear);
    clip->AddEvent({length * 0.4f, "Check4Hit", {}});
    return clip;
}

std::shared_ptr<AnimatorController> MakeController() {
    auto c = std::make_shared<AnimatorController>("bench", MakeSkeleton());
    const int speed = c->AddParameter({"MovementSpeed", AnimParamType::Float, 0, 0});
    const int punch = c->AddParameter({"Punch", AnimParamType::Trigger, 0, 0});
    const int hit = c->AddParameter({"Hit", AnimParamType::Trigger, 0, 0});
    // The returned indices are what the transitions below use as targets, so the states are all
    // added before the first transition is.
    const int idle = c->AddState({"Idle", MakeClip("idle", 2.0f, true, 3, 4), 1, {}, {}, {}});
    const int walk = c->AddState({"Walk", MakeClip("walk", 0.8f, true, 5, 30), 1, {}, {}, {}});
    const int punchState = c->AddState({"Punch", MakeClip("punch", 0.4f, false, 4, 60), 1, {}, {}, {}});
    const int hitState = c->AddState({"Hit", MakeClip("hit", 0.3f, false, 3, 20), 1, {}, {}, {}});
    auto when = [](int p, ConditionOp op, float v) { return AnimCondition{p, op, v}; };
    // Drive sends a speed of 2 or 0, well to either side of the 0.1 threshold, so idle and walk do
    // not flicker between each other.
    c->state(idle).transitions.push_back({walk, {when(speed, ConditionOp::Greater, 0.1f)}, false, 1, 0.15f});
    c->state(idle).transitions.push_back(
        {punchState, {when(punch, ConditionOp::TriggerSet, 0)}, false, 1, 0.05f});
    c->state(walk).transitions.push_back({idle, {when(speed, ConditionOp::Less, 0.1f)}, false, 1, 0.15f});
    c->state(walk).transitions.push_back(
        {punchState, {when(punch, ConditionOp::TriggerSet, 0)}, false, 1, 0.05f});
    // An empty condition list: no parameter drives the way back to idle from the punch or the hit.
    c->state(punchState).transitions.push_back({idle, {}, true, 1, 0.1f});
    c->state(hitState).transitions.push_back({idle, {}, true, 1, 0.1f});
    c->AddAnyStateTransition({hitState, {when(hit, ConditionOp::TriggerSet, 0)}, false, 1, 0.05f});
    return c;
}

// Each animator does something different, as in a fight: walking, punching, being hit, idling.
void Drive(int frame, int i, float& speed, const std::function<void(const char*)>& trigger) {
    // A 90-frame cycle, shifted by 7 frames per animator. Animator 19 starts at 133 % 90 = 43,
    // already standing, and punches at frame 2. The hit comes 25 frames after the punch, just past
    // the 24 frames that the 0.4 s punch clip lasts, and goes to the seven animators whose index
    // divides by 3.
    const int phase = (frame + i * 7) % 90;
    speed = phase < 40 ? 2.0f : 0.0f;
    if (phase == 45) trigger("Punch");
    if (phase == 70 && i % 3 == 0) trigger("Hit");
}

void BM_StateMachines20x17(benchmark::State& state) {
    Log::SetEcho(false);
    auto controller = MakeController();
    std::vector<std::unique_ptr<AnimatorStateMachine>> machines;
    for (int i = 0; i < kAnimators; ++i)
        machines.push_back(std::make_unique<AnimatorStateMachine>(controller));
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kAnimators; ++i) {
            AnimatorStateMachine& m = *machines[static_cast<size_t>(i)];
            float speed = 0;
            Drive(frame, i, speed, [&](const char* t) { m.SetTrigger(t); });
            m.SetFloat("MovementSpeed", speed);
            m.Update(1.0f / 60.0f);
            // Nothing here consumes notifications, so they are dropped after each update rather
            // than carried into the next frame.
            m.DiscardNotifications();
        }
        benchmark::DoNotOptimize(machines[0]->localRotations().data());
        ++frame;
    }
}
BENCHMARK(BM_StateMachines20x17)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same through the components: state machines plus writing 17 bone transforms each.
void BM_AnimatorComponents20x17(benchmark::State& state) {
    Log::SetEcho(false);
    EngineConfig config;
    config.openStore = false;
    Engine engine(config);
    AnimationSystem* system = AnimationSystem::Install(engine);
    auto controller = MakeController();
    std::vector<Animator*> animators;
    for (int i = 0; i < kAnimators; ++i) {
        GameObject* model = GameObject::Create("Model" + std::to_string(i));
        std::vector<Transform*> bones;
        for (int b = 0; b < kBones; ++b) {
            const Bone& bone = controller->skeleton()->bone(b);
            GameObject* g = GameObject::Create(bone.name);
            // The parent is set before the local position, which is relative to it. The bone
            // objects take their names and tree from the skeleton.
            g->transform()->SetParent(
                bone.parent < 0 ? model->transform() : bones[static_cast<size_t>(bone.parent)], false);
            g->transform()->SetLocalPosition(bone.restPosition);
            bones.push_back(g->transform());
        }
        Animator* a = model->AddComponent<Animator>();
        a->controller = controller;
        a->applyRootMotion = true;
        animators.push_back(a);
    }
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kAnimators; ++i) {
            Animator* a = animators[static_cast<size_t>(i)];
            float speed = 0;
            Drive(frame, i, speed, [&](const char* t) { a->SetTrigger(t); });
            a->SetFloat("MovementSpeed", speed);
        }
        // Calls the animation system directly instead of stepping the engine, which keeps the rest
        // of a frame out of the measured time.
        system->Animate(1.0f / 60.0f);
        ++frame;
    }
}
BENCHMARK(BM_AnimatorComponents20x17)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
