// The enemy body: attacks in list order, blocking, hits on a lying unit, the knock-down count,
// the knock-down launch, the thrown landing, names, facing and root motion.
#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/core/TextAsset.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "player/HealthBar.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

// Puts an enemy under direct control and checks how its body answers to attacks, hits, throws and
// walking orders. Quiet takes the decisions out of the mind, so state changes come from the calls
// a test makes and from the timed sequences they start. Tests set enemyState or the knock-down
// count by hand, act, then step frames when a sequence or physics has to move on. Tables of cases
// mostly call Restart so that no unit or running sequence carries over; the knock-down table keeps
// one enemy because its count builds up. Along x, DIRECTION::Left means +x and Right means -x.
struct EnemyActions : EnemyFixture {
    // The mind is on but decides nothing, so only the test and the scheduled calls move the unit.
    static void Quiet(KEZO::EnemyAI* e) {
        e->enableAI = true;
        e->ActiveAIStates.clear();
    }
    int CountNamed(const std::string& name) const {
        int n = 0;
        for (kp::GameObject* g : kp::AllGameObjects(true))
            n += g->name() == name && !g->destroyRequested();
        return n;
    }
};

TEST_F(EnemyActions, AttacksPlayInListOrderEachWithItsDamageAndDuration) {
    struct Case {
        size_t attacks;
        std::vector<size_t> order;
    };
    for (const Case& c : {Case{3, {0, 1, 2, 0}}, Case{1, {0, 0, 0}}}) {
        SCOPED_TRACE(c.attacks);
        Restart();
        Floor();
        Fighter({-1.0f, 0, 0});
        KEZO::EnemyAI* e = Enemy({0, 0, 0});
        e->AttackList.resize(c.attacks);
        Quiet(e);
        Frames(3);
        for (size_t k : c.order) {
            const DamageObject expected = e->AttackList[k];
            e->ATTACK();
            EXPECT_EQ(e->enemyState, UNITSTATE::ATTACK);
            EXPECT_EQ(e->lastAttack.animTrigger, expected.animTrigger);
            EXPECT_EQ(e->lastAttack.inflictor.get(), e->gameObject());
            EXPECT_EQ(e->currentDirection, DIRECTION::Right);  // toward the fighter on its left
            // No clip plays its contact event here, so the test calls CheckForHit itself to land
            // the current attack.
            e->CheckForHit();
            ASSERT_FALSE(fighterHits->damages.empty());
            EXPECT_EQ(fighterHits->damages.back(), expected.damage);
            EXPECT_EQ(fighterHits->triggers.back(), expected.animTrigger);
            // The two runs add up to duration + 0.05, so the state is read 0.05 s before the
            // attack should end and 0.05 s after.
            RunFor(expected.duration - 0.05);
            EXPECT_EQ(e->enemyState, UNITSTATE::ATTACK);
            RunFor(0.1);
            EXPECT_EQ(e->enemyState, UNITSTATE::IDLE);
        }
        EXPECT_EQ(fighterHits->damages.size(), c.order.size());
    }
}

TEST_F(EnemyActions, BlockingFollowsDefendChanceStateAndOverride) {
    struct Case {
        float chance;
        UNITSTATE state;
        bool duringAttack;
        bool override;
        bool blocked;
    };
    // Chances of 0 and 100 take the luck out of the result. At 100 a unit blocks when idle,
    // walking or defending, blocks during its own attack if canDefendDuringAttack is set, and does
    // not block an attack with DefenceOverride.
    const Case cases[] = {
        {0, UNITSTATE::IDLE, false, false, false},     {0, UNITSTATE::WALK, false, false, false},
        {0, UNITSTATE::DEFEND, false, false, false},   {100, UNITSTATE::IDLE, false, false, true},
        {100, UNITSTATE::WALK, false, false, true},    {100, UNITSTATE::DEFEND, false, false, true},
        {100, UNITSTATE::ATTACK, false, false, false}, {100, UNITSTATE::ATTACK, true, false, true},
        {100, UNITSTATE::IDLE, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chance) + " " + kp::EnumName(c.state) +
                     (c.override ? " override" : ""));
        Restart();
        Floor();
        Fighter({-1.0f, 0, 0});
        KEZO::EnemyAI* e = Enemy({0, 0, 0});
        Quiet(e);
        e->defendChance = c.chance;
        e->canDefendDuringAttack = c.duringAttack;
        Frames(2);
        for (int hit = 0; hit < 5; ++hit) {
            e->enemyState = c.state;
            // An unblocked hit is counted, and the third would give KNOCKDOWN where the case
            // expects HIT, so the count restarts before each of the five hits. Health stays clear
            // of death too: 20 - 5 * 2 = 10.
            e->_knockdownCount = 0;
            DamageObject d = Attack(fighter, 2);
            d.DefenceOverride = c.override;
            const int before = Hp(e);
            e->Hit(d);
            EXPECT_EQ(e->enemyState, c.blocked ? UNITSTATE::DEFEND : UNITSTATE::HIT);
            EXPECT_EQ(Hp(e), c.blocked ? before : before - 2);
        }
    }
}

TEST_F(EnemyActions, ALyingUnitIsStruckOnlyByGroundAttacks) {
    Floor();
    Fighter({-1.0f, 0, 0});
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    Quiet(e);
    // The time spent lying is 0 by default in these tests, so it is set to 0.5 to make it visible
    // in the recovery time checked below.
    e->KnockdownTimeout = 0.5f;
    Frames(2);
    e->enemyState = UNITSTATE::KNOCKDOWNGROUNDED;

    DamageObject punch = Attack(fighter, 3);
    punch.hitSFX = "DefaultHit";
    e->Hit(punch);
    Frames(1);
    EXPECT_EQ(Hp(e), 20);
    EXPECT_EQ(e->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);
    EXPECT_EQ(e->_knockdownCount, 0);
    EXPECT_EQ(CountNamed("HitEffect(Clone)"), 0);

    DamageObject groundPunch = punch;
    groundPunch.isGroundAttack = true;
    const float struck = Now();
    e->Hit(groundPunch);
    EXPECT_EQ(Hp(e), 17);
    EXPECT_EQ(e->enemyState, UNITSTATE::GROUNDHIT);
    EXPECT_EQ(e->_knockdownCount, 0);
    Frames(1);
    EXPECT_EQ(CountNamed("HitEffect(Clone)"), 1);
    // Back on its feet after KnockdownTimeout + standUpTime.
    RunUntil(struck + 0.5 + 1.1 - 0.05);
    EXPECT_EQ(e->enemyState, UNITSTATE::GROUNDHIT);
    RunUntil(struck + 0.5 + 1.1 + 0.05);
    EXPECT_EQ(e->enemyState, UNITSTATE::IDLE);
}

TEST_F(EnemyActions, EveryThirdCountedHitKnocksDown) {
    Floor();
    Fighter({-1.0f, 0, 0});
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    Quiet(e);
    Frames(2);
    struct Step {
        const char* what;
        UNITSTATE before;
        float chance;
        bool knockDown;
        UNITSTATE after;
        int count;
    };
    // The count carries over from row to row: the plain hit makes it 1, a block and a hit in
    // flight leave it at 1, the knock-down attack counts as well and makes it 2, and the next hit
    // is the third, which knocks down and puts it back to 0. That third hit has knockDown false
    // and meets a unit in STANDUP, so the count alone causes the fall.
    const Step steps[] = {
        {"plain", UNITSTATE::IDLE, 0, false, UNITSTATE::HIT, 1},
        {"blocked", UNITSTATE::IDLE, 100, false, UNITSTATE::DEFEND, 1},
        {"ignored while flying", UNITSTATE::KNOCKDOWN, 0, false, UNITSTATE::KNOCKDOWN, 1},
        {"knock-down attack", UNITSTATE::IDLE, 0, true, UNITSTATE::KNOCKDOWN, 2},
        {"third counted", UNITSTATE::STANDUP, 0, false, UNITSTATE::KNOCKDOWN, 0},
        {"counting again", UNITSTATE::IDLE, 0, false, UNITSTATE::HIT, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // No frame runs between the rows, so a sequence begun by one row gets no time to change
        // the state set here for the next.
        e->enemyState = s.before;
        e->defendChance = s.chance;
        DamageObject d = Attack(fighter);
        d.knockDown = s.knockDown;
        e->Hit(d);
        EXPECT_EQ(e->enemyState, s.after);
        EXPECT_EQ(e->_knockdownCount, s.count);
    }
}

TEST_F(EnemyActions, AKillingHitShowsTheHitButNoReaction) {
    Floor();
    Fighter({-1.0f, 0, 0});
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    Quiet(e);
    Frames(2);
    e->GetComponent<KEZO::HealthSystem>()->CurrentHp = 2;
    // One more counted hit would be the third. The count stays at 2 and the state is DEATH, so a
    // lethal hit is not counted and starts no knock-down. Health stops at 0 although 2 - 5 would
    // be -3.
    e->_knockdownCount = 2;
    DamageObject d = Attack(fighter, 5);
    e->Hit(d);
    EXPECT_EQ(Hp(e), 0);
    EXPECT_TRUE(e->isDead);
    EXPECT_EQ(e->enemyState, UNITSTATE::DEATH);
    EXPECT_EQ(e->_knockdownCount, 2);
    // A Ready call still scheduled would later put the dead unit back into IDLE.
    EXPECT_FALSE(e->IsInvoking("Ready"));
    Frames(1);
    EXPECT_EQ(CountNamed("HitEffect(Clone)"), 1);
    EXPECT_EQ(e->gameObject()->layer(), kp::Layers::Default);
}

TEST_F(EnemyActions, AKnockDownLaunchesAwayFromTheAttackerAndLandsFacingIt) {
    Floor();
    Fighter({-1.0f, 0, 0});
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    Quiet(e);
    Frames(3);
    ASSERT_TRUE(e->IsGrounded());
    DamageObject d = Attack(fighter);
    d.knockDown = true;
    e->Hit(d);
    ASSERT_EQ(e->enemyState, UNITSTATE::KNOCKDOWN);
    kp::Vec3 launch(0);
    // The launch may come some steps after the hit, so the first upward velocity is kept. If none
    // comes within 20 steps, launch stays zero and the checks below fail.
    for (int i = 0; i < 20 && launch.y == 0; ++i) {
        run().Step();
        if (e->fixedVelocity.y > 0) launch = e->fixedVelocity;
    }
    EXPECT_FLOAT_EQ(launch.x, 4.0f);
    EXPECT_FLOAT_EQ(launch.y, 5.0f);
    EXPECT_FLOAT_EQ(launch.z, 0.0f);
    EXPECT_EQ(e->currentDirection, DIRECTION::Right);
    // The unit's front is its own +X, so facing -x is half a turn about y, which points forward at
    // -z.
    EXPECT_NEAR(e->transform()->forward().z, -1.0f, 1e-4f);

    for (int i = 0; i < 300 && e->enemyState == UNITSTATE::KNOCKDOWN; ++i)
        run().Step();
    EXPECT_EQ(e->enemyState, UNITSTATE::KNOCKDOWNGROUNDED);
    EXPECT_GT(e->transform()->position().x, 1.0f);
    EXPECT_EQ(e->currentDirection, DIRECTION::Right);
    // Slide 0.5 s, lie KnockdownTimeout (0), stand up, and Ready standUpTime later.
    RunFor(0.6);
    EXPECT_EQ(e->enemyState, UNITSTATE::STANDUP);
    // STANDUP began 0.5 s after landing, and Ready is due 1.1 s later at 1.6 s; this run ends at
    // 0.6 + 1.15 = 1.75 s.
    RunFor(1.15);
    EXPECT_EQ(e->enemyState, UNITSTATE::IDLE);
}

TEST_F(EnemyActions, AThrownUnitLandsNearTheThrowerAtItsDepthAndLosesTwelve) {
    // A landing costs 12, so 20 leaves 8 and a live unit, while 12 leaves exactly 0, which counts
    // as dead.
    for (int hp : {20, 12}) {
        SCOPED_TRACE(hp);
        Restart();
        Floor();
        Fighter({0, 0, 0}, UNITSTATE::IDLE);
        KEZO::EnemyAI* e = Enemy({1.5f, 0.2f, 0});
        Quiet(e);
        e->GetComponent<KEZO::HealthSystem>()->CurrentHp = hp;
        Frames(2);
        kp::LogCapture log;
        // The throw's push, drifting in depth on the way.
        e->rb->SetVelocity({6, 4, 1.5f});
        // The sequence must set KNOCKDOWN before its first wait, because the loop below stops as
        // soon as the state is anything else and the landing would not be logged yet.
        fighterHits->StartSequence(e->KnockDownSequence_Ix(fighter));
        for (int i = 0; i < 400 && e->enemyState == UNITSTATE::KNOCKDOWN; ++i)
            run().Step();
        ASSERT_EQ(log.Count("Enemy be Throwed _HitGround"), 1);
        EXPECT_EQ(log.CountContaining("Check_Teleport_OnGround, newPos = "), 1);
        const kp::Vec3 p = e->transform()->position();
        // Together with the next check this puts the unit on the fighter's +x side, between 3.3
        // and 3.6 + 0.15 = 3.75 units away, however far the push would carry it.
        EXPECT_LE(glm::length(p - fighter->transform()->position()), 3.6f + 0.15f);
        EXPECT_GT(p.x, 3.3f);
        // The push had 1.5 of z velocity, so a depth of 0 shows that landing brings the unit back
        // to the thrower's z.
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
        EXPECT_EQ(Hp(e), hp - 12);
        EXPECT_EQ(e->isDead, hp <= 12);
        // The flight goes on to its end; a unit that died on landing stays dead, not standing up.
        RunFor(0.6 + 1.15);
        EXPECT_EQ(e->enemyState, hp <= 12 ? UNITSTATE::DEATH : UNITSTATE::IDLE);
    }
}

TEST_F(EnemyActions, RandomNamesComeFromNonEmptyLines) {
    struct Case {
        const char* text;
        std::vector<std::string> allowed;
    };
    // The texts mix line feeds, carriage return pairs and a final lone carriage return: none of
    // these may stay in a name, and blank lines must not be drawn. A text of blank lines alone
    // gives the empty name.
    const Case cases[] = {
        {"Ace\nBolt\r\nCrow\r", {"Ace", "Bolt", "Crow"}}, {"\n\r\n\n", {""}}, {"Solo", {"Solo"}}};
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        e->enemyNamesList = std::make_shared<kezo::platform::TextAsset>();
        e->enemyNamesList->text = c.text;
        for (int draw = 0; draw < 20; ++draw) {
            const std::string name = e->GetRandomName();
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), name), c.allowed.end()) << name;
        }
    }
    e->enemyNamesList.reset();
    kp::LogCapture log;
    EXPECT_EQ(e->GetRandomName(), "");
    EXPECT_EQ(
        log.Count("no list of names was found, please create 'EnemyNames.txt' that contains a list of enemy "
                  "names and put it in the 'Resources' folder."),
        1);
}

TEST_F(EnemyActions, TheModelFacesTheUnitsDirectionAndRootMotionMovesAlongIt) {
    KEZO::EnemyAI* e = Enemy({0, 0, 0});
    Frames(1);
    kp::Transform* model = e->transform()->Find("Model");
    ASSERT_NE(model, nullptr);
    auto* bridge = model->gameObject()->GetComponent<KEZO::UnitAnimator>();
    auto* skeletal = model->gameObject()->AddComponent<kp::Animator>();
    skeletal->applyRootMotion = true;
    bridge->animator = skeletal;
    for (DIRECTION dir : {DIRECTION::Left, DIRECTION::Right}) {
        SCOPED_TRACE(kp::EnumName(dir));
        const float sign = dir == DIRECTION::Left ? 1.0f : -1.0f;
        e->TurnToDir(dir);
        e->currentDirection = dir;
        EXPECT_NEAR(model->forward().x, sign, 1e-4f);
        // A clip stepping 0.1 forward moves the model 0.1 along its own +Z, which is the unit's +X.
        const kp::Vec3 start = e->transform()->position();
        // No clip runs, so the step is written into the model by hand in the parent's frame, where
        // its rotation turns +Z into the direction it faces.
        model->SetLocalPosition(model->localRotation() * kp::Vec3(0, 0, 0.1f));
        // OnLateUpdate hands the model's offset to the unit and puts the model back at its origin;
        // an offset left there would let the model drift away from its unit.
        e->OnLateUpdate();
        EXPECT_NEAR(e->transform()->position().x - start.x, 0.1f * sign, 1e-5f);
        EXPECT_NEAR(glm::length(model->localPosition()), 0.0f, 1e-6f);
    }
}

// Whatever the fighter is doing, a hit that reaches a standing unit counts (a knife that lands
// after the throw, a thrown enemy, a hazard); a carried unit only cries when its carrier stands.
TEST_F(EnemyActions, HitsCountWhateverTheFighterDoesAndACarriedUnitCries) {
    struct Case {
        UNITSTATE fighter, unit;
        int hp;     // left of 20 after a hit of 4
        int cries;  // "he throwed me!" lines
    } cases[] = {
        {UNITSTATE::IDLE, UNITSTATE::IDLE, 16, 0},
        {UNITSTATE::WALK, UNITSTATE::IDLE, 16, 0},
        {UNITSTATE::IDLE, UNITSTATE::PK_BePICKUP, 20, 1},
        {UNITSTATE::PUNCH, UNITSTATE::PK_BePICKUP, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kp::EnumName(c.fighter)) + " / " + kp::EnumName(c.unit));
        Restart();
        Floor();
        Fighter({-1.0f, 0, 0}, c.fighter);
        KEZO::EnemyAI* e = Enemy({0, 0, 0});
        Quiet(e);
        Frames(2);
        kp::LogCapture log;
        e->enemyState = c.unit;
        DamageObject d = Attack(fighter, 4);
        e->Hit(d);
        EXPECT_EQ(Hp(e), c.hp);
        EXPECT_EQ(log.Count("he throwed me!"), c.cries);
    }
}

TEST_F(EnemyActions, TheEnemyBarNamesTheEnemyHurtLast) {
    kp::GameObject* hud = Make("EnemyBar");
    kp::GameObject* sliderObject = Make("HpSlider");
    sliderObject->transform()->SetParent(hud->transform(), false);
    kp::GameObject* label = Make("Name");
    label->transform()->SetParent(hud->transform(), false);
    auto* bar = hud->AddComponent<KEZO::HealthBar>();
    bar->HpSlider = sliderObject->AddComponent<kp::Slider>();
    bar->nameField = label->AddComponent<kp::Text>();
    KEZO::EnemyAI* first = Enemy({0, 0, 0});
    KEZO::EnemyAI* second = Enemy({2, 0, 0});
    Frames(1);
    first->enemyName = "Razor";
    second->enemyName = "Viper";
    first->GetComponent<KEZO::HealthSystem>()->SubstractHealth(5);
    // No frame runs after the damage, so the bar has to take the new name while the health change
    // is being reported.
    EXPECT_EQ(bar->nameField->text, "Razor");
    second->GetComponent<KEZO::HealthSystem>()->SubstractHealth(5);
    EXPECT_EQ(bar->nameField->text, "Viper");
}

TEST_F(EnemyActions, WalkToStopsInsideTheBandAtWallsAtPitsAndInTheAir) {
    struct Case {
        const char* what;
        float proximity, margin;
        // 0 a wide floor, 1 a floor ending just ahead, 2 none (the unit hangs in the air), 3 a
        // crate a unit tall on the road, 4 a ledge two units above the road
        int ground;
        bool wall;
        float speedX;  // expected x velocity: toward the fighter at -x is negative
    };
    // The fighter is 5 units away. Against 1.4 the unit approaches; 5 is within 1.0 of 5.5, so it
    // stands; 5 is more than 1.0 short of 7.0, so it backs away, at 1.2 rather than 1.95.
    const Case cases[] = {
        {"approach", 1.4f, 0, 0, false, -1.95f},    {"inside the band", 5.5f, 1.0f, 0, false, 0},
        {"back off", 7.0f, 1.0f, 0, false, 1.2f},   {"wall ahead", 1.4f, 0, 0, true, 0},
        {"pit ahead", 1.4f, 0, 1, false, 0},        {"in the air", 1.4f, 0, 2, false, 0},
        {"off a crate", 1.4f, 0, 3, false, -1.95f}, {"off a high ledge", 1.4f, 0, 4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        if (c.ground == 0) Floor();
        if (c.ground == 1 || c.ground >= 3) {
            kp::GameObject* ledge = Make("Ledge", {0, -0.5f, 0}, kp::Layers::Environment);
            ledge->AddComponent<kp::BoxCollider>()->size = {1, 1, 4};
        }
        if (c.ground >= 3) {
            // The road's top lies at -drop. A drop of 1 is walked off, a drop of 2 is refused like
            // a pit.
            const float drop = c.ground == 3 ? 1.0f : 2.0f;
            kp::GameObject* road = Make("Road", {0, -0.5f - drop, 0}, kp::Layers::Environment);
            road->AddComponent<kp::BoxCollider>()->size = {60, 1, 10};
        }
        if (c.wall) {
            kp::GameObject* wall = Make("Wall", {-0.8f, 1.5f, 0}, kp::Layers::Environment);
            wall->AddComponent<kp::BoxCollider>()->size = {0.4f, 3, 4};
        }
        Fighter({-5, 0, 0});
        KEZO::EnemyAI* e = Enemy({0, c.ground == 2 ? 3.0f : 0.0f, 0});
        Quiet(e);
        // The band is the waiting tactics' (an engaged unit walks to its attack position).
        e->enemyTactic = ENEMYTACTIC::KEEPMEDIUMDISTANCE;
        e->lookaheadDistance = 0.3f;
        e->rb->useGravity = false;
        Frames(2);
        // The quiet mind does not measure for itself, so distance is refreshed by hand before
        // WalkTo is called.
        e->GetDistanceToTarget();
        e->WalkTo(c.proximity, c.margin);
        // The unit is in WALK even where the ground or a wall holds its speed at 0.
        EXPECT_EQ(e->enemyState, UNITSTATE::WALK);
        EXPECT_TRUE(e->updateVelocity);
        EXPECT_NEAR(e->fixedVelocity.x, c.speedX, 1e-4f);
        EXPECT_NEAR(e->fixedVelocity.z, 0.0f, 1e-4f);
    }
}

// A pit across the unit's lane that ends beside it is walked round: the unit steps into the lane
// where the ground goes on, toward the fighter's side first, and stands only when no lane within
// reach has ground past the pit.
TEST_F(EnemyActions, APitThatEndsInTheNextLaneIsWalkedRound) {
    struct Case {
        const char* what;
        float bridgeZ;   // centre of the ground across the pit's x span (0: none)
        float fighterZ;  // the fighter's depth
        float speedZ;    // expected z velocity
    };
    // Near covers x -0.5 to 30 and Far -30 to -1.5, which leaves the pit 1 wide. A bridge centred
    // at z 3 and 4 deep covers z 1 to 5, so the unit's own lane at z 0 still ends at the pit.
    const Case cases[] = {
        {"ground goes on toward +z", 3, 0, 1.95f},
        {"ground goes on toward -z", -3, 0, -1.95f},
        {"both sides, the fighter's first", 3, -0.5f, -1.95f},
        {"no way round", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        // The road with a pit at x -1.5 .. -0.5 across it, bridged for z on one side.
        Make("Near", {14.75f, -0.5f, 0}, kp::Layers::Environment)->AddComponent<kp::BoxCollider>()->size = {
            30.5f, 1, 10};
        Make("Far", {-15.75f, -0.5f, 0}, kp::Layers::Environment)->AddComponent<kp::BoxCollider>()->size = {
            28.5f, 1, 10};
        if (c.bridgeZ != 0)
            Make("Bridge", {-1, -0.5f, c.bridgeZ}, kp::Layers::Environment)
                ->AddComponent<kp::BoxCollider>()
                ->size = {1, 1, 4};
        // Just the third case meets both conditions, with ground on either side, so the fighter's
        // depth of -0.5 decides the way.
        if (c.bridgeZ > 0 && c.fighterZ < 0)
            Make("Other", {-1, -0.5f, -3}, kp::Layers::Environment)->AddComponent<kp::BoxCollider>()->size = {
                1, 1, 4};
        Fighter({-5, 0, c.fighterZ});
        KEZO::EnemyAI* e = Enemy({0, 0, 0});
        Quiet(e);
        e->enemyTactic = ENEMYTACTIC::KEEPMEDIUMDISTANCE;
        e->lookaheadDistance = 0.3f;
        e->rb->useGravity = false;
        Frames(2);
        e->GetDistanceToTarget();
        e->WalkTo(1.4f, 0);
        // The unit moves sideways alone: a step in x as well would take it toward the pit before
        // it is in the other lane.
        EXPECT_NEAR(e->fixedVelocity.x, 0.0f, 1e-4f);
        EXPECT_NEAR(e->fixedVelocity.z, c.speedZ, 1e-4f);
        EXPECT_EQ(e->cliffSpotted, c.speedZ == 0);
    }
}

// Standing still is a horizontal stop: a unit in the air that its mind keeps telling to stand
// (Ready every frame) falls to the floor all the same.
TEST_F(EnemyActions, AStopKeepsTheFall) {
    Floor();
    Fighter({-6, 0, 0});
    KEZO::EnemyAI* e = Enemy({0, 2.5f, 0});
    Quiet(e);
    e->enemyState = UNITSTATE::IDLE;
    e->rb->SetVelocity({1.5f, 0, 0});
    for (int i = 0; i < 60; ++i) {
        // If Ready cleared the vertical velocity too, the fall would start from zero again at
        // every step and the unit would barely sink from y 2.5.
        e->Ready();
        run().Step();
    }
    EXPECT_LT(e->transform()->position().y, 0.05f);
    EXPECT_NEAR(e->rb->velocity().x, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace kezo::enemy_test
