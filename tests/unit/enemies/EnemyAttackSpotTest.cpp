// Where an engaged enemy goes to strike from: never a spot it cannot reach. A spot past a closed
// gate, or one so close to a wall that the enemy's own wall probe stops every step toward it, kept
// the enemy walking on the spot beside the fighter for good; it takes the other side or the
// nearest open spot instead, walks there and attacks.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

struct Block {
    kp::Vec3 at, size;
    int layer;
};

struct SpotCase {
    const char* what;
    std::vector<Block> blocks;
    kp::Vec3 fighterAt;
    kp::Vec3 enemyAt;
    float zSpread;                 // the enemy's depth offset, as its place in the wave gave it
    std::vector<kp::Vec3> others;  // engaged Thugs that decide before it
};

void PrintTo(const SpotCase& c, std::ostream* os) {
    *os << c.what;
}

struct EnemyAttackSpot : EnemyFixture, ::testing::WithParamInterface<SpotCase> {
    KEZO::EnemyAI* Shipped(const std::string& type, kp::Vec3 at) {
        kp::GameObject* source = kp::Resources::LoadTemplate("Enemies/" + type);
        EXPECT_NE(source, nullptr);
        return kp::Instantiate(source, at, kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
    }
};

TEST_P(EnemyAttackSpot, AnEngagedEnemyTakesASpotItCanReachAndAttacks) {
    const SpotCase& c = GetParam();
    kp::GameObject* floor = Make("Floor", {-10, -0.5f, 0}, kp::Layers::Environment);
    floor->AddComponent<kp::BoxCollider>()->size = {60, 1, 10};
    for (const Block& b : c.blocks)
        Make("Block", b.at, b.layer)->AddComponent<kp::BoxCollider>()->size = b.size;
    fighter =
        kp::Instantiate(kp::Resources::LoadTemplate("Player/Fighter1"), c.fighterAt, kp::IdentityQuat());
    auto* fighterHealth = fighter->GetComponent<KEZO::HealthSystem>();
    fighterHealth->MaxHp = fighterHealth->CurrentHp = 100000;
    for (const kp::Vec3& at : c.others)
        Shipped("Thug", at)->randomizeValues = false;
    KEZO::EnemyAI* e = Shipped("Brawler", c.enemyAt);
    e->randomizeValues = false;
    RunFor(0.2);  // past the wave's depth spread
    e->ZSpread = c.zSpread;

    int attacks = 0;
    float closest = 100;
    UNITSTATE last = e->enemyState;
    const double end = Now() + 8.0;
    while (Now() < end) {
        run().Step();
        attacks += e->enemyState == UNITSTATE::ATTACK && last != UNITSTATE::ATTACK;
        last = e->enemyState;
        closest =
            std::min(closest, std::abs(e->transform()->position().x - fighter->transform()->position().x));
    }
    EXPECT_EQ(e->enemyTactic, ENEMYTACTIC::ENGAGE);
    EXPECT_GE(attacks, 2) << "the Brawler walked on the spot; closest along x " << closest;
    EXPECT_EQ(e->range, RANGE::ATTACKRANGE);
}

INSTANTIATE_TEST_SUITE_P(
    Enemies, EnemyAttackSpot,
    ::testing::Values(
        // Level_Street, job 0 level 13 seed 3: the fighter between the Brawler and the wave's closed
        // barrier (a collider on no layer the probes look at), a Thug already on the Brawler's side:
        // the side left to it lay past the barrier, and it pushed at the barrier going round.
        SpotCase{"PastTheClosedBarrier",
                 {{{-18, 4, -0.8f}, {0.6f, 8, 7.5f}, kp::Layers::Default},
                  {{-32, 4, 3.4f}, {88, 8, 0.4f}, kp::Layers::Environment}},
                 {-17.4f, 0, 1.5f},
                 {-17.1f, 0, 2.3f},
                 0.0f,
                 {{-15.4f, 0, 1.6f}}},
        // Level_Rooftop_PG, job 1 level 30: the fighter by the front wall, the Brawler's depth
        // offset putting its spot against the wall, where its wall probe stops every step.
        SpotCase{"AgainstTheFrontWall",
                 {{{-32, 2, 3.2f}, {88, 4, 0.4f}, kp::Layers::Environment}},
                 {0, 0, 2.6f},
                 {-4, 0, 2.4f},
                 -0.5f,
                 {}}),
    [](const ::testing::TestParamInfo<SpotCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kezo::enemy_test
