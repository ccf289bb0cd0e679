// Where a thrown enemy lands: within 3.6 units of the thrower when that spot is free ground, or
// else the nearest free ground along the fight's line (closer, then the thrower's other side),
// never inside a wall or a closed gate, past one, over a drop or on dead ground.
#include <string>
#include <vector>

#include "level/GameManager.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

struct ThrowLanding : EnemyFixture {
    // A static box from (x0, y0) to (x1, y1), 4 units deep around z = 0.
    static kp::GameObject* Block(const char* name, float x0, float y0, float x1, float y1, int layer) {
        kp::GameObject* g = Make(name, {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0}, layer);
        g->AddComponent<kp::BoxCollider>()->size = {x1 - x0, y1 - y0, 4};
        return g;
    }
};

TEST_F(ThrowLanding, AThrownUnitLandsOnFreeGroundNearestTheThrowersReach) {
    const int env = kp::Layers::Environment, walls = 0;  // the maps' walls and gates are on Default
    const int crates = kp::Layers::NameToLayer("DestroyableObject"),
              dead = kp::Layers::NameToLayer("DeadGround");
    struct Box {
        float x0, y0, x1, y1;
        int layer;
    };
    struct Case {
        const char* what;
        std::vector<Box> boxes;  // floors (top y = 0), walls and gates; the fighter stands at x 0
        kp::Vec3 landed;         // where the flight put the unit
        float minX, maxX;        // where its feet may end up (x; y 0, z 0)
    };
    const Box home{-30, -1, 0.5f, 0, env};  // the fighter's floor
    const Case cases[] = {
        {"open floor: 3.6 from the thrower", {home, {0.5f, -1, 30, 0, env}}, {6, 0, 0}, 3.6f, 3.6f},
        {"a crate on the way is flown over",
         {home, {0.5f, -1, 30, 0, env}, {1.5f, 0, 2.2f, 1, crates}},
         {6, 0, 0},
         3.6f,
         3.6f},
        {"a wall at the spot: just short of it",
         {home, {0.5f, -1, 30, 0, env}, {3.3f, 0, 4.5f, 8, walls}},
         {6, 0, 0},
         2.7f,
         3.06f},
        {"a closed gate on the way: this side of it",
         {home, {0.5f, -1, 30, 0, env}, {2.0f, 0, 2.4f, 8, walls}},
         {6, 0, 0},
         1.4f,
         1.7f},
        {"the floor ends: back on it", {home, {0.5f, -1, 2.0f, 0, env}}, {6, -3, 0}, 1.7f, 2.0f},
        {"dead ground at the spot: before it",
         {home, {0.5f, -1, 2.5f, 0, env}, {2.5f, -1, 5, 0, dead}, {5, -1, 30, 0, env}},
         {6, 0, 0},
         2.2f,
         2.5f},
        {"a wall before the thrower: its other side",
         {home, {0.5f, -1, 30, 0, env}, {0.35f, 0, 0.75f, 8, walls}},
         {6, 0, 0},
         -3.6f,
         -3.6f},
        {"no free ground near: where it landed",
         {{-0.5f, -1, 0.5f, 0, env}, {5, -1, 7, 0, env}},
         {6, 0, 0},
         6,
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Make("GameManager")->AddComponent<KEZO::GameManager>()->DeadGround_Layer =
            kp::Layers::GetMask({"DeadGround"});
        for (const Box& b : c.boxes)
            Block("Box", b.x0, b.y0, b.x1, b.y1, b.layer);
        Fighter({0, 0, 0}, UNITSTATE::IDLE);
        KEZO::EnemyAI* e = Enemy(c.landed);
        e->rb->isKinematic = true;  // held where the flight put it: only the placement is under test
        e->target = fighter;
        Frames(1);
        kp::LogCapture log;
        e->Check_Teleport_OnGround(3.6f, 0);
        const kp::Vec3 p = e->transform()->position();
        EXPECT_GE(p.x, c.minX - 1e-3f);
        EXPECT_LE(p.x, c.maxX + 1e-3f);
        EXPECT_NEAR(p.y, 0.0f, 1e-3f);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
        EXPECT_EQ(e->rb->position(), p);
        const bool kept = c.minX == 3.6f && c.maxX == 3.6f;
        EXPECT_EQ(log.CountContaining("Check_Teleport_OnGround, blocked there, lands at "), kept ? 0 : 1);
    }
}

}  // namespace
}  // namespace kezo::enemy_test
