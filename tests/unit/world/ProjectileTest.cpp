/*
 * Sends one projectile along the x axis past a fighter, a breakable prop and an enemy, and checks
 * that the enemy alone is hurt, and just once. The receivers on the two units record the hits,
 * while the prop would betray a hit by spawning its remains. The projectile is fully configured,
 * damage included, before the first frame runs.
 */
#include "WorldFixture.h"
#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "world/BreakableObject.h"
#include "world/Projectile.h"

namespace kezo::world_test {
namespace {

using KEZO::DIRECTION;
using KEZO::Projectile;

// A damage receiver that counts what reaches it.
class ProjectileTarget : public kp::Component, public KEZO::IDamagable {
    KEZO_COMPONENT(ProjectileTarget)
  public:
    int hits = 0;
    int lastDamage = 0;
    void Hit(KEZO::DamageObject& d) override {
        ++hits;
        lastDamage = d.damage;
    }
};
KEZO_REGISTER(ProjectileTarget) {}

struct FlightCase {
    DIRECTION direction;
    bool destroyOnHit;
};

class ProjectileFlight : public WorldFixture, public ::testing::WithParamInterface<FlightCase> {};

// Along the flight: the fighter, a breakable prop, then an enemy; the projectile starts at 0.
TEST_P(ProjectileFlight, PassesThePlayerAndPropsAndHurtsEnemiesOnly) {
    // The direction's numeric value serves as a sign that mirrors the whole lane: with s = -1 the
    // enemy stands at -5 and the expected velocity is -10.
    const float s = static_cast<float>(GetParam().direction);
    auto* player =
        Unit("Hero", {s * 1.5f, 0, 0}, "Player", kp::Layers::Player)->AddComponent<ProjectileTarget>();
    kp::GameObject* crate = Make("Crate", {s * 3, 0, 0});
    crate->AddComponent<kp::BoxCollider>();
    auto* prop = crate->AddComponent<KEZO::BreakableObject>();
    prop->destroyedGO = Template("Remains");
    auto* enemy = Unit("Goon", {s * 5, 0, 0}, "Enemy", kp::Layers::Enemy)->AddComponent<ProjectileTarget>();

    kp::GameObject* knife = Make("Knife");
    knife->AddComponent<kp::SphereCollider>()->radius = 0.2f;
    knife->AddComponent<kp::Rigidbody>()->useGravity = false;
    auto* projectile = knife->AddComponent<Projectile>();
    projectile->direction = GetParam().direction;
    projectile->destroyOnHit = GetParam().destroyOnHit;
    projectile->EffectOnSpawn = Template("Spark");
    KEZO::DamageObject attack(7, nullptr);
    projectile->SetDamage(attack);

    Frames(2);
    // The collider was added as a solid one, so the projectile itself must have turned it into a
    // trigger.
    EXPECT_TRUE(knife->GetComponent<kp::Collider>()->isTrigger);
    EXPECT_NEAR(knife->GetComponent<kp::Rigidbody>()->velocity().x, s * 10, 1e-3f);
    EXPECT_EQ(CountNamed("Spark(Clone)"), 1);

    Frames(60);  // 1 s at 10 units per second: past everything
    EXPECT_EQ(player->hits, 0);
    EXPECT_EQ(CountNamed("Remains(Clone)"), 0) << "props are not hit";
    // Exactly one, even though the colliders overlap for several frames as the projectile passes
    // through.
    EXPECT_EQ(enemy->hits, 1);
    EXPECT_EQ(enemy->lastDamage, 7);
    if (GetParam().destroyOnHit) {
        // Looked up by name because the knife pointer may no longer be valid once the object is
        // destroyed.
        EXPECT_EQ(kp::FindObject("Knife"), nullptr);
    } else {
        ASSERT_NE(kp::FindObject("Knife"), nullptr);
        // One second of flight covers about 10 units, so 8 leaves some slack while still lying
        // well beyond the enemy at 5.
        EXPECT_GT(s * knife->transform()->position().x, 8.0f) << "flies on";
    }
}

INSTANTIATE_TEST_SUITE_P(Projectile, ProjectileFlight,
                         ::testing::Values(FlightCase{DIRECTION::Left, false},
                                           FlightCase{DIRECTION::Left, true},
                                           FlightCase{DIRECTION::Right, true}));

}  // namespace
}  // namespace kezo::world_test
