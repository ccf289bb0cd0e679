/*
 * Strikes breakable props and checks their sound, remains, drops and survival, and how a drop is
 * chosen by weight. The weight tests call the chooser directly, with enumerated draws and with
 * random ones. The hit tests pass a DamageObject to a crate built from templates and count the
 * named clones that appear.
 */
#include <vector>

#include "WorldFixture.h"
#include "data/DamageObject.h"
#include "platform/core/Random.h"
#include "world/BreakableObject.h"

namespace kezo::world_test {
namespace {

using KEZO::BreakableObject;
using KEZO::DamageObject;
using KEZO::SpawItemClass;

using BreakableProps = WorldFixture;

struct DropCase {
    std::vector<int> chances;
    std::vector<int> expectedCounts;  // draws r = 0 .. total - 1 landing on each entry
};

class BreakableDrops : public WorldFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(BreakableDrops, EveryDrawOfTheTotalLandsOnItsEntry) {
    BreakableObject* prop = Make("Crate")->AddComponent<BreakableObject>();
    int total = 0;
    for (int chance : GetParam().chances) {
        prop->mySpawnItemList.push_back({nullptr, chance});
        total += chance;
    }
    std::vector<int> counts(GetParam().chances.size(), 0);
    // Weights act as inclusive running sums, so with several entries the first gains a draw and
    // the last loses one. For 10, 20, 70 the limits are 10, 30 and 100: draws 0 to 10 make 11, 11
    // to 30 make 20, 31 to 99 make 69. A first weight of 0 still gets draw 0.
    for (int r = 0; r < total; ++r)
        ++counts[prop->IndexForDraw(r)];
    EXPECT_EQ(counts, GetParam().expectedCounts);

    // The fixed seed keeps this repeatable; only the index range is checked, not the shares.
    kp::Random::Seed(7);
    for (int i = 0; i < 200; ++i) {
        const int drawn = prop->Index_Random_SpawnItem();
        ASSERT_GE(drawn, 0);
        ASSERT_LT(drawn, static_cast<int>(counts.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Breakable, BreakableDrops,
                         ::testing::Values(DropCase{{50, 50}, {51, 49}}, DropCase{{10, 20, 70}, {11, 20, 69}},
                                           DropCase{{0, 10}, {1, 9}}, DropCase{{30}, {30}}));

TEST_F(BreakableProps, WithoutWeightsAlwaysDropsTheFirstEntry) {
    BreakableObject* prop = Make("Crate")->AddComponent<BreakableObject>();
    // The weights add up to 0, so no draw can separate the entries and index 0 is the required
    // fallback.
    prop->mySpawnItemList = {{nullptr, 0}, {nullptr, 0}};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(prop->Index_Random_SpawnItem(), 0);
}

struct HitCase {
    int damage;
    bool destroyOnHit;
    int hits;
    int expectedRemains;  // remains and drops alike: one per counted hit
    bool expectStays;
};

class BreakableHits : public WorldFixture, public ::testing::WithParamInterface<HitCase> {};

TEST_P(BreakableHits, HitsSoundLeaveRemainsAndDropUnlessHarmless) {
    const HitCase& c = GetParam();
    SilentAudioPlayer();
    Floor(-5);
    kp::GameObject* crate = Make("Crate", {2, 0.5f, 0});
    crate->AddComponent<kp::BoxCollider>();
    BreakableObject* prop = crate->AddComponent<BreakableObject>();
    prop->hitSFX = "CrateHit";
    prop->destroyedGO = Template("Remains");
    prop->destroyOnHit = c.destroyOnHit;
    prop->mySpawnItemList = {{Template("Drop"), 1}};
    Frames(1);
    EXPECT_EQ(crate->layer(), kp::Layers::DestroyableObject);

    // Capturing starts after setup, and the missing sound's log line stands for a played sound,
    // one per counted hit.
    kp::LogCapture log;
    DamageObject attack(c.damage, nullptr);
    for (int i = 0; i < c.hits; ++i)
        prop->Hit(attack);

    EXPECT_EQ(log.Count("no sfx found with name: CrateHit"), c.expectedRemains);
    EXPECT_EQ(CountNamed("Remains(Clone)"), c.expectedRemains);
    EXPECT_EQ(CountNamed("Drop(Clone)"), c.expectedRemains);
    for (kp::GameObject* g : kp::AllGameObjects()) {
        if (g->name() != "Drop(Clone)") continue;
        // Read before another frame runs, while the drop is still exactly at the crate and gravity
        // has not slowed it.
        EXPECT_EQ(g->transform()->position(), kp::Vec3(2, 0.5f, 0));
        EXPECT_NEAR(g->GetComponent<kp::Rigidbody>()->velocity().y, 8.0f, 1e-4f) << "pops up";
    }
    Frames(1);
    EXPECT_EQ(kp::FindObject("Crate") != nullptr, c.expectStays);
}

INSTANTIATE_TEST_SUITE_P(Breakable, BreakableHits,
                         ::testing::Values(HitCase{0, true, 2, 0, true},     // harmless: nothing at all
                                           HitCase{3, true, 1, 1, false},    // breaks on the first hit
                                           HitCase{3, false, 3, 3, true}));  // stays, drops every hit

TEST_F(BreakableProps, RemainsTurnAwayFromTheAttacker) {
    BreakableObject* prop = Make("Crate", {0, 0, 0})->AddComponent<BreakableObject>();
    prop->destroyedGO = Template("Remains");
    prop->orientToImpactDir = true;
    struct Case {
        float attackerX;
        float expectedForwardZ;
    };
    // The attacker stands along x while the expected forward lies along z, across the line of the
    // blow. Its sign flips with the side: x -2 gives z -1, x 2 gives z 1.
    for (Case c : {Case{-2, -1}, Case{2, 1}}) {
        kp::GameObject* attacker = Make("Attacker", {c.attackerX, 0, 0});
        DamageObject attack(1, attacker);
        prop->Hit(attack);
        kp::GameObject* remains = kp::FindObject("Remains(Clone)");
        ASSERT_NE(remains, nullptr);
        const kp::Vec3 forward = remains->transform()->forward();
        EXPECT_NEAR(forward.z, c.expectedForwardZ, 1e-5f) << "attacker at x " << c.attackerX;
        EXPECT_NEAR(remains->transform()->up().y, 1.0f, 1e-5f);
        kp::Destroy(remains);
        kp::Destroy(attacker);
        // Lets the destruction take effect before the next pass looks up the same clone name.
        Frames(1);
    }
}

}  // namespace
}  // namespace kezo::world_test
