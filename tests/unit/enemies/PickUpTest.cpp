// Pick-up-and-throw with the shipped fighter and a shipped enemy: the lift test, carrying in the
// hand, a failed lift and the throw.
#include "data/UnitState.h"
#include "platform/core/Resources.h"
#include "player/InputManager.h"
#include "player/PlayerCombat.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

struct PickUp : EnemyFixture {
    KEZO::PlayerCombat* combat = nullptr;

    // The shipped fighter at the origin, facing Right (toward -x).
    void SpawnFighter() {
        kp::GameObject* source = kp::Resources::LoadTemplate("Player/Fighter1");
        ASSERT_NE(source, nullptr);
        fighter = kp::Instantiate(source, kp::Vec3(0), kp::IdentityQuat());
        combat = fighter->GetComponent<KEZO::PlayerCombat>();
        fighterState = fighter->GetComponent<KEZO::UnitState>();
        Frames(2);
    }
    // A shipped enemy lying on the ground at x, its mind on but deciding nothing.
    KEZO::EnemyAI* LyingEnemy(float x) {
        kp::GameObject* source = kp::Resources::LoadTemplate("Enemies/Thug");
        EXPECT_NE(source, nullptr);
        auto* e =
            kp::Instantiate(source, kp::Vec3(x, 0, 0), kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
        e->ActiveAIStates.clear();
        Frames(2);
        e->enemyState = UNITSTATE::KNOCKDOWNGROUNDED;
        return e;
    }
    void Lift() {
        fighterState->currentState = UNITSTATE::PK_PICKUP;
        combat->Check4PickUp();
    }
};

TEST_F(PickUp, TheFirstPickableEnemyInTheBoxIsLiftedIntoTheHand) {
    Floor();
    SpawnFighter();
    KEZO::EnemyAI* first = LyingEnemy(-0.7f);
    KEZO::EnemyAI* second = LyingEnemy(-1.0f);
    // A held weapon's hand copy (no rigid body) goes at the lift.
    kp::GameObject* handCopy = Make("BatInHand");
    handCopy->transform()->SetParent(combat->weaponBone.get(), false);
    const kp::Ref<kp::GameObject> copy(handCopy);

    kp::LogCapture log;
    Lift();
    EXPECT_EQ(log.Count("Check4Pickup damagableObject :8"), 1);
    EXPECT_EQ(fighterState->currentState, UNITSTATE::PK_PICKED_IDLE);
    EXPECT_EQ(first->enemyState, UNITSTATE::PK_BePICKUP);
    EXPECT_EQ(second->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);
    EXPECT_EQ(first->transform()->parent(), combat->weaponBone.get());
    EXPECT_NEAR(glm::length(first->transform()->localPosition() -
                            (kp::Vec3(0, 0.62f, 0) - first->pickupPos->localPosition())),
                0.0f, 1e-5f);
    EXPECT_FALSE(first->capsule->enabled());
    EXPECT_TRUE(first->rb->isKinematic);
    EXPECT_TRUE(first->GetComponent<KEZO::HealthSystem>()->invulnerable);
    EXPECT_FALSE(first->transform()->Find("BlobShadow")->gameObject()->activeSelf());
    Frames(1);
    EXPECT_FALSE(copy);

    // Carried along: the enemy follows the hand, and hits cannot hurt it.
    fighter->transform()->SetPosition({2, 0, 0});
    Frames(3);
    EXPECT_GT(first->transform()->position().x, 1.0f);
    EXPECT_EQ(first->enemyState, UNITSTATE::PK_BePICKUP);
}

TEST_F(PickUp, ALiftThatCutsAPunchShortKeepsTheEnemyInHand) {
    Floor();
    SpawnFighter();
    KEZO::EnemyAI* e = LyingEnemy(-0.7f);
    e->enemyState = UNITSTATE::IDLE;        // standing while the punch starts, so it is a plain punch
    combat->PunchCombo[0].duration = 0.8f;  // a slow punch, still running once the lift has lifted
    KEZO::InputManager::CombatInputEvent(KEZO::INPUTACTION::PUNCH);
    ASSERT_EQ(fighterState->currentState, UNITSTATE::PUNCH);
    e->enemyState = UNITSTATE::KNOCKDOWNGROUNDED;  // floored in the middle of the punch
    Frames(1);
    ASSERT_TRUE(combat->isEnemyDown_inRange);
    KEZO::InputManager::CombatInputEvent(KEZO::INPUTACTION::PK_PICKUP);
    ASSERT_EQ(fighterState->currentState, UNITSTATE::PK_PICKUP);
    // Long past the punch's own end: the fighter still carries the enemy.
    RunFor(1.5);
    EXPECT_EQ(e->enemyState, UNITSTATE::PK_BePICKUP);
    EXPECT_TRUE(fighterState->currentState == UNITSTATE::PK_PICKED_IDLE ||
                fighterState->currentState == UNITSTATE::PK_PICKED_WAKING)
        << kp::EnumName(fighterState->currentState);
}

TEST_F(PickUp, ALiftWithNobodyToLiftFails) {
    Floor();
    SpawnFighter();
    LyingEnemy(3.0f);  // behind the fighter
    kp::LogCapture log;
    Lift();
    EXPECT_EQ(log.Count("PK_Pickup_Fail"), 1);
    EXPECT_EQ(fighterState->currentState, UNITSTATE::IDLE);
}

TEST_F(PickUp, TheThrowLetsTheEnemyGoMarkedAsThrown) {
    // How far a throw flies depends on the enemy's mass; the landing keeps it near the fighter.
    Make("LongFloor", {0, -0.5f, 0}, kp::Layers::Environment)->AddComponent<kp::BoxCollider>()->size = {
        200, 1, 10};
    SpawnFighter();
    KEZO::EnemyAI* e = LyingEnemy(-0.8f);
    Lift();
    ASSERT_EQ(e->enemyState, UNITSTATE::PK_BePICKUP);
    fighterState->currentState = UNITSTATE::PK_THROW;
    kp::LogCapture log;
    combat->Check4Throw();
    EXPECT_EQ(log.Count("PlayerCombat Check4Throw"), 1);
    EXPECT_EQ(log.Count("Throwed " + e->gameObject()->name()), 1);
    EXPECT_TRUE(e->isThrowMe_Push);
    EXPECT_EQ(fighterState->currentState, UNITSTATE::IDLE);
    EXPECT_EQ(e->transform()->parent(), nullptr);
    EXPECT_FALSE(e->rb->isKinematic);
    EXPECT_TRUE(e->capsule->enabled());
    EXPECT_FALSE(e->GetComponent<KEZO::HealthSystem>()->invulnerable);
    EXPECT_TRUE(e->transform()->Find("BlobShadow")->gameObject()->activeSelf());
    // The push sends it forward (the fighter faces -x) and up; it lands near the fighter at the
    // depth it had in the hand, hurt by the fall, and lies down.
    const kp::Vec3 start = e->transform()->position();
    RunFor(0.1);
    EXPECT_LT(e->transform()->position().x, start.x - 0.25f);
    for (int i = 0; i < 400 && e->enemyState == UNITSTATE::KNOCKDOWN; ++i)
        run().Step();
    EXPECT_EQ(e->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);
    EXPECT_LE(glm::length(e->transform()->position() - fighter->transform()->position()), 3.6f + 0.15f);
    EXPECT_NEAR(e->transform()->position().z, start.z, 1e-3f);
    EXPECT_EQ(Hp(e), 20 - 12);

    // Nothing is carried any more: a second throw does nothing.
    log.Clear();
    combat->Check4Throw();
    EXPECT_EQ(log.Count("PlayerCombat Check4Throw"), 0);
}

// A thrown enemy lifted again while it lies after the landing is the fighter's until the next
// throw, and that throw flies to its landing: the first throw's stand-up, still waiting on the
// fighter when the lift came, neither stands the carried enemy up nor ends the second flight.
TEST_F(PickUp, AThrownEnemyLiftedAgainWhileItLiesFliesItsSecondThrowThrough) {
    Make("LongFloor", {0, -0.5f, 0}, kp::Layers::Environment)->AddComponent<kp::BoxCollider>()->size = {
        200, 1, 10};
    SpawnFighter();
    kp::GameObject* source = kp::Resources::LoadTemplate("Enemies/Brawler");
    ASSERT_NE(source, nullptr);
    auto* e =
        kp::Instantiate(source, kp::Vec3(-0.8f, 0, 0), kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
    ASSERT_TRUE(e->enableAI);
    ASSERT_GT(e->KnockdownTimeout, 0.5f);
    Frames(2);
    auto* health = e->GetComponent<KEZO::HealthSystem>();
    health->MaxHp = health->CurrentHp = 100;  // two throws' landings do not kill it
    const auto throwIt = [&] {
        fighterState->currentState = UNITSTATE::PK_THROW;
        combat->Check4Throw();
        for (int i = 0; i < 400 && e->enemyState == UNITSTATE::KNOCKDOWN; ++i)
            run().Step();
    };
    e->enemyState = UNITSTATE::KNOCKDOWNGROUNDED;
    Lift();
    ASSERT_EQ(e->enemyState, UNITSTATE::PK_BePICKUP);
    throwIt();
    ASSERT_EQ(e->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);

    // The fighter steps up to it while it lies and lifts it again.
    const kp::Vec3 lying = e->transform()->position();
    fighter->transform()->SetPosition({lying.x + 0.8f, 0, lying.z});
    if (auto* body = fighter->GetComponent<kp::Rigidbody>()) body->SetPosition({lying.x + 0.8f, 0, lying.z});
    Frames(1);
    Lift();
    ASSERT_EQ(e->enemyState, UNITSTATE::PK_BePICKUP);
    fighterState->currentState = UNITSTATE::PK_PICKED_IDLE;
    RunFor(e->KnockdownTimeout + e->standUpTime + 0.5);
    EXPECT_EQ(e->enemyState, UNITSTATE::PK_BePICKUP) << "still in the hands";

    std::vector<UNITSTATE> states;
    fighterState->currentState = UNITSTATE::PK_THROW;
    combat->Check4Throw();
    for (int i = 0; i < 120; ++i) {
        run().Step();
        if (states.empty() || states.back() != e->enemyState) states.push_back(e->enemyState);
    }
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], UNITSTATE::KNOCKDOWN);
    EXPECT_EQ(states[1], UNITSTATE::KNOCKDOWNGROUNDED) << "the flight ends on the floor, not standing";
}

// A fighter knocked down while it carries lets the enemy go, and the enemy's model plays the
// knock-down from the hands to the floor: it does not stay in the held pose while the unit
// falls, lies and stands up. (The release's flight can land at once; its landing's trigger used
// to replace the knock-down's first one before the model had taken it.)
TEST_F(PickUp, AnEnemyLetGoByAFighterKnockedDownPlaysItsKnockDown) {
    Floor();
    SpawnFighter();
    kp::GameObject* source = kp::Resources::LoadTemplate("Enemies/Brawler");
    ASSERT_NE(source, nullptr);
    auto* e =
        kp::Instantiate(source, kp::Vec3(-0.7f, 0, 0), kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
    auto* striker =
        kp::Instantiate(source, kp::Vec3(1.0f, 0, 0), kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
    ASSERT_TRUE(e->enableAI);
    striker->enableAI = false;
    Frames(2);
    e->enemyState = UNITSTATE::KNOCKDOWNGROUNDED;
    Lift();
    ASSERT_EQ(e->enemyState, UNITSTATE::PK_BePICKUP);
    RunFor(0.4);
    ASSERT_EQ(e->animator->animator->currentStateName(), "Held");
    fighterState->currentState = UNITSTATE::PK_PICKED_IDLE;
    DamageObject d = Attack(striker->gameObject(), 3);
    d.knockDown = true;
    combat->Hit(d);
    std::vector<std::string> poses;
    for (int i = 0; i < 120; ++i) {
        run().Step();
        const std::string& pose = e->animator->animator->currentStateName();
        if (poses.empty() || poses.back() != pose) poses.push_back(pose);
    }
    ASSERT_GE(poses.size(), 2u);
    EXPECT_EQ(poses[0], "KnockDown_Up");
    EXPECT_EQ(poses.back(), "KnockDown_End") << "lying on the floor";
    EXPECT_EQ(e->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);
    EXPECT_LT(e->transform()->position().y, 0.1f);
}

// The fighter dies with an enemy in its hands: the enemy, its mind running until the death turns
// every mind off, drops to the floor, takes the landing's damage and lies down; it does not hang
// in the air where the hand let it go.
TEST_F(PickUp, DeathWhileCarryingDropsTheEnemyToTheFloorWithTheLandingDamage) {
    Floor();
    SpawnFighter();
    kp::GameObject* source = kp::Resources::LoadTemplate("Enemies/Thug");
    ASSERT_NE(source, nullptr);
    auto* e =
        kp::Instantiate(source, kp::Vec3(-0.7f, 0, 0), kp::IdentityQuat())->GetComponent<KEZO::EnemyAI>();
    ASSERT_TRUE(e->enableAI);
    Frames(2);
    e->enemyState = UNITSTATE::KNOCKDOWNGROUNDED;
    Lift();
    ASSERT_EQ(e->enemyState, UNITSTATE::PK_BePICKUP);
    RunFor(0.3);
    const float held = e->transform()->position().y;
    ASSERT_GT(held, 0.5f) << "up in the hands";

    kp::LogCapture log;
    fighter->GetComponent<KEZO::HealthSystem>()->SubstractHealth(1000);
    EXPECT_EQ(log.Count("Die when pickup"), 1);
    EXPECT_FALSE(e->enableAI);
    EXPECT_EQ(e->transform()->parent(), nullptr);
    RunFor(1.5);
    EXPECT_EQ(log.Count("Enemy be Throwed _HitGround"), 1);
    EXPECT_LT(e->transform()->position().y, 0.1f) << "on the floor";
    EXPECT_EQ(Hp(e), 20 - 12);
    EXPECT_TRUE(e->enemyState == UNITSTATE::KNOCKDOWNGROUNDED || e->enemyState == UNITSTATE::STANDUP)
        << kp::EnumName(e->enemyState);
}

}  // namespace
}  // namespace kezo::enemy_test
