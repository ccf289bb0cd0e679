// The shipped throwing knives in the fighter's hand: a punch throws one knife from the held
// copy's muzzle along the fighter's facing, the knife hurts the first enemy it reaches and flies
// past props and other bodies, and the bundle breaks on its last throw.
#include "enemies/EnemyAI.h"
#include "platform/anim/Animator.h"
#include "unit/player/PlayerFixture.h"
#include "world/Projectile.h"
#include "world/ProjectileSpawnPos.h"
#include "world/WeaponPickup.h"

namespace kezo::player_test {
namespace {

struct KnifeThrowArena : PlayerFixture {
    // The weapon record of the shipped knife bundle.
    static const KEZO::Weapon& ShippedKnives() {
        kp::GameObject* t = kp::Resources::LoadTemplate("Pickups/ThrowingKnives");
        EXPECT_NE(t, nullptr);
        return t->GetComponent<KEZO::WeaponPickup>()->weapon;
    }
    // A floor, the shipped fighter facing `facing`, and the knives in its hand.
    void Arm(const std::string& fighter = "Player/Fighter1", DIRECTION facing = DIRECTION::Right) {
        SilentAudioPlayer();
        Floor();
        SpawnFighter({0, 0, 0}, fighter);
        combat->currentDirection = facing;
        combat->equipWeapon(ShippedKnives());
        RunUntil(1.0);
    }
    static std::vector<KEZO::Projectile*> Knives() { return kp::FindObjectsOfType<KEZO::Projectile>(); }
    kp::Vec3 Muzzle() const {
        return combat->weaponBone->gameObject()
            ->GetComponentInChildren<KEZO::ProjectileSpawnPos>()
            ->transform()
            ->position();
    }
    const std::string& AnimState() const { return combat->animator->animator->currentStateName(); }
    // Steps frames until a knife is in flight (at most `seconds`); the muzzle as it was then.
    KEZO::Projectile* StepUntilThrown(double seconds, kp::Vec3* muzzle = nullptr) {
        const double end = kp::Time::timeAsDouble() + seconds;
        while (kp::Time::timeAsDouble() < end) {
            run().Step();
            if (std::vector<KEZO::Projectile*> knives = Knives(); !knives.empty()) {
                if (muzzle) *muzzle = Muzzle();
                return knives.front();
            }
        }
        return nullptr;
    }
};

// Every shipped fighter throws, either way it faces: one knife, from the muzzle, at the clip's
// release moment, flying level along the facing; a miss is gone after its lifetime.
TEST_F(KnifeThrowArena, APunchThrowsOneKnifeFromTheMuzzleAlongTheFacing) {
    struct Case {
        const char* fighter;
        DIRECTION facing;
    } cases[] = {{"Player/Fighter1", DIRECTION::Right},
                 {"Player/Fighter2", DIRECTION::Left},
                 {"Player/Fighter3", DIRECTION::Left},
                 {"Player/Fighter4", DIRECTION::Right}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fighter);
        Restart();
        Arm(c.fighter, c.facing);
        ASSERT_TRUE(combat->currentWeapon);
        const float start = Now();
        Press(INPUTACTION::PUNCH);
        EXPECT_EQ(State(), UNITSTATE::USEWEAPON);
        run().Step();
        EXPECT_EQ(AnimState(), "KnifeThrow");
        kp::Vec3 muzzle(0);
        KEZO::Projectile* knife = StepUntilThrown(0.5, &muzzle);
        ASSERT_NE(knife, nullptr);
        EXPECT_NEAR(Now() - start, 0.23f, 0.04f) << "released mid-clip, not at the press";
        const kp::Vec3 at = knife->transform()->position();
        EXPECT_NEAR(at.x, muzzle.x, 1e-3f);
        EXPECT_NEAR(at.y, muzzle.y, 1e-3f);
        EXPECT_NEAR(at.z, muzzle.z, 1e-3f);
        EXPECT_GT(at.y, 1.0f) << "thrown from about shoulder height";
        // Ahead of the fighter: a facing is the sign of its forward along x.
        EXPECT_GT((at.x - player->transform()->position().x) * static_cast<float>(c.facing), 0.3f);

        RunUntil(start + 0.55);
        ASSERT_EQ(Knives().size(), 1u);
        const kp::Vec3 later = knife->transform()->position();
        const float dir = static_cast<float>(c.facing);
        EXPECT_GT((later.x - at.x) * dir, 5.0f) << "about 20 units a second along the facing";
        EXPECT_NEAR(later.y, at.y, 0.02f);
        EXPECT_NEAR(later.z, at.z, 0.02f);
        EXPECT_EQ(State(), UNITSTATE::IDLE);
        RunUntil(start + 0.25 + 3.1);
        EXPECT_TRUE(Knives().empty()) << "a miss goes after its lifetime";
    }
}

// The knife takes the weapon's damage to an enemy four units ahead and is gone; on its way it
// passes a prop, a receiver that is not an enemy, and the thrower.
TEST_F(KnifeThrowArena, TheKnifeHurtsTheEnemyAheadAndPassesEverythingElse) {
    Arm();
    const int damage = ShippedKnives().damageObject.damage;
    ASSERT_GT(damage, 0);
    // The shipped crate, raised so that the knife's line runs through its middle.
    kp::Ref<kp::GameObject> crate =
        kp::Instantiate(kp::Resources::LoadTemplate("Props/Crate"), {-2, 0.8f, 0}, kp::IdentityQuat());
    PlayerTestEnemy* bystander = Enemy({-3, 0, 0});
    bystander->gameObject()->SetTag("Untagged");
    PlayerTestEnemy* enemy = Enemy({-4, 0, 0});
    kp::Physics::SyncTransforms();
    const float start = Now();
    Press(INPUTACTION::PUNCH);
    ASSERT_NE(StepUntilThrown(0.5), nullptr);
    RunUntil(start + 1.0);
    ASSERT_EQ(enemy->damages.size(), 1u);
    EXPECT_EQ(enemy->damages[0], damage);
    EXPECT_TRUE(Knives().empty()) << "gone on its hit";
    EXPECT_TRUE(crate) << "the prop is not broken";
    EXPECT_TRUE(bystander->damages.empty());
    EXPECT_EQ(health->CurrentHp, health->MaxHp);
}

// The knife counts wherever it lands: a shipped enemy, its mind running, loses the knives' damage
// six units ahead (hit during the throw) and ten units ahead (hit after the throw has ended and
// the fighter stands idle again).
TEST_F(KnifeThrowArena, AKnifeHurtsAShippedEnemyDuringAndAfterTheThrow) {
    for (float distance : {6.0f, 10.0f}) {
        SCOPED_TRACE(distance);
        Restart();
        Arm();
        kp::GameObject* thug = kp::Instantiate(kp::Resources::LoadTemplate("Enemies/Thug"), {-distance, 0, 0},
                                               kp::IdentityQuat());
        ASSERT_NE(thug, nullptr);
        thug->GetComponent<KEZO::EnemyActions>()->defendChance = 0;
        ASSERT_TRUE(thug->GetComponent<KEZO::EnemyAI>()->enableAI);
        auto* hp = thug->GetComponent<KEZO::HealthSystem>();
        Frames(2);
        const int before = hp->CurrentHp;
        const float start = Now();
        Press(INPUTACTION::PUNCH);
        bool idleBeforeTheHit = false;
        while (Now() < start + 1.2f && hp->CurrentHp == before) {
            run().Step();
            idleBeforeTheHit |= State() == UNITSTATE::IDLE;
        }
        EXPECT_EQ(hp->CurrentHp, before - ShippedKnives().damageObject.damage);
        EXPECT_EQ(idleBeforeTheHit, distance > 8) << "the far knife lands after the throw";
        RunUntil(start + 1.3);
        EXPECT_TRUE(Knives().empty());
    }
}

// Five throws, one use each; the fifth breaks the bundle with its break sound once its throw has
// played out, and the sixth press is a plain punch.
TEST_F(KnifeThrowArena, TheFifthThrowBreaksTheBundleAndTheSixthPressPunches) {
    kp::LogCapture log;
    Arm();
    const KEZO::Weapon& shipped = ShippedKnives();
    ASSERT_EQ(shipped.timesToUse, 5);
    ASSERT_FALSE(shipped.breakSound.empty());
    kp::Ref<kp::GameObject> held = combat->currentWeapon->playerHandPrefab;
    PlayerTestEnemy* enemy = Enemy({-4, 0, 0});
    for (int i = 1; i <= 5; ++i) {
        const float start = Now();
        Press(INPUTACTION::PUNCH);
        EXPECT_EQ(State(), UNITSTATE::USEWEAPON) << "throw " << i;
        ASSERT_TRUE(combat->currentWeapon);
        EXPECT_EQ(combat->currentWeapon->timesToUse, 5 - i);
        RunUntil(start + 0.5);
        EXPECT_TRUE(combat->currentWeapon) << "throw " << i << " plays out with the knives in hand";
        RunUntil(start + 0.9);
        EXPECT_EQ(enemy->damages.size(), static_cast<size_t>(i));
    }
    EXPECT_FALSE(combat->currentWeapon);
    EXPECT_FALSE(held) << "the hand copy is gone";
    EXPECT_EQ(log.Count(NoSound(shipped.breakSound)), 1);

    const float start = Now();
    Press(INPUTACTION::PUNCH);
    EXPECT_EQ(State(), UNITSTATE::PUNCH);
    RunUntil(start + 0.9);
    EXPECT_EQ(enemy->damages.size(), 5u);
    EXPECT_TRUE(Knives().empty());
}

}  // namespace
}  // namespace kezo::player_test
