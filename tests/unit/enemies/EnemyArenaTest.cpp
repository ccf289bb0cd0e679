// The shipped enemies against the shipped fighter, with their real animation: each type walks
// up, faces the fighter, and its clips' contact events land its attacks.
#include <algorithm>
#include <cmath>

#include "data/UnitState.h"
#include "platform/core/Resources.h"
#include "player/PlayerCombat.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

struct EnemyArena : EnemyFixture {};

TEST_F(EnemyArena, EachShippedTypeWalksUpAndHitsTheFighter) {
    for (const char* type : {"Thug", "Brawler", "Striker", "Boss"}) {
        SCOPED_TRACE(type);
        Restart();
        Floor();
        fighter =
            kp::Instantiate(kp::Resources::LoadTemplate("Player/Fighter1"), kp::Vec3(0), kp::IdentityQuat());
        auto* fighterHealth = fighter->GetComponent<KEZO::HealthSystem>();
        fighterHealth->MaxHp = fighterHealth->CurrentHp = 1000;
        kp::GameObject* source = kp::Resources::LoadTemplate(std::string("Enemies/") + type);
        ASSERT_NE(source, nullptr);
        auto* e =
            kp::Instantiate(source, kp::Vec3(-5, 0, 0.4f), kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
        kp::LogCapture log;
        RunFor(0.5);
        EXPECT_EQ(e->enemyState, UNITSTATE::WALK);
        EXPECT_EQ(e->currentDirection, DIRECTION::Left);  // toward the fighter at larger x
        EXPECT_FALSE(e->enemyName.empty());
        float closest = 100;
        float lowestUp = 1;
        const double end = Now() + 7.5;
        while (Now() < end) {
            run().Step();
            closest = std::min(closest,
                               std::abs(e->transform()->position().x - fighter->transform()->position().x));
            lowestUp = std::min(lowestUp, e->transform()->up().y);
        }
        EXPECT_GT(log.Count("Enemy Checkforhit"), 1);
        EXPECT_LT(fighterHealth->CurrentHp, 1000);
        EXPECT_LE(closest, e->attackRangeDistance);
        EXPECT_GT(lowestUp, 0.999f);  // upright all along
    }
}

}  // namespace
}  // namespace kezo::enemy_test
