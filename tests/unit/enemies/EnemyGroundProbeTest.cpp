// The enemy's ground probe: the floor under the feet and a ledge under part of the footprint are
// ground; a wall beside the body is not, so a unit knocked into a wall does not climb it.
#include <algorithm>

#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

struct EnemyGroundProbe : EnemyFixture {
    // A static box on "Environment" from (x0, y0) to (x1, y1), 4 units deep around z = 0.
    static kp::GameObject* Block(const char* name, float x0, float y0, float x1, float y1) {
        kp::GameObject* g = Make(name, {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0}, kp::Layers::Environment);
        g->AddComponent<kp::BoxCollider>()->size = {x1 - x0, y1 - y0, 4};
        return g;
    }
};

TEST_F(EnemyGroundProbe, TheFloorAndALedgeCountAWallBesideTheBodyDoesNot) {
    // The fixture's enemy has a capsule of radius 0.3 with its feet at the unit's position.
    struct Case {
        const char* what;
        bool floor;       // a wide floor whose top is at y = 0
        float ledgeEdge;  // x of the right edge of a ledge (top y = 0) reaching far to the left; 0 = none
        float wallFace;   // x of the left face of a wall 3 units high from y = -1; 0 = none
        float feetY;      // the unit's height above y = 0
        bool grounded;
    };
    const Case cases[] = {
        {"on the floor", true, 0, 0, 0, true},
        {"on the floor against a wall", true, 0, 0.3f, 0, true},
        {"on the floor pressed into a wall", true, 0, 0.28f, 0, true},
        {"just above the floor", true, 0, 0, 0.15f, true},
        {"on a ledge under part of the footprint", false, -0.15f, 0, 0, true},
        {"in the air", false, 0, 0, 0, false},
        {"in the air against a wall", false, 0, 0.3f, 0, false},
        {"in the air pressed into a wall", false, 0, 0.28f, 0, false},
        {"in the air beside a ledge", false, -0.31f, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        if (c.floor) Floor();
        if (c.ledgeEdge != 0) Block("Ledge", c.ledgeEdge - 4, -1, c.ledgeEdge, 0);
        if (c.wallFace != 0) Block("Wall", c.wallFace, -1, c.wallFace + 0.4f, 2);
        KEZO::EnemyAI* e = Enemy({0, c.feetY, 0});
        e->rb->isKinematic = true;  // held in place: only the probe is under test
        Frames(1);
        EXPECT_EQ(e->IsGrounded(), c.grounded);
        EXPECT_EQ(e->isGrounded, c.grounded);
    }
}

TEST_F(EnemyGroundProbe, AUnitKnockedIntoAWallFallsBackInsteadOfClimbingIt) {
    // The fighter strikes from the left; the launch carries the unit right into a wall 3 high.
    Floor();
    const float wallTop = 3.0f;
    Block("Wall", 0.45f, -1, 0.85f, wallTop);
    Fighter({-1.0f, 0, 0});
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    e->enableAI = true;
    e->ActiveAIStates.clear();
    Frames(3);
    ASSERT_TRUE(e->IsGrounded());
    DamageObject d = Attack(fighter);
    d.knockDown = true;
    e->Hit(d);
    ASSERT_EQ(e->enemyState, UNITSTATE::KNOCKDOWN);

    float highest = 0;
    for (int i = 0; i < 600 && e->enemyState == UNITSTATE::KNOCKDOWN; ++i) {
        run().Step();
        highest = std::max(highest, e->transform()->position().y);
    }
    EXPECT_EQ(e->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);
    Frames(30);
    // The launch alone (5 units per second up) peaks near 1.3; the wall must add nothing.
    EXPECT_LT(highest, 1.5f);
    EXPECT_LT(highest, wallTop);
    EXPECT_NEAR(e->transform()->position().y, 0.0f, 0.05f);
    EXPECT_LT(e->transform()->position().x, 0.45f);
}

TEST_F(EnemyGroundProbe, AUnitThrownAgainstAWallLandsOnTheFloorNotOnTheWall) {
    Floor();
    Block("Wall", 2.0f, -1, 2.4f, 4.0f);
    Fighter({0, 0, 0}, UNITSTATE::IDLE);
    KEZO::EnemyAI* e = Enemy({1.7f, 2.0f, 0});  // high up, its side at the wall
    e->enableAI = true;
    e->ActiveAIStates.clear();
    Frames(2);
    e->rb->SetVelocity({3, 0.5f, 0});  // the throw's push, into the wall
    fighterHits->StartSequence(e->KnockDownSequence_Ix(fighter));
    for (int i = 0; i < 400 && e->enemyState == UNITSTATE::KNOCKDOWN; ++i)
        run().Step();
    ASSERT_EQ(e->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);
    // Landing is noticed as the probe, which reaches 0.2 below the feet, meets the floor.
    EXPECT_LT(e->transform()->position().y, 0.25f);
}

// The pit probe on a long floor box (the Yard's back gravel, 96 long): ground all over the band
// a unit walks in. Bullet's ray test misses the box's top at rare points there, and a unit whose
// probe fell on one saw a pit in the open and refused the step.
TEST_F(EnemyGroundProbe, APitProbeOnALongFloorFindsTheFloorEverywhere) {
    Make("Gravel_Back", {-32, -0.5f, -4.2f}, kp::Layers::Environment)->AddComponent<kp::BoxCollider>()->size =
        {96, 1, 2.8f};
    KEZO::EnemyAI* e = Enemy({-20, 0, -4});
    e->lookaheadDistance = 0.3f;
    e->moveDirection = {1, 0, 0};
    Frames(1);
    int pits = 0;
    int probes = 0;
    for (float x = -60; x <= 10; x += 0.37f)
        for (float z = -4.1f; z <= -2.9f; z += 0.013f) {
            e->transform()->SetPosition({x, 0, z});
            ++probes;
            if (e->PitfallSpotted()) {
                ++pits;
                ADD_FAILURE() << "a pit at " << x << " " << z;
            }
        }
    EXPECT_EQ(pits, 0) << "of " << probes << " probes";
}

}  // namespace
}  // namespace kezo::enemy_test
