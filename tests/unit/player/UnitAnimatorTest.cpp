/*
 * Checks the component that links a fighter's model to its unit: it pushes the body, shows
 * effects, flickers a dead unit away, passes clip events on and spawns projectiles. Each test
 * builds a bare unit with a model child, calls the bridge directly or lets a clip event do so,
 * steps the engine, and reads the outcome from the body, the scene, the log or a spy component.
 * The engine starts with the first unit made, so tests that need clips or templates write them
 * before that. Within a test, units made later share that engine with the earlier ones.
 */
#include <gtest/gtest.h>
#include <functional>

#include <cmath>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "data/CombatTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "player/PlayerCombat.h"
#include "player/UnitAnimator.h"
#include "unit/platform/anim/AnimFixture.h"
#include "world/CamShake.h"
#include "world/Projectile.h"
#include "world/ProjectileSpawnPos.h"

using namespace kezo::platform;
using KEZO::DIRECTION;
using KEZO::PlayerCombat;
using KEZO::UnitAnimator;

namespace {

// The combat side of an enemy as the bridge sees it: the methods its clips' events reach.
class UnitAnimatorEnemySpy : public Component {
    KEZO_COMPONENT(UnitAnimatorEnemySpy)
  public:
    int ready = 0;
    int hitTests = 0;
    void Ready() { ++ready; }
    void CheckForHit() { ++hitTests; }
};
// Messages find their method by these strings, so they have to match what the Punch state and the
// bridge send; a renamed entry would leave its counter at zero.
KEZO_REGISTER(UnitAnimatorEnemySpy) {
    t.Method("Ready", &UnitAnimatorEnemySpy::Ready);
    t.Method("CheckForHit", &UnitAnimatorEnemySpy::CheckForHit);
}

// Holds one engine and the newest unit. The raw pointers are overwritten by each MakeUnit call and
// do not notice when an object is destroyed, so tests about removal take a Ref first.
struct UnitAnimatorFixture : ::testing::Test {
    // Declared before the engine because members are destroyed in reverse order: the directory
    // object outlives the engine that was started on it.
    test::AnimFixtureDir assets{"anim"};
    std::unique_ptr<kezo::testing::TestEngine> engine;
    GameObject* unit = nullptr;
    GameObject* model = nullptr;
    UnitAnimator* bridge = nullptr;

    void SetUp() override { Log::SetEcho(false); }
    void TearDown() override { Log::SetEcho(true); }

    // A unit root (tagged `tag`) with a model child carrying the bridge.
    void MakeUnit(const std::string& tag, const Vec3& position = {0, 0, 0}) {
        // Created on first use, so a test can still write files into the directory beforehand. A
        // second call keeps the same world and adds another unit to it.
        if (!engine) engine = std::make_unique<kezo::testing::TestEngine>(assets.top(), false);
        unit = GameObject::Create("Unit");
        unit->SetTag(tag);
        unit->transform()->SetPosition(position);
        model = GameObject::Create("Model");
        model->transform()->SetParent(unit->transform(), false);
        // Added last: isplayer is checked right after this call without a step, so the tag and the
        // parent must already be in place.
        bridge = model->AddComponent<UnitAnimator>();
    }
    Engine& run() { return *engine->engine; }
};

TEST_F(UnitAnimatorFixture, StartsFacingRightAndKnowsThePlayer) {
    const std::vector<std::pair<std::string, bool>> cases = {{"Player", true}, {"Enemy", false}};
    for (const auto& [tag, isPlayer] : cases) {
        MakeUnit(tag);
        EXPECT_EQ(bridge->isplayer, isPlayer) << tag;
        EXPECT_EQ(bridge->currentDirection, DIRECTION::Right);
    }
}

// The push is a sequence that sets the body's velocity over several physics steps, so the test
// records each change of velocity and compares the list with the easing curve.
TEST_F(UnitAnimatorFixture, PushWritesSevenEasingVelocitiesOnePerPhysicsStep) {
    MakeUnit("Enemy");
    auto* body = unit->AddComponent<Rigidbody>();
    // With gravity on, the velocity would change every physics step and those changes would be
    // counted as writes.
    body->useGravity = false;
    run().Step();
    bridge->SetDirection(DIRECTION::Right);
    bridge->AddForce(-1.5f);

    std::vector<Vec3> writes;
    Vec3 last = body->velocity();
    // A write is recognised by a value that differs from the previous frame's, so it is counted
    // once even if several frames pass between physics steps.
    for (int frame = 0; frame < 60; ++frame) {
        run().Step();
        const Vec3 v = body->velocity();
        if (v != last) writes.push_back(v);
        last = v;
    }
    EXPECT_EQ(bridge->RunningSequenceCount(), 0);
    // Facing Right (-1) with force -1.5: toward +x, easing off as sin(t * pi / 2) with t += 0.16.
    ASSERT_EQ(writes.size(), 7u);
    // For k = 0 the speed is 1.5, for k = 1 about 1.13, and for k = 6 (t = 0.96) about 0.003. The
    // next t would be 1.12, past the end of the curve, hence seven writes and no final write of
    // zero.
    for (size_t k = 0; k < writes.size(); ++k) {
        const float t = 0.16f * static_cast<float>(k);
        const float expected = 1.5f * (1.0f - std::sin(t * 3.1415927f / 2.0f));
        EXPECT_NEAR(writes[k].x, expected, 1e-4f) << "write " << k;
        EXPECT_EQ(writes[k].y, 0.0f);
        EXPECT_EQ(writes[k].z, 0.0f);
    }
}

TEST_F(UnitAnimatorFixture, FlickerRemovesAModelWithoutRenderersRightAfterTheDelay) {
    MakeUnit("Enemy");
    // A Ref turns false once its object is destroyed, which is what the checks before and after
    // the delay read.
    Ref<GameObject> root = unit;
    // With no renderer to blink there is no two-second phase: the unit is still there at 0.45 s
    // and gone by 0.55 s.
    bridge->StartSequence(bridge->Flicker(0.5f));
    run().RunFor(0.45f);
    EXPECT_TRUE(root);
    run().RunFor(0.1f);
    EXPECT_FALSE(root);
}

TEST_F(UnitAnimatorFixture, FlickerRemovesOnlyTheUnitNotTheObjectItWasSpawnedUnder) {
    MakeUnit("Enemy");
    Ref<GameObject> waves = GameObject::Create("Waves");
    Ref<GameObject> sibling = GameObject::Create("OtherEnemy");
    // The unit is not at the top of its hierarchy here. Removing the topmost ancestor instead of
    // the unit would take the parent and the other enemy with it.
    unit->transform()->SetParent(waves->transform(), false);
    sibling->transform()->SetParent(waves->transform(), false);
    Ref<GameObject> root = unit;
    bridge->StartSequence(bridge->Flicker(0.1f));
    run().RunFor(0.3f);
    EXPECT_FALSE(root);
    EXPECT_TRUE(waves);
    EXPECT_TRUE(sibling);
}

TEST_F(UnitAnimatorFixture, FlickerBlinksTheRenderersForTwoSecondsThenRemovesTheUnit) {
    MakeUnit("Enemy");
    GameObject* part = GameObject::Create("Part");
    part->transform()->SetParent(model->transform(), false);
    Ref<MeshRenderer> renderer = part->AddComponent<MeshRenderer>();
    Ref<GameObject> root = unit;
    bridge->StartSequence(bridge->Flicker(0.25f));
    int shown = 0, hidden = 0;
    // Removal is due at about 0.25 + 2 = 2.25 s. The loop has to end before that, since its body
    // reads the renderer, which goes with the unit.
    while (Time::time() < 2.15f) {
        run().Step();
        (renderer->enabled() ? shown : hidden) += 1;
    }
    EXPECT_TRUE(root);
    // Only a minimum of frames in each state is asked for, so the exact blink rhythm may change
    // without breaking the test.
    EXPECT_GT(shown, 10);
    EXPECT_GT(hidden, 10);
    run().RunFor(0.2f);
    EXPECT_FALSE(root);
}

TEST_F(UnitAnimatorFixture, EffectsAppearAboveTheModelUnrotated) {
    MakeUnit("Enemy", {2, 0, 1});
    GameObject* spark = GameObject::Create("Spark");
    // The template is turned on purpose: a copy that kept this rotation would have w = cos(45°),
    // about 0.71, and fail the check for an unrotated copy.
    spark->transform()->SetEulerAngles({0, 90, 0});
    spark->SetActive(false);
    bridge->HitEffect = spark;
    bridge->DefendEffect = spark;
    bridge->DustEffectLand = spark;
    bridge->DustEffectJump = spark;
    // A lambda cannot capture a member by name, so the pointer is copied into a local first.
    UnitAnimator* b = bridge;
    const std::vector<std::pair<std::function<void()>, float>> cases = {
        {[b] { b->ShowHitEffect(); }, 1.6f},
        {[b] { b->ShowDefendEffect(); }, 1.3f},
        {[b] { b->ShowDustEffectLand(); }, 0.13f},
        {[b] { b->ShowDustEffectJump(); }, 0.13f}};
    for (const auto& [show, height] : cases) {
        show();
        // Copies from earlier cases may still exist under the same name, so the last object in the
        // list is taken as the one just shown.
        GameObject* copy = AllGameObjects(true).back();
        EXPECT_EQ(copy->name(), "Spark(Clone)");
        const Vec3 p = copy->transform()->position();
        EXPECT_NEAR(p.x, 2, 1e-5f);
        EXPECT_NEAR(p.y, height, 1e-5f);
        EXPECT_NEAR(p.z, 1, 1e-5f);
        // The quaternions q and -q are the same rotation, so w may be 1 or -1 for an unrotated
        // copy.
        EXPECT_NEAR(std::abs(copy->transform()->rotation().w), 1, 1e-5f);
    }
}

// The unit carries no combat component at all; its tag alone decides which of the two messages is
// expected.
TEST_F(UnitAnimatorFixture, HitTestWithoutACombatComponentIsLoggedWithTheUnitsName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Player", "no player combat component found on gameObject 'Unit'."},
        {"Enemy", "no enemy AI component found on gameObject 'Unit'."}};
    for (const auto& [tag, line] : cases) {
        MakeUnit(tag);
        LogCapture log;
        bridge->Check4Hit();
        EXPECT_EQ(log.Count(line), 1) << tag;
    }
}

TEST_F(UnitAnimatorFixture, ClipEventsAndTheStateFinishReachTheEnemy) {
    // Must come before MakeUnit, which starts the engine on this directory.
    assets.WriteStandardSet();
    MakeUnit("Enemy");
    auto* spy = unit->AddComponent<UnitAnimatorEnemySpy>();
    // Built-in "StateMachineFunctions" on the Punch state sends "Ready" to the model object.
    auto* animator = model->AddComponent<Animator>();
    animator->controller = EngineAnimLibrary().LoadController("fighter");
    ASSERT_TRUE(animator->controller);
    bridge->animator = animator;
    run().RunFrames(2);
    bridge->SetAnimatorTrigger("Punch");
    run().RunFor(0.7f);
    // The counts are exact: a punch whose hit event or finish message arrived twice would fail as
    // surely as one that never arrived.
    EXPECT_EQ(spy->hitTests, 1);
    EXPECT_EQ(spy->ready, 1);
}

TEST_F(UnitAnimatorFixture, CamShakeEventShakesTheMainCameraForAQuarterSecond) {
    MakeUnit("Enemy");
    bridge->CamShake(0.1f);  // no main camera yet: nothing to shake
    GameObject* rig = GameObject::Create("Rig");
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->transform()->SetParent(rig->transform(), false);
    auto* shake = camera->AddComponent<KEZO::CamShake>();
    // A flat curve makes the offset easy to read: 1 times the strength 0.1 gives 0.1 throughout.
    // Its keys reach 0.5 s, beyond the quarter second, so the return to zero comes from the shake
    // ending and not from the curve.
    shake->camShakeX.keys = {{0, 1}, {0.5f, 1}};
    bridge->CamShake(0.1f);
    // No step has run since the call, so the first offset has to be applied within it. The later
    // checks at 0.2 s and 0.27 s then bracket the end.
    EXPECT_NEAR(camera->transform()->localPosition().x, 0.1f, 1e-6f);
    run().RunFor(0.2f);
    EXPECT_NEAR(camera->transform()->localPosition().x, 0.1f, 1e-6f);
    run().RunFor(0.07f);
    EXPECT_EQ(camera->transform()->localPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(shake->RunningSequenceCount(), 0);
}

TEST_F(UnitAnimatorFixture, ProjectilesOfTheFighterStartAtItsHandWithItsFacingAndWeapon) {
    // The template's own position matters: the enemy case expects the shot to stay at (0, 5, 0),
    // with the default direction and no damage.
    assets.WriteTop("templates/Shot.json",
                    R"({"name": "Shot", "position": [0, 5, 0], "components": [{"type": "Projectile"}]})");
    struct Case {
        std::string tag;
        bool spawnMarker;
        Vec3 position;
        DIRECTION direction;
        int damage;
    };
    // The hand is at (1, 2, 3); a spawn marker 0.5 above it moves the start to y = 2.5. The enemy
    // comes last, while the earlier hands and the marker are still in the scene, so it also shows
    // that their positions are not used for it.
    const std::vector<Case> cases = {{"Player", false, {1, 2, 3}, DIRECTION::Left, 7},
                                     {"Player", true, {1, 2.5f, 3}, DIRECTION::Left, 7},
                                     {"Enemy", false, {0, 5, 0}, DIRECTION::Right, 0}};
    for (const Case& c : cases) {
        MakeUnit(c.tag);
        if (c.tag == "Player") {
            auto* combat = unit->AddComponent<PlayerCombat>();
            GameObject* hand = GameObject::Create("Hand");
            hand->transform()->SetPosition({1, 2, 3});
            combat->weaponBone = hand->transform();
            combat->currentDirection = DIRECTION::Left;
            combat->currentWeapon = KEZO::Weapon{};
            combat->currentWeapon->damageObject.damage = 7;
            if (c.spawnMarker) {
                GameObject* muzzle = GameObject::Create("Muzzle");
                muzzle->transform()->SetParent(hand->transform(), false);
                muzzle->transform()->SetLocalPosition({0, 0.5f, 0});
                muzzle->AddComponent<KEZO::ProjectileSpawnPos>();
            }
        }
        bridge->SpawnProjectile("Shot");
        GameObject* shot = FindObject("Shot(Clone)");
        ASSERT_TRUE(shot) << c.tag;
        EXPECT_TRUE(glm::length(shot->transform()->position() - c.position) < 1e-5f)
            << c.tag << c.spawnMarker;
        auto* flight = shot->GetComponent<KEZO::Projectile>();
        EXPECT_EQ(flight->direction, c.direction) << c.tag;
        EXPECT_EQ(flight->damage.damage, c.damage) << c.tag;
        // All cases share one scene, so a spent shot is renamed to keep the next search by name
        // from finding it again.
        shot->SetName("Spent");
    }
}

}  // namespace
