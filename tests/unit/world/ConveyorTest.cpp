// The shipped conveyor under the shipped fighter: the belt carries a fighter standing on it along
// +x, and a fighter jumping on it hangs in the air where it left the belt.
#include "platform/physics/Rigidbody.h"
#include "unit/player/PlayerFixture.h"
#include "world/MaterialRunning.h"

namespace kezo::player_test {
namespace {

struct ConveyorArena : PlayerFixture {
    KEZO::MaterialRunning* belt = nullptr;

    // A floor with the shipped conveyor on it (its surface 0.3 up, 6 long) and the fighter
    // standing on the belt's middle.
    void Build() {
        SilentAudioPlayer();
        Floor();
        kp::GameObject* conveyor =
            kp::Instantiate(kp::Resources::LoadTemplate("Hazards/Conveyor"), {0, 0, 0}, kp::IdentityQuat());
        ASSERT_NE(conveyor, nullptr);
        belt = conveyor->GetComponentInChildren<KEZO::MaterialRunning>();
        ASSERT_NE(belt, nullptr);
        ASSERT_GT(belt->forcePush, 0);
        SpawnFighter({-1.5f, 0.35f, 0});
        RunUntil(Now() + 0.3);
        ASSERT_TRUE(movement->isGrounded);
    }
    float X() const { return player->transform()->position().x; }
};

TEST_F(ConveyorArena, TheBeltCarriesAFighterStandingOnItAndStopsWhenSwitchedOff) {
    Build();
    const float start = X();
    RunUntil(Now() + 1.5);
    EXPECT_GT(X() - start, 0.15f) << "carried along +x";

    belt->isMoveEnable = false;
    RunUntil(Now() + 1.0);  // the speed it had fades out on the belt
    const float stopped = X();
    RunUntil(Now() + 0.5);
    EXPECT_NEAR(X(), stopped, 0.02f);
}

// In the air the belt lets go: the fighter keeps the speed it left the belt with (one step of
// push at most, 0.3 units per second) instead of gaining that much every physics step.
TEST_F(ConveyorArena, AFighterJumpingOnTheBeltDoesNotDrift) {
    Build();
    Press(INPUTACTION::JUMP);
    while (movement->isGrounded && Now() < 5)
        run().Step();
    ASSERT_FALSE(movement->isGrounded);
    const kp::Rigidbody* body = player->GetComponent<kp::Rigidbody>();
    const float takeOff = X();
    const float takeOffSpeed = body->velocity().x;
    float highest = player->transform()->position().y;
    float fastest = takeOffSpeed;
    int airborne = 0;
    while (!movement->isGrounded && Now() < 5) {
        run().Step();
        if (movement->isGrounded) break;
        highest = std::max(highest, player->transform()->position().y);
        fastest = std::max(fastest, body->velocity().x);
        ++airborne;
    }
    ASSERT_GT(airborne, 20) << "a real jump";
    EXPECT_GT(highest, 1.5f) << "up through the belt's push zone";
    EXPECT_LE(takeOffSpeed, 0.35f);
    EXPECT_NEAR(fastest, takeOffSpeed, 1e-3f) << "no push while in the air";
    EXPECT_LT(X() - takeOff, 0.35f);
}

}  // namespace
}  // namespace kezo::player_test
