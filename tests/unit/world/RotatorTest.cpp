/*
 * Runs the rotator for counted frames at 60 per second and checks its angle and the objects it
 * switches. Build makes a gate with an arm and waypoints 0 and 90, and a run either ends there or
 * loops. The last test skips Build and uses a rotator with its default settings, which spins its
 * own object instead.
 */
#include "WorldFixture.h"
#include "world/Rotate_Around.h"

namespace kezo::world_test {
namespace {

using KEZO::Rotate_Around;

struct RotatorFixture : WorldFixture {
    Rotate_Around* rotator = nullptr;
    kp::GameObject *hide = nullptr, *show = nullptr, *flip0 = nullptr, *flip1 = nullptr;
    kp::Transform* arm = nullptr;

    // A gate whose arm swings through the waypoints [0, 90].
    void Build(bool loop) {
        kp::GameObject* gate = Make("Gate");
        arm = Make("Arm")->transform();
        arm->SetParent(gate->transform());
        hide = Make("Barrier");
        show = Make("Open");
        // Starts hidden so that its appearance can mark the end of a run.
        show->SetActive(false);
        flip0 = Make("LampRed");
        flip1 = Make("LampGreen");
        rotator = gate->AddComponent<Rotate_Around>();
        rotator->isRot_From_To_Enable = true;
        rotator->Tran_Target = arm;
        rotator->Angles = {0, 90};
        rotator->isLoop = loop;
        rotator->Obj_hide = {hide};
        rotator->Obj_show = {show};
        rotator->Obj_Flipflop = {flip0, flip1};
    }
};
using RotatorWaypoints = RotatorFixture;

TEST_F(RotatorWaypoints, OneRunSwingsTo90SwitchesTheObjectsAndStops) {
    Build(false);
    Frames(2);
    EXPECT_TRUE(flip0->activeSelf()) << "the first waypoint is reached at once";
    EXPECT_FALSE(flip1->activeSelf());
    EXPECT_TRUE(hide->activeSelf());

    Frames(120);  // 90 degrees at 100 per second take about 0.9 s
    EXPECT_FALSE(rotator->isGo_Enable);
    const float stopped = rotator->currentAngle;
    // Allows 2 degrees plus one frame's step of 100/60, about 1.67, so a stop between roughly 86.3
    // and 93.7 passes.
    EXPECT_NEAR(stopped, 90.0f, 2.0f + 100.0f / 60.0f);
    EXPECT_FLOAT_EQ(stopped, arm->localEulerAngles().z);
    EXPECT_FALSE(hide->activeSelf());
    EXPECT_TRUE(show->activeSelf());
    EXPECT_TRUE(flip1->activeSelf());
    EXPECT_FALSE(flip0->activeSelf());

    Frames(30);
    EXPECT_FLOAT_EQ(rotator->currentAngle, stopped);
}

TEST_F(RotatorWaypoints, LoopingRunSwingsBackAndNeverEnds) {
    Build(true);
    Frames(70);  // past 90
    EXPECT_TRUE(flip1->activeSelf());
    // The index has wrapped from the last waypoint to the first, so the arm is now heading for 0.
    EXPECT_EQ(rotator->index, 0);
    Frames(60);  // back toward 0
    EXPECT_TRUE(rotator->isGo_Enable);
    // The hide and show lists switch at the end of a run, unlike the flip-flop pair, which follows
    // the waypoints.
    EXPECT_TRUE(hide->activeSelf()) << "a looping run never ends";
    EXPECT_FALSE(show->activeSelf());
    EXPECT_LT(rotator->currentAngle, 60.0f);
}

TEST_F(RotatorFixture, RotatorSpinsItsOwnTransformAboutUp) {
    kp::GameObject* fan = Make("Fan");
    auto* spin = fan->AddComponent<Rotate_Around>();
    Frames(30);
    // Rotate_Vec holds the step of a single frame, 100/60 degrees, so 30 frames add up to 50
    // degrees.
    EXPECT_NEAR(spin->Rotate_Vec.y, 100.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(fan->transform()->eulerAngles().y, 50.0f, 0.01f);
}

}  // namespace
}  // namespace kezo::world_test
