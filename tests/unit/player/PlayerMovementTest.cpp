// The fighter's movement in a small arena: walking and facing, the jump and air steering, walls,
// the camera's view, and input during an attack.
#include "platform/anim/Animator.h"
#include "platform/render/Camera.h"
#include "unit/player/PlayerFixture.h"

namespace kezo::player_test {
namespace {

using PlayerMovementArena = PlayerFixture;

TEST_F(PlayerMovementArena, PushingRightWalksTowardMinusXAtWalkSpeedAndFacesRight) {
    Floor();
    SpawnFighter();
    combat->currentDirection = DIRECTION::Left;
    movement->currentDirection = DIRECTION::Left;
    combat->TurnToDir(DIRECTION::Left);
    movement->InputEvent({1, 0});
    EXPECT_EQ(State(), UNITSTATE::WALK);
    EXPECT_EQ(movement->currentDirection, DIRECTION::Right);
    stick->dir = {1, 0};
    for (int i = 0; i < 30; ++i) {
        run().Step();
        EXPECT_GT(player->transform()->up().y, 0.999f) << "turning round upright, frame " << i;
    }
    // The wanted velocity carries the vertical speed plus one step of gravity; the floor's
    // friction takes a little off what the body keeps.
    const float vy = movement->fixedVelocity.y;
    EXPECT_EQ(movement->fixedVelocity, kp::Vec3(-3, vy, 0));
    const kp::Vec3 v = combat->rb->velocity();
    EXPECT_NEAR(v.x, -3.0f, 0.2f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    EXPECT_EQ(combat->currentDirection, DIRECTION::Right);
    // The animator gets the body's speed as it was before this event's velocity applies.
    EXPECT_NEAR(combat->animator->animator->GetFloat("MovementSpeed"), glm::length(v), 1e-4f);
    // Turned: the fighter's forward is (0, 0, 1) when facing Right.
    EXPECT_NEAR(player->transform()->forward().z, 1.0f, 1e-3f);

    stick->dir = {0, 1};  // up on the stick is into the screen
    Frames(10);
    EXPECT_EQ(movement->fixedVelocity.z, -1.5f);
    EXPECT_NEAR(combat->rb->velocity().z, -1.5f, 0.2f);
    stick->dir = {0, 0};
    Frames(10);
    EXPECT_NEAR(combat->rb->velocity().x, 0.0f, 1e-3f);
    EXPECT_EQ(State(), UNITSTATE::IDLE);
}

TEST_F(PlayerMovementArena, AJumpRisesStraightUpAndTheStickSteersByAFixedStepPerEvent) {
    Floor();
    SpawnFighter();
    RunUntil(1.0);
    Press(INPUTACTION::JUMP);
    EXPECT_EQ(State(), UNITSTATE::JUMPING);
    EXPECT_TRUE(movement->jumpInProgress);
    RunUntil(1.05);
    EXPECT_EQ(movement->fixedVelocity, kp::Vec3(0, 8, 0)) << "take-off at JumpForce, no sideways part";
    RunUntil(1.12);
    ASSERT_FALSE(movement->isGrounded);

    // Holding right: one movement event per physics step, each adding AirMaxSpeed x step x
    // AirAcceleration = 0.18 units per second toward screen-right (-x).
    stick->dir = {1, 0};
    std::vector<float> vx;
    float last = combat->rb->velocity().x;
    while (vx.size() < 6) {
        run().Step();
        const float now = combat->rb->velocity().x;
        if (now != last) vx.push_back(now);
        last = now;
    }
    for (size_t i = 1; i < vx.size(); ++i)
        EXPECT_NEAR(vx[i] - vx[i - 1], -0.18f, 1e-4f) << i;
    EXPECT_EQ(movement->currentDirection, DIRECTION::Right);

    while (State() == UNITSTATE::JUMPING)
        run().Step();
    EXPECT_EQ(State(), UNITSTATE::LAND);
    EXPECT_FALSE(movement->jumpInProgress);
    stick->dir = {0, 0};
    RunUntil(Now() + movement->landRecoveryTime + 0.05);
    EXPECT_EQ(State(), UNITSTATE::IDLE);
}

TEST_F(PlayerMovementArena, JumpIsRefusedWhileCarryingOrInTheAir) {
    struct Case {
        const char* what;
        bool carrying;
    } cases[] = {{"carrying an enemy", true}, {"already in the air", false}};
    for (const Case& c : cases) {
        Restart();
        Floor();
        SpawnFighter();
        RunUntil(1.0);
        if (c.carrying) {
            state->SetState(UNITSTATE::PK_PICKED_IDLE);
        } else {
            Press(INPUTACTION::JUMP);
            RunUntil(1.2);
        }
        const UNITSTATE before = State();
        const float vy = combat->rb->velocity().y;
        Press(INPUTACTION::JUMP);
        Frames(2);
        EXPECT_EQ(State(), before) << c.what;
        EXPECT_LE(combat->rb->velocity().y, vy + 1e-3f) << c.what;
    }
}

TEST_F(PlayerMovementArena, WalkingIntoAWallStopsAndStandsIdle) {
    Floor();
    Wall(-2.0f);  // its face at x = -1.5
    SpawnFighter();
    stick->dir = {1, 0};
    RunUntil(2.0);
    const kp::Vec3 p = player->transform()->position();
    EXPECT_GT(p.x, -1.5f + 0.3f - 0.05f) << "stopped short of the wall";
    EXPECT_EQ(State(), UNITSTATE::IDLE);
    EXPECT_NEAR(combat->rb->velocity().x, 0.0f, 1e-3f);
    EXPECT_NEAR(combat->rb->velocity().z, 0.0f, 1e-3f);
    // Away from the wall it walks again.
    stick->dir = {-1, 0};
    Frames(10);
    EXPECT_GT(combat->rb->velocity().x, 2.5f);
}

// The camera at z = 10 looks along -z, so screen-right is -x; the fighter stands at the right
// edge of the view.
TEST_F(PlayerMovementArena, AtTheRightEdgeOfTheViewPushingRightDoesNothingAndDepthSlidesBackIn) {
    struct Case {
        kp::Vec2 dir;
        bool slides;
    } cases[] = {{{1, 0}, false}, {{0, 1}, true}, {{0, -1}, true}};
    for (const Case& c : cases) {
        Restart();
        Floor();
        kp::GameObject* eye = Make("Main Camera", {0, 1, 10});
        eye->SetTag("MainCamera");
        eye->transform()->SetRotation(kp::LookRotation({0, 0, -1}));
        eye->AddComponent<kp::Camera>();
        // Where the view's right edge meets the fighter's line (z = 0): just inside it.
        const kp::Vec3 edge = eye->GetComponent<kp::Camera>()->ScreenToWorldPoint(
            {static_cast<float>(eye->GetComponent<kp::Camera>()->pixelWidth()), 360, 10});
        SpawnFighter({edge.x + 0.5f, 0, 0});
        ASSERT_TRUE(movement->PlayerInsideCamViewArea() == false) << "one unit ahead is out of view";
        stick->dir = c.dir;
        Frames(4);
        const kp::Vec3 v = combat->rb->velocity();
        const kp::Vec3 p = player->transform()->position();
        EXPECT_EQ(State(), UNITSTATE::IDLE);
        if (!c.slides) {
            EXPECT_NEAR(v.x, 0, 1e-3f);
            EXPECT_NEAR(v.z, 0, 1e-3f);
        } else {
            // Along the line from the camera: away from it pushing up, toward it pushing down.
            const kp::Vec2 fromCamera = glm::normalize(kp::Vec2(p.x - 0, p.z - 10)) * c.dir.y;
            const kp::Vec2 along = glm::normalize(kp::Vec2(v.x, v.z));
            EXPECT_NEAR(along.x, fromCamera.x, 0.02f) << c.dir.y;
            EXPECT_NEAR(along.y, fromCamera.y, 0.02f) << c.dir.y;
            EXPECT_GT(glm::length(kp::Vec2(v.x, v.z)), 10.0f) << "at the fighter's distance from the camera";
        }
    }
}

TEST_F(PlayerMovementArena, DuringAnAttackTheStickMovesNothingAndThePendingStepWaits) {
    Floor();
    SpawnFighter();
    stick->dir = {1, 0};
    RunUntil(1.0);
    stick->dir = {-1, 0};
    Press(INPUTACTION::PUNCH);
    ASSERT_EQ(State(), UNITSTATE::PUNCH);
    RunUntil(1.15);
    EXPECT_EQ(movement->inputDirection, kp::Vec2(-1, 0));
    EXPECT_TRUE(movement->updateVelocity) << "the last walk step waits";
    EXPECT_NEAR(combat->rb->velocity().x, 0, 1e-3f) << "the attack stopped the fighter";
    RunUntil(1.0 + combat->PunchCombo[0].duration + 0.1);
    EXPECT_NE(State(), UNITSTATE::PUNCH);
    EXPECT_NEAR(combat->rb->velocity().x, 3.0f, 0.2f);
}

}  // namespace
}  // namespace kezo::player_test
