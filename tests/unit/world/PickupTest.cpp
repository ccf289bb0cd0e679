/*
 * Builds each pickup in code beside objects tagged "Player", runs a few frames of the headless
 * engine, and compares the diamond count, health, log lines and surviving objects with what is
 * expected. The diamond count is static state that outlives a test, so the diamond tests set it
 * before they create anything. The scene tests find results by object name, with "(Clone)" marking
 * instantiated templates. The wear cases need no scene at all: they call a plain Weapon directly
 * and read back its fields.
 */
#include "WorldFixture.h"
#include "data/GLOBAL_VALUE.h"
#include "player/HealthSystem.h"
#include "world/DiamondPickup.h"
#include "world/HealthPickup.h"
#include "world/Weapon.h"

namespace kezo::world_test {
namespace {

using KEZO::DEGENERATETYPE;
using KEZO::DiamondPickup;
using KEZO::GLOBAL_VALUE;
using KEZO::HealthPickup;
using KEZO::HealthSystem;
using KEZO::Weapon;

using PickupItems = WorldFixture;

struct RangeCase {
    kp::Vec3 player;  // the pickup sits at the origin
    bool collected;
};

// WorldFixture is an ordinary fixture without a parameter, so WithParamInterface is mixed in to
// give the test GetParam().
class PickupDiamondRange : public WorldFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PickupDiamondRange, CollectsBelowTheRangeMeasuredIn3D) {
    GLOBAL_VALUE::Diamond(5);
    Make("Hero", GetParam().player, "Player");
    kp::GameObject* diamond = Make("Diamond");
    auto* pickup = diamond->AddComponent<DiamondPickup>();
    pickup->pickupEffect = Template("Spark");
    // The static instance is already set when AddComponent returns, before any frame has run.
    EXPECT_EQ(DiamondPickup::instance.get(), pickup);

    // Three frames rather than one give a pickup that stayed alive the chance to pay again: 5 must
    // become 7, not 9 or 11.
    Frames(3);
    const bool collected = GetParam().collected;
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), collected ? 7 : 5) << "collected once, by 2";
    EXPECT_EQ(kp::FindObject("Diamond") == nullptr, collected);
    EXPECT_EQ(CountNamed("Spark(Clone)"), collected ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Pickup, PickupDiamondRange,
                         ::testing::Values(RangeCase{{0.9f, 0, 0}, true}, RangeCase{{0.5f, 0.5f, 0.5f}, true},
                                           RangeCase{{0.6f, 0, 0.8f}, false},  // exactly 1.0 away
                                           RangeCase{{0.5f, 0.9f, 0}, false},  // jumping over it
                                           RangeCase{{3, 0, 0}, false}));

TEST_F(PickupItems, DiamondFindsAPlayerThatArrivesLater) {
    GLOBAL_VALUE::Diamond(0);
    Make("Diamond")->AddComponent<DiamondPickup>();
    // These frames run with no player in the scene, so the later pickup proves that the search is
    // repeated and not done just once at the start.
    Frames(2);
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 0);
    Make("Hero", {0.2f, 0, 0}, "Player");
    Frames(2);
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 2);
}

// The expected value is current + restore held between 0 and max: 19 + 5 = 24 becomes 20, and 3 -
// 5 = -2 becomes 0.
struct HealCase {
    int current, max, restore;
    int expected;
};

class PickupHealth : public WorldFixture, public ::testing::WithParamInterface<HealCase> {};

TEST_P(PickupHealth, HealsWithinZeroAndMaxHpAndAnnouncesIt) {
    const HealCase& c = GetParam();
    kp::GameObject* hero = Make("Hero", {0.3f, 0, 0}, "Player");
    auto* health = hero->AddComponent<HealthSystem>();
    health->MaxHp = c.max;
    health->CurrentHp = c.current;
    std::vector<float> announced;
    // The event is static and the lambda holds a reference to the local vector, so the listener,
    // keyed by this fixture, must not outlive the test body.
    HealthSystem::OnHealthChange.Add(this,
                                     [&](float fraction, kp::GameObject*) { announced.push_back(fraction); });
    auto* pickup = Make("Health")->AddComponent<HealthPickup>();
    pickup->RestoreHP = c.restore;

    Frames(2);
    // Removed ahead of the checks because a failing ASSERT returns at once and would leave the
    // listener pointing at a dead vector.
    HealthSystem::OnHealthChange.Remove(this);
    EXPECT_EQ(health->CurrentHp, c.expected);
    ASSERT_FALSE(announced.empty());
    // Listeners get a fraction of MaxHp, not points: 11 of 20 arrives as 0.55. Just the last value
    // is compared, so earlier announcements do no harm.
    EXPECT_FLOAT_EQ(announced.back(), static_cast<float>(c.expected) / static_cast<float>(c.max));
    EXPECT_EQ(kp::FindObject("Health"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pickup, PickupHealth,
                         ::testing::Values(HealCase{10, 20, 1, 11},   // the default restores 1
                                           HealCase{19, 20, 5, 20},   // never above MaxHp
                                           HealCase{20, 20, 1, 20},   // already full
                                           HealCase{3, 20, -5, 0}));  // never below 0

TEST_F(PickupItems, HealthOnAPlayerWithoutHealthIsLoggedAndStillUsedUp) {
    Make("Bob", {0, 0.5f, 0}, "Player");
    Make("Health")->AddComponent<HealthPickup>();
    // Capturing starts after both objects exist, so the count covers the frames alone. One line
    // over two frames shows that the pickup does not complain again.
    kp::LogCapture log;
    Frames(2);
    EXPECT_EQ(log.CountContaining("Bob"), 1);
    EXPECT_TRUE(log.Contains("HealthSystem"));
    EXPECT_EQ(kp::FindObject("Health"), nullptr);
}

TEST_F(PickupItems, HealthUpdatePlayerFindsTheNewPlayerAndListsIt) {
    HealthPickup::updatePlayer();  // no instance yet: nothing happens
    // Placed ten units from both heroes so that it is not used up before its list is read through
    // the raw pointer.
    auto* pickup = Make("Health", {10, 0, 0})->AddComponent<HealthPickup>();
    Make("Hero", {0, 0, 0}, "Player");
    Frames(1);
    // Created after the frame has run, so this hero can be listed only if updatePlayer searches
    // the scene again.
    Make("Hero2", {0, 0, 0}, "Player");
    kp::LogCapture log;
    HealthPickup::updatePlayer();
    EXPECT_EQ(log.Count("UpdatePlayer: Players = Hero; Hero2; "), 1);
    EXPECT_EQ(pickup->Players.size(), 2u);
}

struct WearCase {
    DEGENERATETYPE type;
    int uses;
    bool used;  // a use (true) or a landed hit (false)
    int expectedUses;
    bool soundsBroken;
};

class PickupWeaponWear : public ::testing::TestWithParam<WearCase> {};

TEST_P(PickupWeaponWear, UsesAndHitsWearItWithinBounds) {
    const WearCase& c = GetParam();
    Weapon weapon;
    weapon.degenerateType = c.type;
    weapon.timesToUse = c.uses;
    // The two sounds differ so that a replaced hitSFX can be seen: a hit that leaves the weapon on
    // its last use copies breakSound over it.
    weapon.damageObject.hitSFX = "Swing";
    weapon.breakSound = "Snap";
    if (c.used)
        weapon.useWeapon();
    else
        weapon.onHitSomething();
    EXPECT_EQ(weapon.timesToUse, c.expectedUses);
    EXPECT_EQ(weapon.damageObject.hitSFX, c.soundsBroken ? "Snap" : "Swing");
}

constexpr auto kOnUse = DEGENERATETYPE::DEGENERATEONUSE;
constexpr auto kOnHit = DEGENERATETYPE::DEGENERATEONHIT;
// The break sound depends on the uses left after the hit, whichever way the weapon wears: on-hit 2
// drops to 1 and switches, on-hit 3 drops to 2 and does not, and on-use 1 stays at 1 but still
// switches. A use at 0 stays at 0 instead of going negative.
INSTANTIATE_TEST_SUITE_P(Pickup, PickupWeaponWear,
                         ::testing::Values(WearCase{kOnUse, 2, true, 1, false},
                                           WearCase{kOnUse, 0, true, 0, false},
                                           WearCase{kOnUse, 1500, true, 1000, false},  // capped at 1000
                                           WearCase{kOnUse, 1, false, 1, true},  // hit uses nothing, last one
                                           WearCase{kOnUse, 3, false, 3, false},
                                           WearCase{kOnHit, 3, false, 2, false},
                                           WearCase{kOnHit, 2, false, 1, true}));

TEST_F(PickupItems, WeaponBreaksIntoRemainsWhereTheHeldCopyIs) {
    Weapon weapon;
    weapon.BreakWeapon();  // nothing to create: no remains
    weapon.WeaponEndState = Template("Remains");
    kp::GameObject* hand = Make("BatInHand", {1, 2, 3});
    // A live scene object stands in the prefab field here, and its position (1, 2, 3) is where the
    // remains must appear.
    weapon.playerHandPrefab = hand;
    weapon.BreakWeapon();
    kp::GameObject* remains = kp::FindObject("Remains(Clone)");
    ASSERT_NE(remains, nullptr);
    EXPECT_EQ(remains->transform()->position(), kp::Vec3(1, 2, 3));
}

TEST_F(PickupItems, WeaponRecordReadsFromData) {
    kp::JsonDocument doc;
    ASSERT_TRUE(doc.Parse(R"({"weaponName": "Bat", "timesToUse": 4, "degenerateType": "DEGENERATEONHIT",
        "damageObject": {"damage": 6, "animTrigger": "BatAttack"}, "useSound": "Whoosh",
        "breakSound": "BaseballBatBreak", "WeaponEndState": {"template": "Remains"}})",
                          nullptr));
    Weapon weapon;
    kp::LoadContext ctx;
    ctx.file = "test";
    ASSERT_TRUE(kp::ReadRecord(weapon, doc.root(), ctx)) << ctx.error();
    EXPECT_EQ(weapon.weaponName, "Bat");
    EXPECT_EQ(weapon.timesToUse, 4);
    EXPECT_EQ(weapon.degenerateType, kOnHit);
    EXPECT_EQ(weapon.damageObject.damage, 6);
    EXPECT_EQ(weapon.breakSound, "BaseballBatBreak");
    // The data names the template, and comparing pointers shows that it resolves to the very
    // object LoadTemplate returns for that name.
    EXPECT_EQ(weapon.WeaponEndState.get(), Template("Remains"));
}

}  // namespace
}  // namespace kezo::world_test
