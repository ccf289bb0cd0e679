#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/AnimatorStateMachine.h"
#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Log.h"
#include "unit/platform/anim/AnimFixture.h"

namespace kezo::platform::test {
namespace {

class AnimStateMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.WriteStandardSet();
        lib_ = std::make_unique<AnimLibrary>(dir_.root());
        std::string error;
        controller_ = lib_->LoadController("fighter", &error);
        ASSERT_TRUE(controller_) << error;
        machine_ = std::make_unique<AnimatorStateMachine>(controller_);
        machine_->Update(0);
    }

    // Steps `frames` updates of `dt` and delivers what they report.
    void Run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            machine_->Update(dt);
            machine_->Deliver(receiver_);
        }
    }
    int Calls(const std::string& text) const {
        return static_cast<int>(std::count(receiver_.calls.begin(), receiver_.calls.end(), text));
    }

    AnimFixtureDir dir_;
    std::unique_ptr<AnimLibrary> lib_;
    std::shared_ptr<const AnimatorController> controller_;
    std::unique_ptr<AnimatorStateMachine> machine_;
    RecordingReceiver receiver_;
};

TEST_F(AnimStateMachineTest, TriggerIsConsumedByOneTransitionOnly) {
    machine_->SetTrigger("Punch");
    machine_->Update(0.1f);
    EXPECT_EQ(machine_->currentStateName(), "Punch");
    EXPECT_FALSE(machine_->IsTriggerSet("Punch"));
    // Back in Idle after the clip, the spent trigger must not start a second punch.
    Run(10, 0.1f);
    EXPECT_EQ(machine_->currentStateName(), "Idle");
}

TEST_F(AnimStateMachineTest, TriggerWaitsUntilAStateCanUseIt) {
    machine_->SetFloat("Speed", 1);
    Run(1, 0.05f);
    ASSERT_EQ(machine_->currentStateName(), "Walk");
    machine_->SetTrigger("Punch");  // Walk has no way to Punch: the trigger stays set
    Run(5, 0.05f);
    EXPECT_EQ(machine_->currentStateName(), "Walk");
    EXPECT_TRUE(machine_->IsTriggerSet("Punch"));
    machine_->SetFloat("Speed", 0);
    Run(1, 0.05f);  // to Idle
    Run(1, 0.05f);  // Idle consumes it
    EXPECT_EQ(machine_->currentStateName(), "Punch");
    EXPECT_FALSE(machine_->IsTriggerSet("Punch"));
}

TEST_F(AnimStateMachineTest, ExitTimeTransitionCarriesTheRestOfTheFrame) {
    machine_->SetTrigger("Punch");
    Run(1, 0.2f);
    Run(1, 0.2f);
    EXPECT_EQ(machine_->currentStateName(), "Punch");
    Run(1, 0.25f);  // crosses the end at 0.5 s: 0.15 s go to Idle
    EXPECT_EQ(machine_->currentStateName(), "Idle");
    EXPECT_NEAR(machine_->stateTime(), 0.15, 1e-5);
}

TEST_F(AnimStateMachineTest, AnyStateTransitionLeavesEveryState) {
    machine_->SetFloat("Speed", 1);
    Run(1, 0.1f);
    ASSERT_EQ(machine_->currentStateName(), "Walk");
    machine_->SetTrigger("Hit");
    Run(1, 0.1f);
    EXPECT_EQ(machine_->currentStateName(), "Hit");
    // Not taken again while in Hit: Skip is the default for a transition into the current state.
    machine_->SetTrigger("Hit");
    Run(1, 0.1f);
    EXPECT_EQ(machine_->currentStateName(), "Hit");
    EXPECT_TRUE(machine_->IsTriggerSet("Hit"));
}

TEST_F(AnimStateMachineTest, ConditionsOnBoolsAndFloats) {
    struct Case {
        bool grounded;
        float speed;
        const char* expected;
    };
    const Case cases[] = {
        {true, 0.0f, "Idle"}, {true, 0.5f, "Walk"}, {false, 0.5f, "Fall"}, {false, 0.0f, "Fall"}};
    for (const Case& c : cases) {
        machine_->Play("Idle");
        machine_->SetBool("isGrounded", c.grounded);
        machine_->SetFloat("Speed", c.speed);
        Run(3, 0.1f);
        EXPECT_EQ(machine_->currentStateName(), c.expected)
            << "grounded " << c.grounded << " speed " << c.speed;
        EXPECT_EQ(machine_->GetBool("isGrounded"), c.grounded);
        EXPECT_FLOAT_EQ(machine_->GetFloat("Speed"), c.speed);
    }
    machine_->SetBool("isGrounded", true);
    machine_->SetFloat("Speed", 0);
    Run(1, 0.1f);
    EXPECT_EQ(machine_->currentStateName(), "Idle");
}

TEST_F(AnimStateMachineTest, EventsFireOncePerPass) {
    struct Case {
        const char* state;
        std::vector<float> steps;
        const char* call;
        int expected;
    };
    const Case cases[] = {
        {"Punch", {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f}, "Check4Hit", 1},  // small steps
        {"Punch", {0.45f}, "Check4Hit", 1},                                     // one jump over it
        {"Punch", {0.2f}, "Check4Hit", 1},                                      // landing on it exactly
        {"Punch", {0.15f}, "Check4Hit", 0},                                     // not reached yet
        {"Punch", {0.45f}, "PlaySFX(Whoosh)", 1},
        {"Idle", {0.3f, 0.3f, 0.3f, 0.3f}, "Tick(7)", 1},  // looping, 1.2 s
        {"Idle", {3.2f}, "Tick(7)", 3},                    // three loops in one step
        {"Idle", {0.5f}, "Tick(7)", 1},
    };
    for (const Case& c : cases) {
        receiver_.calls.clear();
        machine_->Play(c.state);
        for (float dt : c.steps) {
            machine_->Update(dt);
            machine_->Deliver(receiver_);
        }
        std::string steps;
        for (float dt : c.steps)
            steps += std::to_string(dt) + " ";
        EXPECT_EQ(Calls(c.call), c.expected) << c.state << " steps " << steps << c.call;
    }
}

TEST_F(AnimStateMachineTest, EventsKeepTheirOrderAndTheExitComesAfter) {
    machine_->SetTrigger("Punch");
    Run(1, 0.6f);   // the whole clip in one frame: both events, in time order
    Run(1, 0.01f);  // one transition per update: the exit comes on the next
    const std::vector<std::string> expected = {"PlaySFX(Whoosh)", "Check4Hit", "Ready"};
    EXPECT_EQ(receiver_.calls, expected);
}

TEST_F(AnimStateMachineTest, PlayJumpsAtOnceAndReportsTheExit) {
    machine_->Play("Punch");
    Run(1, 0.1f);
    ASSERT_EQ(machine_->currentStateName(), "Punch");
    receiver_.calls.clear();
    EXPECT_TRUE(machine_->Play("Hit"));
    EXPECT_EQ(machine_->currentStateName(), "Hit");
    EXPECT_FALSE(machine_->inTransition());
    Run(1, 0.01f);
    EXPECT_EQ(Calls("Ready"), 1);  // Punch's notify-on-finish behaviour saw the exit
    EXPECT_EQ(Calls("Check4Hit"), 0);

    LogCapture log;
    EXPECT_FALSE(machine_->Play("Nope"));
    EXPECT_EQ(machine_->currentStateName(), "Hit");
    EXPECT_TRUE(log.Contains("no state 'Nope'"));
}

TEST_F(AnimStateMachineTest, StateExitReachesBehavioursOnce) {
    machine_->SetTrigger("Punch");
    Run(10, 0.1f);  // punch plays out and returns to Idle by exit time
    EXPECT_EQ(Calls("Ready"), 1);
    machine_->SetTrigger("Hit");  // Hit carries no behaviour
    Run(10, 0.1f);
    EXPECT_EQ(Calls("Ready"), 1);
}

TEST_F(AnimStateMachineTest, RootOffsetAccumulatesAsTheClipSays) {
    machine_->Play("Punch");
    Vec3 total(0);
    for (int i = 0; i < 4; ++i) {
        machine_->Update(0.1f);
        total += machine_->rootDelta();
    }
    EXPECT_NEAR(total.z, 0.4f, 1e-4f);
    EXPECT_NEAR(total.x, 0.0f, 1e-6f);

    machine_->Play("Walk");  // looping: 1 unit per loop, 2.5 loops in uneven steps
    machine_->SetFloat("Speed", 1);
    total = Vec3(0);
    for (float dt : {0.3f, 0.9f, 1.0f, 0.3f}) {
        machine_->Update(dt);
        total += machine_->rootDelta();
    }
    EXPECT_NEAR(total.z, 2.5f, 1e-4f);
    machine_->DiscardNotifications();
}

TEST_F(AnimStateMachineTest, CrossFadeBlendsTheTwoPoses) {
    const int arm = controller_->skeleton()->FindBone("arm");
    machine_->SetFloat("Speed", 1);
    machine_->Update(0.1f);  // Idle -> Walk starts a 0.2 s fade; Walk at 0.1 s
    ASSERT_TRUE(machine_->inTransition());
    // Walk's arm at 0.1 s is part way to -90 degrees; the fade is half done: half of that angle.
    std::vector<Quat> walk(2);
    controller_->state(controller_->FindState("Walk")).clip->Sample(0.1, walk.data(), nullptr);
    const Quat walkArm = walk[static_cast<size_t>(arm)];
    const float walkAngle = glm::angle(walkArm);
    const float blended = glm::angle(machine_->localRotations()[static_cast<size_t>(arm)]);
    EXPECT_NEAR(blended, walkAngle * 0.5f, 0.02f);
    machine_->Update(0.15f);
    EXPECT_FALSE(machine_->inTransition());
}

// A deferred machine read now and then shows, bit for bit, the pose of one that poses every
// update: through fades, fades cut short by another (which start from the pose of the last
// update), two cross-fades between one pair of updates, triggers and exit-time transitions.
TEST_F(AnimStateMachineTest, DeferredPoseIsThePoseOfAnEagerMachine) {
    AnimatorStateMachine deferred(controller_);
    deferred.Update(0);
    deferred.SetPoseDeferred(true);
    ASSERT_TRUE(deferred.poseDeferred());
    struct Step {
        void (*act)(AnimatorStateMachine&);
        float dt;
        bool read;
    };
    const Step steps[] = {
        {[](AnimatorStateMachine& m) { m.SetFloat("Speed", 1); }, 0.05f, false},  // Idle -> Walk fades
        {nullptr, 0.05f, true},
        {[](AnimatorStateMachine& m) { m.CrossFade("Punch", 0.3f); }, 0.05f, false},  // cut short
        {nullptr, 0.05f, false},
        {[](AnimatorStateMachine& m) { m.CrossFade("Walk", 0.2f); }, 0.04f, true},  // cut short again
        {[](AnimatorStateMachine& m) {
             m.CrossFade("Idle", 0.2f);
             m.CrossFade("Punch", 0.25f);
         },
         0.03f, false},
        {nullptr, 0.1f, false},
        {[](AnimatorStateMachine& m) { m.SetFloat("Speed", 0); }, 0.3f, true},
        {[](AnimatorStateMachine& m) { m.SetTrigger("Punch"); }, 0.2f, false},
        {nullptr, 0.45f, false},  // Punch ends part way through the update
        {[](AnimatorStateMachine& m) { m.SetFloat("Speed", 1); }, 0.05f, false},
        {[](AnimatorStateMachine& m) { m.Play("Walk", 0.5f); }, 0.07f, true},
    };
    int reads = 0;
    for (const Step& step : steps) {
        for (AnimatorStateMachine* m : {machine_.get(), &deferred}) {
            if (step.act) step.act(*m);
            m->Update(step.dt);
            m->DiscardNotifications();
        }
        if (!step.read) continue;
        ++reads;
        const std::vector<Quat>& want = machine_->localRotations();
        const std::vector<Quat>& got = deferred.localRotations();
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(want[i][k], got[i][k]) << "read " << reads << ", bone " << i;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(machine_->positionOffsets()[i][k], deferred.positionOffsets()[i][k]);
        }
        EXPECT_EQ(machine_->currentStateName(), deferred.currentStateName());
    }
    EXPECT_EQ(reads, 4);
}

// A state without a clip keeps the pose from before, so the pose is not a function of the
// playback alone: such a machine stays eager. (Files always give a state a clip of the skeleton;
// a controller made in code need not.)
TEST_F(AnimStateMachineTest, APoseThatDependsOnTheOneBeforeIsNeverDeferred) {
    auto bare = std::make_shared<AnimatorController>("bare", controller_->skeleton());
    AnimState still;
    still.name = "Still";
    ASSERT_EQ(bare->AddState(still), 0);
    AnimatorStateMachine m(bare);
    m.SetPoseDeferred(true);
    EXPECT_FALSE(m.poseDeferred());
    machine_->SetPoseDeferred(true);
    EXPECT_TRUE(machine_->poseDeferred());
}

TEST_F(AnimStateMachineTest, UnknownParametersWarnOnceAndChangeNothing) {
    LogCapture log;
    machine_->SetTrigger("Jump");
    machine_->SetTrigger("Jump");
    machine_->SetBool("Speed", true);  // a float, not a bool
    EXPECT_EQ(log.CountContaining("no parameter 'Jump'"), 1);
    EXPECT_EQ(log.CountContaining("'Speed'"), 1);
    EXPECT_FLOAT_EQ(machine_->GetFloat("Speed"), 0.0f);
}

}  // namespace
}  // namespace kezo::platform::test
