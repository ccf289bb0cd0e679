/*
 * Checks how coroutine sequences started on a component advance as the engine steps frames. The
 * tests start one or more of the Runner's coroutines, move the engine on by frames or seconds, and
 * then read the counters those coroutines raise between their waits. Several coroutines share the
 * steps counter, so a test that starts two or three of them learns from the total how many have
 * got past their wait. The fixture builds a new engine and Runner for each test, which is why the
 * counters can be compared with plain numbers. Time scale and hold are set through static calls,
 * so the tests that change them set them back before they end.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

using namespace kezo::platform;

namespace {

class Runner : public Component {
    KEZO_COMPONENT(Runner)
  public:
    int steps = 0;
    int physicsSteps = 0;
    bool childDone = false;
    // Stays at -1 unless WaitScaled resumes; left there, the elapsed-time check in the seconds
    // test fails.
    float resumedAt = -1;

    Sequence WaitScaled(float t) {
        co_await Seconds(t);
        resumedAt = Time::time();
        ++steps;
    }
    Sequence WaitUnscaled(float t) {
        co_await SecondsUnscaled(t);
        ++steps;
    }
    Sequence WaitRealtime(float t) {
        co_await SecondsRealtime(t);
        ++steps;
    }
    Sequence EveryFrame() {
        for (;;) {
            // Counts before the first wait, so StartSequence alone already adds one.
            ++steps;
            co_await NextFrame();
        }
    }
    Sequence EveryPhysicsStep() {
        for (;;) {
            // The wait comes before the count, so starting this sequence adds nothing until a
            // physics step has run.
            co_await NextPhysicsStep();
            ++physicsSteps;
        }
    }
    Sequence AtEndOfFrame() {
        co_await EndOfFrame();
        ++steps;
    }
    // The flag is read through the pointer, so the caller's bool must stay alive until the
    // sequence ends.
    Sequence WaitFlag(bool* flag) {
        auto raised = [flag] { return *flag; };
        co_await Until(raised);
        ++steps;
    }
    Sequence Child() {
        co_await Seconds(0.1f);
        childDone = true;
    }
    Sequence Parent() {
        ++steps;
        // Suspends the parent until the child has finished, so childDone is already true when
        // steps becomes 2.
        co_await Child();
        ++steps;
    }
    Sequence StopsItself() {
        ++steps;
        // Called from inside the running sequence: the body still goes on to the co_await below,
        // and it is that wait which never resumes.
        StopAllSequences();
        co_await NextFrame();
        ++steps;  // never reached
    }
};
KEZO_REGISTER(Runner) {}

struct SequenceFixture : ::testing::Test {
    kezo::testing::TestEngine engine{"", false};
    // A plain pointer that does not keep the component alive, so it must not be used once the
    // object is destroyed; the destroy test watches through a Ref instead.
    Runner* runner = nullptr;
    void SetUp() override {
        runner = GameObject::Create("R")->AddComponent<Runner>();
        engine->Step();
    }
};

}  // namespace

TEST_F(SequenceFixture, RunsAtOnceUpToTheFirstWait) {
    runner->StartSequence(runner->EveryFrame());
    EXPECT_EQ(runner->steps, 1);
    engine->Step();
    EXPECT_EQ(runner->steps, 2);
    // One count at the start, one for the single step and three more here make 5.
    engine->RunFrames(3);
    EXPECT_EQ(runner->steps, 5);
}

TEST_F(SequenceFixture, SecondsResumeOnceTheTimeHasPassed) {
    float start = Time::time();
    runner->StartSequence(runner->WaitScaled(0.5f));
    engine->RunFor(0.45f);  // 27 frames
    EXPECT_EQ(runner->steps, 0);
    // A frame is 1/60 s, so the 0.5 s wait needs 30 frames; these 6 bring the total to 33.
    engine->RunFor(0.1f);
    EXPECT_EQ(runner->steps, 1);
    // The small allowance covers float rounding in the summed frame times.
    EXPECT_GE(runner->resumedAt - start, 0.5f - 1e-4f);
}

TEST_F(SequenceFixture, TimeScaleZeroFreezesScaledWaitsOnly) {
    runner->StartSequence(runner->WaitScaled(0.2f));
    runner->StartSequence(runner->WaitUnscaled(0.2f));
    runner->StartSequence(runner->WaitRealtime(0.2f));
    Time::SetTimeScale(0);
    engine->RunFor(0.5f);
    EXPECT_EQ(runner->steps, 2);  // unscaled and real time ran on
    Time::SetTimeScale(1);
    // No scaled time passed during the freeze, so the wait still needs its full 0.2 s, which 0.25
    // s at scale 1 covers.
    engine->RunFor(0.25f);
    EXPECT_EQ(runner->steps, 3);
}

TEST_F(SequenceFixture, PhysicsStepWaitsFollowTheFixedStep) {
    runner->StartSequence(runner->EveryPhysicsStep());
    engine->RunFor(1.0f);
    // A fixed step of 0.02 s gives 50 steps in a second; one more or less depends on where the
    // steps fall against the frame edges.
    EXPECT_NEAR(runner->physicsSteps, 50, 1);
    Time::SetTimeScale(0);
    int before = runner->physicsSteps;
    engine->RunFor(0.5f);
    EXPECT_EQ(runner->physicsSteps, before);  // no physics while paused
    Time::SetTimeScale(1);
}

TEST_F(SequenceFixture, AHoldStopsScaledTimeWhateverTheScaleAndTheScaleSetMeanwhileAppliesAfter) {
    runner->StartSequence(runner->EveryPhysicsStep());
    runner->StartSequence(runner->WaitScaled(0.2f));
    runner->StartSequence(runner->WaitUnscaled(0.2f));
    Time::SetHeld(true);
    // Read after the hold begins, so any scaled time that slips through during the next half
    // second breaks the equality below.
    const double at = Time::timeAsDouble();
    const int steps = runner->physicsSteps;
    Time::SetTimeScale(2);
    engine->RunFor(0.5f);
    EXPECT_EQ(Time::timeAsDouble(), at);
    EXPECT_EQ(runner->physicsSteps, steps);
    EXPECT_EQ(runner->steps, 1);  // only the unscaled wait ran out
    // The new scale can be read back at once, though it moves no time until the hold is released.
    EXPECT_FLOAT_EQ(Time::timeScale(), 2.0f);
    Time::SetHeld(false);
    // 0.1 s at scale 2 is 0.2 s of scaled time, just enough for the scaled wait to run out and
    // bring steps to 2.
    engine->RunFor(0.1f);
    EXPECT_NEAR(Time::timeAsDouble() - at, 0.2, 1e-3);  // at the scale set while held
    EXPECT_EQ(runner->steps, 2);
    Time::SetTimeScale(1);
}

TEST_F(SequenceFixture, EndOfFrameAndUntil) {
    bool flag = false;
    runner->StartSequence(runner->AtEndOfFrame());
    runner->StartSequence(runner->WaitFlag(&flag));
    engine->Step();
    // The end-of-frame wait resumes within the same step; the other sequence keeps waiting while
    // its flag is false.
    EXPECT_EQ(runner->steps, 1);
    engine->RunFrames(3);
    EXPECT_EQ(runner->steps, 1);
    flag = true;
    engine->Step();
    EXPECT_EQ(runner->steps, 2);
}

TEST_F(SequenceFixture, NestedSequenceRunsToItsEndFirst) {
    runner->StartSequence(runner->Parent());
    EXPECT_EQ(runner->steps, 1);
    // Three frames, about half of the child's 0.1 s wait; the next 0.1 s takes it to 0.15 s and
    // past the end.
    engine->RunFor(0.05f);
    EXPECT_FALSE(runner->childDone);
    engine->RunFor(0.1f);
    EXPECT_TRUE(runner->childDone);
    EXPECT_EQ(runner->steps, 2);
    EXPECT_EQ(runner->RunningSequenceCount(), 0);
}

TEST_F(SequenceFixture, StopDisableAndDestroyEndSequences) {
    auto id = runner->StartSequence(runner->EveryFrame());
    runner->StartSequence(runner->EveryPhysicsStep());
    EXPECT_EQ(runner->RunningSequenceCount(), 2);
    // Stops only the sequence with this id; the physics one keeps running.
    runner->StopSequence(id);
    EXPECT_EQ(runner->RunningSequenceCount(), 1);

    runner->StartSequence(runner->EveryFrame());
    // Disabling ends both the remaining physics sequence and the one just started.
    runner->SetEnabled(false);
    EXPECT_EQ(runner->RunningSequenceCount(), 0);
    int steps = runner->steps;
    engine->RunFrames(3);
    EXPECT_EQ(runner->steps, steps);

    runner->SetEnabled(true);
    runner->StartSequence(runner->Parent());
    Ref<Runner> ref(runner);
    Destroy(runner->gameObject());
    // The step lets the destruction take effect, after which the Ref reads false.
    engine->Step();
    EXPECT_FALSE(ref);
    engine->RunFor(0.3f);  // the destroyed child wait must not resume
}

TEST_F(SequenceFixture, ASequenceMayStopItself) {
    runner->StartSequence(runner->StopsItself());
    engine->RunFrames(2);
    EXPECT_EQ(runner->steps, 1);
    EXPECT_EQ(runner->RunningSequenceCount(), 0);
}

TEST_F(SequenceFixture, DeactivatedOwnerCannotStartSequences) {
    runner->gameObject()->SetActive(false);
    LogCapture log;
    Log::SetEcho(false);
    // Calling EveryFrame() only creates the sequence without running its body, so a refused start
    // leaves steps at 0.
    EXPECT_FALSE(runner->StartSequence(runner->EveryFrame()));
    Log::SetEcho(true);
    EXPECT_EQ(runner->steps, 0);
    EXPECT_TRUE(log.Contains("not active"));
}
