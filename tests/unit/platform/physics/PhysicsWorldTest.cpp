/*
 * Exercises PhysicsWorld through its public calls on small scenes whose results can be worked out
 * by hand: resting and falling bodies, shape and ray queries, trigger events, force modes and
 * object lifetimes. A test builds a fresh world, fills it through the helpers below, advances it
 * with fixed steps of kStep and compares poses, handles or events with numbers derived from the
 * geometry. No world is shared between tests, so creation order inside one test fully decides the
 * order of its query results. Forces and kinematic moves take effect at the next Step, while
 * teleports and collider changes are checked by queries straight away.
 */
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace kezo::platform {
namespace {

// Seconds per step. Many expected values derive from it: gravity adds 9.81 * 0.02 = 0.1962 to the
// fall speed in one step, and a speed of 5 moves a body 0.1.
constexpr float kStep = 0.02f;
// Layer numbers are bit positions in query masks, so they must stay within 0 to 31 and differ from
// each other, or the mask cases below would select the wrong colliders.
constexpr int kEnemy = 8;
constexpr int kPlayer = 9;
constexpr int kDestroyable = 10;
constexpr int kEnvironment = 11;

// The unsigned 1 keeps the shift well defined up to layer 31. Bit(8) gives 256.
uint32_t Bit(int layer) {
    return 1u << layer;
}

ColliderDef Box(glm::vec3 position, glm::vec3 size, int layer = kEnvironment) {
    ColliderDef def;
    def.shape = ShapeType::Box;
    def.position = position;
    def.size = size;
    def.layer = layer;
    return def;
}

// A unit's capsule: feet at the object's origin.
ColliderDef Capsule(int layer = kPlayer, float radius = 0.5f, float height = 2.0f) {
    ColliderDef def;
    def.shape = ShapeType::Capsule;
    def.radius = radius;
    // The height includes both round caps: with height 2 and radius 0.5 the capsule spans y = 0 to
    // 2 and its straight part is 1 long.
    def.height = height;
    def.center = glm::vec3(0.0f, height * 0.5f, 0.0f);
    def.layer = layer;
    return def;
}

// The position is that of the feet, as the capsule's centre sits half its height above the body.
// Just the body is returned; tests that need the capsule's handle fetch it with a small overlap
// query at the middle of the unit.
BodyHandle Unit(PhysicsWorld& world, glm::vec3 position, int layer = kPlayer,
                uint32_t constraints = kFreezeRotation) {
    BodyDef def;
    def.position = position;
    def.constraints = constraints;
    BodyHandle body = world.CreateBody(def);
    world.CreateCollider(Capsule(layer), body);
    return body;
}

// A 20 x 1 x 20 floor whose top is at y = 0.
ColliderHandle Floor(PhysicsWorld& world, int layer = kEnvironment) {
    return world.CreateCollider(Box({0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f}, layer));
}

void StepMany(PhysicsWorld& world, int steps) {
    for (int i = 0; i < steps; ++i)
        world.Step(kStep);
}

// One layer for the floor, and whether an enemy dropped on it should come to rest or fall through.
struct FloorCase {
    int floorLayer;
    bool rests;
};

class PhysicsWorldFloorTest : public ::testing::TestWithParam<FloorCase> {};

TEST_P(PhysicsWorldFloorTest, DroppedCapsuleRestsOnFloorItsLayerCollidesWith) {
    PhysicsWorld world;
    LayerMatrix layers = LayerMatrix::Defaults();
    // Enemies ignore each other here, so a floor placed on the enemy layer must not hold the enemy
    // capsule up.
    layers.SetCollides(kEnemy, kEnemy, false);
    world.SetLayers(layers);
    Floor(world, GetParam().floorLayer);
    BodyHandle unit = Unit(world, {0.0f, 3.0f, 0.0f}, kEnemy);
    // 150 steps are 3 seconds. The 3 unit drop takes about 0.8 seconds, which leaves time to
    // settle; without a floor the unit would be some 40 units below its start, far past the -5
    // limit.
    StepMany(world, 150);
    glm::vec3 p = world.GetPosition(unit);
    if (GetParam().rests) {
        EXPECT_NEAR(p.y, 0.0f, 0.02f);
        EXPECT_NEAR(world.GetVelocity(unit).y, 0.0f, 0.05f);
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
    } else {
        EXPECT_LT(p.y, -5.0f);
    }
}

// The second case proves the layer matrix is obeyed: the floor's geometry is the same and just its
// layer differs.
INSTANTIATE_TEST_SUITE_P(PhysicsFloorLayers, PhysicsWorldFloorTest,
                         ::testing::Values(FloorCase{kEnvironment, true}, FloorCase{kEnemy, false}));

TEST(PhysicsWorldTest, FreeFallGainsGravityTimesStepPerStep) {
    PhysicsWorld world;
    BodyHandle falling = Unit(world, {0, 10, 0});
    BodyHandle floating = Unit(world, {5, 10, 0});
    world.SetUseGravity(floating, false);
    world.Step(kStep);
    EXPECT_FLOAT_EQ(world.GetVelocity(falling).y, -9.81f * kStep);
    // Velocity is updated before position, so the first step already moves the body by the new
    // speed: 0.1962 * 0.02 = 0.003924 down. Moving by the old speed first would leave y at 10.
    EXPECT_FLOAT_EQ(world.GetPosition(falling).y, 10.0f - 9.81f * kStep * kStep);
    EXPECT_EQ(world.GetVelocity(floating), glm::vec3(0.0f));
    EXPECT_EQ(world.GetPosition(floating).y, 10.0f);
}

TEST(PhysicsWorldTest, CapsuleWalkingIntoWallStopsAtIt) {
    PhysicsWorld world;
    Floor(world);
    world.CreateCollider(Box({3.0f, 2.0f, 0.0f}, {1.0f, 4.0f, 4.0f}));  // face at x = 2.5
    // The wall's face is at 2.5 and the capsule's radius is 0.5, so the unit should stop with its
    // centre at x = 2. At 0.06 per step it gets there after about 34 steps and pushes for the
    // rest.
    BodyHandle unit = Unit(world, {0.0f, 0.0f, 0.0f});
    float maxX = 0.0f;
    for (int i = 0; i < 100; ++i) {
        glm::vec3 v = world.GetVelocity(unit);
        // The push is renewed before each step because contact with the wall takes it away. The
        // vertical speed is passed through unchanged so that gravity and the floor keep working.
        world.SetVelocity(unit, {3.0f, v.y, 0.0f});
        world.Step(kStep);
        // The largest x is kept because the unit could sink into the wall for a moment and be
        // pushed back out, which the final position would not show.
        maxX = std::max(maxX, world.GetPosition(unit).x);
    }
    glm::vec3 p = world.GetPosition(unit);
    EXPECT_GT(p.x, 1.9f);
    EXPECT_LE(maxX, 2.0f + 0.03f);
    // Read after the step, so this is what the wall left of the 3.0 that was set before it.
    EXPECT_NEAR(world.GetVelocity(unit).x, 0.0f, 0.2f);
    EXPECT_NEAR(p.y, 0.0f, 0.02f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
}

TEST(PhysicsWorldTest, OverlapBoxFindsExactlyTheCollidersOnMaskLayersInCreationOrder) {
    PhysicsWorld world;
    // All overlap the query box except the far one.
    ColliderHandle destroyable = world.CreateCollider(Box({0.5f, 1, 0}, {1, 1, 1}, kDestroyable));
    BodyHandle enemy = Unit(world, {-0.5f, 0, 0}, kEnemy);
    BodyHandle player = Unit(world, {0, 0, 0.5f}, kPlayer);
    ColliderHandle ground = world.CreateCollider(Box({0, 0, 0}, {4, 0.5f, 4}, kEnvironment));
    ColliderHandle far = world.CreateCollider(Box({10, 1, 0}, {1, 1, 1}, kEnemy));
    ColliderDef triggerDef = Box({0, 1, 0}, {1, 1, 1}, kEnemy);
    triggerDef.isTrigger = true;
    ColliderHandle trigger = world.CreateCollider(triggerDef);
    // Here no mask is needed: the probe box spans x = -0.6 to -0.4, which the destroyable box (x
    // from 0) does not reach, and the enemy was created before the trigger.
    ColliderHandle enemyCapsule = world.OverlapBox({-0.5f, 1, 0}, {0.1f, 0.1f, 0.1f})[0];
    // The mask matters here: the destroyable box reaches this spot too (x from 0, z up to 0.5) and
    // was created earlier, so without the mask it would be element 0.
    ColliderHandle playerCapsule =
        world.OverlapBox({0, 1, 0.5f}, {0.1f, 0.1f, 0.1f}, glm::quat(1, 0, 0, 0), Bit(kPlayer))[0];
    EXPECT_EQ(world.GetBody(enemyCapsule), enemy);
    EXPECT_EQ(world.GetBody(playerCapsule), player);
    (void)far;

    struct Case {
        uint32_t mask;
        bool triggers;
        std::vector<ColliderHandle> expected;
    };
    // Expected lists are in creation order, not sorted by layer or distance. Mask 0 matches
    // nothing even with triggers on, and kAllLayers still leaves the trigger out unless asked. The
    // query box spans x = -1.5 to 1.5, so the box at x = 10 never appears.
    const Case cases[] = {
        {Bit(kEnemy) | Bit(kDestroyable), false, {destroyable, enemyCapsule}},
        {Bit(kEnemy) | Bit(kDestroyable), true, {destroyable, enemyCapsule, trigger}},
        {Bit(kPlayer), false, {playerCapsule}},
        {Bit(kEnvironment), false, {ground}},
        {0u, true, {}},
        {kAllLayers, false, {destroyable, enemyCapsule, playerCapsule, ground}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " triggers " << c.triggers);
        EXPECT_EQ(world.OverlapBox({0, 1, 0}, {1.5f, 1.0f, 1.5f}, glm::quat(1, 0, 0, 0), c.mask, c.triggers),
                  c.expected);
        // The yes or no form must agree with the list form for the same arguments, including an
        // empty result.
        EXPECT_EQ(world.CheckBox({0, 1, 0}, {1.5f, 1.0f, 1.5f}, glm::quat(1, 0, 0, 0), c.mask, c.triggers),
                  !c.expected.empty());
    }
}

TEST(PhysicsWorldTest, QueryShapesTouchOnlyWhatTheyReach) {
    PhysicsWorld world;
    ColliderHandle box = world.CreateCollider(Box({0, 0, 0}, {2, 2, 2}));  // faces at +-1
    struct Case {
        const char* name;
        float x;  // distance of the query shape's nearest point from the face is x - 1
        bool hit;
    };
    // The face is at x = 1, so these leave a gap of 0.05 or sink in by 0.05.
    const Case cases[] = {{"apart", 1.05f, false}, {"inside", 0.95f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float r = 0.5f;
        // Shifting the centre by the radius puts the nearest point at c.x: for 0.95 the centre is
        // at 1.45 and the sphere starts at 0.95.
        glm::vec3 centre(c.x + r, 0, 0);
        EXPECT_EQ(world.CheckSphere(centre, r), c.hit);
        EXPECT_EQ(world.OverlapSphere(centre, r).size(), c.hit ? 1u : 0u);
        // The upright capsule meets the face with its side, while the lying one below meets it
        // with its round end, so both parts of the shape are tried.
        EXPECT_EQ(world.CheckCapsule(centre + glm::vec3(0, -2, 0), centre + glm::vec3(0, 2, 0), r), c.hit);
        EXPECT_EQ(world.OverlapCapsule(centre, centre + glm::vec3(3, 0, 0), r).size(), c.hit ? 1u : 0u);
        // A box rotated 45 degrees about Z reaches sqrt(2) * half its edge toward the face.
        float half = r / std::sqrt(2.0f);
        // With r = 0.5 the half edge is 0.354, and the turned corner reaches 0.354 * 1.414 = 0.5,
        // the same as the sphere. An unturned box would reach just 0.354 and miss in the second
        // case.
        glm::quat rot = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1));
        EXPECT_EQ(world.CheckBox(centre, glm::vec3(half), rot), c.hit);
    }
    // The small sphere touches no face of the box, so this holds only if colliders count as solid
    // volumes, not shells.
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.1f), std::vector<ColliderHandle>{box});  // fully inside
}

TEST(PhysicsWorldTest, ResultsFollowCreationOrderAcrossReusedSlots) {
    PhysicsWorld world;
    ColliderHandle a = world.CreateCollider(Box({0, 0, 0}, {1, 1, 1}));
    ColliderHandle b = world.CreateCollider(Box({0.2f, 0, 0}, {1, 1, 1}));
    ColliderHandle c = world.CreateCollider(Box({-0.2f, 0, 0}, {1, 1, 1}));
    world.DestroyCollider(a);
    EXPECT_FALSE(world.IsValid(a));
    ColliderHandle d = world.CreateCollider(Box({0, 0.2f, 0}, {1, 1, 1}));
    // The new collider takes over the freed slot, which sets slot order (d first) against creation
    // order (d last). The next check demands creation order, so results cannot simply be sorted by
    // index.
    EXPECT_EQ(d.index, a.index);
    EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 0.2f), (std::vector<ColliderHandle>{b, c, d}));
    auto hit = world.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(hit.has_value());
    // d is raised by 0.2, so its top is at 0.7 while those of b and c are at 0.5. The ray meets it
    // after 4.3 units.
    EXPECT_EQ(hit->collider, d);  // the highest top
    // b and c share their top face: the earlier one wins the tie.
    world.DestroyCollider(d);
    hit = world.Raycast({0, 5, 0}, {0, -1, 0}, 10.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, b);
}

struct PhaseLog {
    std::vector<TriggerPhase> phases;
    void Collect(const PhysicsWorld& world) {
        for (const TriggerEvent& e : world.TriggerEvents())
            phases.push_back(e.phase);
    }
};

TEST(PhysicsWorldTest, TriggerReportsEnterOnceStayWhileInsideAndExit) {
    PhysicsWorld world;
    ColliderDef zoneDef = Box({0, 1, 0}, {1, 2, 2}, kEnvironment);
    zoneDef.isTrigger = true;
    ColliderHandle zone = world.CreateCollider(zoneDef);
    // The bar starts at z = 0.7, beyond the walker's radius of 0.5, so it crosses the zone without
    // blocking the walker.
    world.CreateCollider(Box({0, 1, 0.8f}, {4, 0.2f, 0.2f}));  // static solid through it: never reported
    BodyDef walkerDef;
    walkerDef.position = {-3, 0, 0};
    walkerDef.useGravity = false;
    walkerDef.constraints = kFreezeRotation;
    walkerDef.velocity = {5, 0, 0};  // 0.1 per step
    BodyHandle walker = world.CreateBody(walkerDef);
    ColliderHandle walkerCapsule = world.CreateCollider(Capsule(kPlayer), walker);

    std::vector<TriggerPhase> phases;
    int enterStep = -1, exitStep = -1;
    // 80 steps carry the walker from x = -3 to x = 5, well past the zone, so the exit falls inside
    // the loop.
    for (int i = 0; i < 80; ++i) {
        world.Step(kStep);
        for (const TriggerEvent& e : world.TriggerEvents()) {
            // In a pair of a trigger and a solid, the trigger is `a` and the solid is `b`.
            EXPECT_EQ(e.a, zone);
            EXPECT_EQ(e.b, walkerCapsule);
            phases.push_back(e.phase);
            if (e.phase == TriggerPhase::Enter) enterStep = i;
            if (e.phase == TriggerPhase::Exit) exitStep = i;
        }
    }
    // The capsule (radius 0.5) touches the zone (|x| <= 0.5) while |x| <= 1: 21 steps.
    ASSERT_GE(phases.size(), 3u);
    EXPECT_EQ(phases.front(), TriggerPhase::Enter);
    EXPECT_EQ(phases.back(), TriggerPhase::Exit);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), TriggerPhase::Enter), 1);
    EXPECT_EQ(std::count(phases.begin(), phases.end(), TriggerPhase::Exit), 1);
    // Besides the one enter and one exit, each step strictly between them must give exactly one
    // event: 22 events in all mean 20 stays for an exit 21 steps after the enter.
    EXPECT_EQ(static_cast<int>(phases.size()) - 2, exitStep - enterStep - 1);
    // The walker is at x = -1.0 after step index 19 and at 1.0 after 39, so it leaves at 40. Both
    // ends are exact touches that rounding can tip either way, hence the tolerance of one step.
    EXPECT_NEAR(exitStep - enterStep, 21, 1);
}

TEST(PhysicsWorldTest, TriggerPairsFollowLayersAndEndSilentlyWhenDisabled) {
    PhysicsWorld world;
    LayerMatrix layers = LayerMatrix::Defaults();
    // Switching this pair off hides the enemy from the zone and also keeps the two capsules, which
    // both stand at the origin, from pushing each other apart.
    layers.SetCollides(kEnemy, kPlayer, false);
    world.SetLayers(layers);
    ColliderDef zoneDef = Box({0, 1, 0}, {2, 2, 2}, kPlayer);
    zoneDef.isTrigger = true;
    ColliderHandle zone = world.CreateCollider(zoneDef);
    BodyDef def;
    def.useGravity = false;
    BodyHandle enemy = world.CreateBody(def);
    world.CreateCollider(Capsule(kEnemy), enemy);
    BodyHandle player = world.CreateBody(def);
    ColliderHandle playerCapsule = world.CreateCollider(Capsule(kPlayer), player);

    world.Step(kStep);
    ASSERT_EQ(world.TriggerEvents().size(), 1u);  // the enemy's layer ignores the zone's
    EXPECT_EQ(world.TriggerEvents()[0].b, playerCapsule);
    EXPECT_EQ(world.TriggerEvents()[0].phase, TriggerPhase::Enter);
    world.SetEnabled(zone, false);
    world.Step(kStep);
    // Disabling a trigger drops its pairs without an Exit event, so game code must not wait for
    // one. The pair is forgotten as well: after enabling, it starts again with Enter instead of
    // Stay.
    EXPECT_TRUE(world.TriggerEvents().empty());
    world.SetEnabled(zone, true);
    world.Step(kStep);
    ASSERT_EQ(world.TriggerEvents().size(), 1u);
    EXPECT_EQ(world.TriggerEvents()[0].phase, TriggerPhase::Enter);
    // A trigger riding on a body reports the static solid it moves into.
    ColliderDef sensor = Capsule(kPlayer);
    sensor.isTrigger = true;
    // With the zone gone, the wall is the sensor's sole partner: the enemy's layer is ignored and
    // the player's own capsule belongs to the same body. That is why exactly one event is
    // expected.
    world.DestroyCollider(zone);
    world.CreateCollider(sensor, player);
    ColliderHandle wall = world.CreateCollider(Box({0, 1, 0}, {0.5f, 0.5f, 0.5f}, kEnvironment));
    world.Step(kStep);
    ASSERT_EQ(world.TriggerEvents().size(), 1u);
    EXPECT_EQ(world.TriggerEvents()[0].b, wall);
}

// A pair with a trigger is reported where something in it moves (a body that is not static) and
// the two are not parts of one body: what overlaps a static zone, and what overlaps a sensor
// riding on a body.
TEST(PhysicsWorldTest, TriggerPairsNeedSomethingMovingAndTwoBodies) {
    struct Case {
        const char* name;
        bool sensorOnBody;  // else a static zone
        BodyType other;     // the overlapping capsule's body; Static here means no body at all
        bool otherIsTrigger;
        bool sameBody;
        bool reported;
    } cases[] = {
        {"zone and a static box", false, BodyType::Static, false, false, false},
        {"zone and a static trigger", false, BodyType::Static, true, false, false},
        {"zone and a dynamic body", false, BodyType::Dynamic, false, false, true},
        {"zone and a kinematic body", false, BodyType::Kinematic, false, false, true},
        {"zone and a trigger on a dynamic body", false, BodyType::Dynamic, true, false, true},
        {"sensor and a static box", true, BodyType::Static, false, false, true},
        {"sensor and another body", true, BodyType::Dynamic, false, false, true},
        {"sensor and its own body's capsule", true, BodyType::Dynamic, false, true, false},
        {"sensor and another sensor on its body", true, BodyType::Dynamic, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld world;
        BodyDef still;
        still.useGravity = false;
        // An empty body handle makes the collider static, so this one choice turns the same shape
        // into a zone or a sensor.
        BodyHandle carrier = c.sensorOnBody ? world.CreateBody(still) : BodyHandle{};
        ColliderDef sensorDef = Box({0, 1, 0}, {2, 2, 2}, kPlayer);
        sensorDef.isTrigger = true;
        world.CreateCollider(sensorDef, carrier);
        ColliderDef otherDef = Capsule(kEnemy);
        otherDef.isTrigger = c.otherIsTrigger;
        BodyHandle otherBody;
        // Three ways to place the other collider: on the sensor's own body, on a new body of the
        // wanted type, or on none, where `otherBody` stays empty.
        if (c.sameBody) {
            otherBody = carrier;
        } else if (c.other != BodyType::Static) {
            BodyDef def = still;
            def.type = c.other;
            otherBody = world.CreateBody(def);
        }
        ColliderHandle other = world.CreateCollider(otherDef, otherBody);
        world.Step(kStep);
        const auto events = world.TriggerEvents();
        // The other collider is accepted on either side of the event, because when both are
        // triggers neither side is marked out as the trigger.
        const bool reported = std::any_of(events.begin(), events.end(), [&](const TriggerEvent& e) {
            return e.phase == TriggerPhase::Enter && (e.a == other || e.b == other);
        });
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(PhysicsWorldTest, RayDownHitsFloorAtItsTopAndMissesOverHole) {
    PhysicsWorld world;
    // Two floor slabs with a hole between x = -1 and x = 1, top at y = 0.
    ColliderHandle left = world.CreateCollider(Box({-6, -0.5f, 0}, {10, 1, 4}));
    ColliderHandle right = world.CreateCollider(Box({6, -0.5f, 0}, {10, 1, 4}));
    struct Case {
        const char* name;
        float x, maxDistance;
        uint32_t mask;
        ColliderHandle expected;
    };
    // An empty handle stands for a miss. The rays start at y = 5 and the slabs' tops are at 0, so
    // a limit of 4.9 ends just short of them.
    const Case cases[] = {
        {"left slab", -3, 10, kAllLayers, left},        {"right slab", 4, 10, kAllLayers, right},
        {"over the hole", 0, 10, kAllLayers, {}},       {"too short", -3, 4.9f, kAllLayers, {}},
        {"masked out", -3, 10, ~Bit(kEnvironment), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction has length 2 on purpose: the distance must still come out as 5 world
        // units, not 2.5 multiples of the direction, so the ray's direction need not be normalised
        // by the caller.
        auto hit = world.Raycast({c.x, 5, 0}, {0, -2, 0}, c.maxDistance, c.mask);
        ASSERT_EQ(hit.has_value(), static_cast<bool>(c.expected));
        if (!hit) continue;
        EXPECT_EQ(hit->collider, c.expected);
        EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);
        EXPECT_NEAR(hit->point.x, c.x, 1e-4f);
        EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
        EXPECT_NEAR(hit->normal.y, 1.0f, 1e-4f);
    }
}

// A probe segment finds the static boxes it runs through at least the inset inside their faces,
// and nothing else: not a box it only grazes, another shape, a box riding on a body, a disabled or
// masked-out one, or a trigger unless asked.
TEST(PhysicsWorldTest, SegmentThroughBoxesFindsOnlyStaticBoxesItRunsWellInside) {
    PhysicsWorld world;
    ColliderHandle floor = world.CreateCollider(Box({0, -0.5f, 0}, {20, 1, 4}));  // x -10..10, top 0
    ColliderDef turned = Box({30, -0.5f, 0}, {4, 1, 4});
    // The turned box reaches 2.83 along x at its corners but its sides stay 2 from the centre, so
    // its world bounds are larger than the box itself. A test against the bounds alone would fail
    // the side case below.
    turned.rotation = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0));  // corners 2.83 out
    ColliderHandle diamond = world.CreateCollider(turned);
    ColliderDef ball;
    ball.shape = ShapeType::Sphere;
    ball.radius = 1.0f;
    ball.position = {50, 0, 0};
    ball.layer = kEnvironment;
    world.CreateCollider(ball);
    BodyDef carrier;
    carrier.position = {60, 0, 0};
    carrier.useGravity = false;
    world.CreateCollider(Box({0, 0, 0}, {2, 2, 2}), world.CreateBody(carrier));
    ColliderDef zoneDef = Box({70, 0, 0}, {2, 2, 2});
    zoneDef.isTrigger = true;
    ColliderHandle zone = world.CreateCollider(zoneDef);
    ColliderHandle off = world.CreateCollider(Box({80, -0.5f, 0}, {4, 1, 4}));
    world.SetEnabled(off, false);
    struct Case {
        const char* name;
        glm::vec3 from;
        float drop;
        uint32_t mask;
        bool triggers;
        ColliderHandle expected;
    };
    // With the inset of 0.05, a segment ending at 1.5 - 1.53 = -0.03 is too shallow, and one at x
    // = 9.97 is 0.03 from the end face. For the turned box, x offset 2.7 lies 2.7 / 1.414 = 1.91
    // along its side's normal, inside 1.95; offset 1.5 in both x and z gives 2.12, outside.
    const Case cases[] = {
        {"down through the floor", {0, 0.3f, 0}, 1.5f, kAllLayers, false, floor},
        {"starting inside it", {0, -0.3f, 1}, 1.5f, kAllLayers, false, floor},
        {"ending just past its top", {0, 1.5f, 0}, 1.53f, kAllLayers, false, {}},
        {"inside the inset of its end", {9.97f, 0.3f, 0}, 1.5f, kAllLayers, false, {}},
        {"past its end", {10.5f, 0.3f, 0}, 1.5f, kAllLayers, false, {}},
        {"masked out", {0, 0.3f, 0}, 1.5f, ~Bit(kEnvironment), false, {}},
        {"near a turned box's corner", {32.7f, 0.3f, 0}, 1.5f, kAllLayers, false, diamond},
        {"past a turned box's side", {31.5f, 0.3f, 1.5f}, 1.5f, kAllLayers, false, {}},
        {"through a sphere", {50, 2, 0}, 3, kAllLayers, false, {}},
        {"through a body's box", {60, 2, 0}, 3, kAllLayers, false, {}},
        {"through a trigger", {70, 2, 0}, 3, kAllLayers, false, {}},
        {"through a trigger, asked", {70, 2, 0}, 3, kAllLayers, true, zone},
        {"through a disabled box", {80, 0.3f, 0}, 1.5f, kAllLayers, false, {}},
    };
    std::vector<ColliderHandle> found;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `found` is reused across cases, so the call has to replace its contents; if it appended,
        // the empty cases after a hit would fail.
        world.SegmentThroughBoxes(c.from, c.from - glm::vec3(0, c.drop, 0), 0.05f, c.mask, c.triggers, found);
        ASSERT_EQ(found.size(), c.expected ? 1u : 0u);
        if (c.expected) {
            EXPECT_EQ(found[0], c.expected);
        }
    }
}

TEST(PhysicsWorldTest, RayStartingInsideAColliderPassesOutOfIt) {
    PhysicsWorld world;
    Floor(world);
    BodyHandle unit = Unit(world, {0, 0, 0});
    auto hit = world.Raycast({0, 1, 0}, {0, -1, 0}, 1.1f);  // starts in the unit's capsule
    ASSERT_TRUE(hit.has_value());
    EXPECT_NE(world.GetBody(hit->collider), unit);
    // The ray starts in the middle of the capsule at y = 1 and the floor's top is at 0. The
    // capsule it starts in gives no hit, so the floor is found within the 1.1 limit.
    EXPECT_NEAR(hit->distance, 1.0f, 1e-4f);
}

TEST(PhysicsWorldTest, KinematicBodyIgnoresGravityAndForcesButFollowsMoves) {
    PhysicsWorld world;
    BodyDef def;
    def.type = BodyType::Kinematic;
    def.position = {0, 5, 0};
    BodyHandle body = world.CreateBody(def);
    world.CreateCollider(Capsule(kPlayer), body);
    // Forces and set velocities are all tried over 50 steps, and the exact comparison afterwards
    // allows no drift at all.
    for (int i = 0; i < 50; ++i) {
        world.AddForce(body, {10, 10, 10}, ForceMode::Force);
        world.AddForce(body, {10, 10, 10}, ForceMode::Impulse);
        world.AddForce(body, {10, 10, 10}, ForceMode::VelocityChange);
        world.SetVelocity(body, {1, 1, 1});
        world.Step(kStep);
    }
    EXPECT_EQ(world.GetPosition(body), glm::vec3(0, 5, 0));
    world.MovePosition(body, {1, 5, 0});
    EXPECT_EQ(world.GetPosition(body), glm::vec3(0, 5, 0));  // moves at the step
    world.Step(kStep);
    EXPECT_NEAR(world.GetPosition(body).x, 1.0f, 1e-5f);
    // A kinematic move gets a velocity from the distance covered in the step: 1 / 0.02 = 50.
    EXPECT_NEAR(world.GetVelocity(body).x, 1.0f / kStep, 1e-2f);
    // Made dynamic, it falls.
    world.SetType(body, BodyType::Dynamic);
    world.Step(kStep);
    EXPECT_LT(world.GetPosition(body).y, 5.0f);
}

// The speed that a push of 1 along z should leave on a body of this mass after one step.
struct ForceCase {
    ForceMode mode;
    float mass;
    float expectedSpeed;
};

class PhysicsWorldForceTest : public ::testing::TestWithParam<ForceCase> {};

TEST_P(PhysicsWorldForceTest, AddForceChangesSpeedByItsDefinitionOverOneStep) {
    PhysicsWorld world;
    BodyDef def;
    def.mass = GetParam().mass;
    def.useGravity = false;
    BodyHandle body = world.CreateBody(def);
    world.CreateCollider(Capsule(), body);
    world.AddForce(body, {0, 0, 1}, GetParam().mode);
    EXPECT_EQ(world.GetVelocity(body), glm::vec3(0.0f));  // applied at the step
    world.Step(kStep);
    EXPECT_NEAR(world.GetVelocity(body).z, GetParam().expectedSpeed, 1e-6f);
    world.Step(kStep);  // a force lasts one step only
    EXPECT_NEAR(world.GetVelocity(body).z, GetParam().expectedSpeed, 1e-6f);
}

// Force gives push * step / mass, so mass 4 yields 0.02 / 4 = 0.005. Acceleration leaves mass out
// (0.02), Impulse leaves the step out (1 / 4 = 0.25) and VelocityChange leaves out both (1.0). The
// cases with mass 1 cannot tell the modes of a pair apart, which is why mass 4 is needed.
INSTANTIATE_TEST_SUITE_P(
    PhysicsForceModes, PhysicsWorldForceTest,
    ::testing::Values(ForceCase{ForceMode::Force, 1, 0.02f}, ForceCase{ForceMode::Acceleration, 1, 0.02f},
                      ForceCase{ForceMode::Impulse, 1, 1.0f}, ForceCase{ForceMode::VelocityChange, 1, 1.0f},
                      ForceCase{ForceMode::Force, 4, 0.005f}, ForceCase{ForceMode::Acceleration, 4, 0.02f},
                      ForceCase{ForceMode::Impulse, 4, 0.25f},
                      ForceCase{ForceMode::VelocityChange, 4, 1.0f}));

TEST(PhysicsWorldTest, FrozenRotationKeepsAUnitUprightWhereAFreeOneTips) {
    for (bool frozen : {true, false}) {
        SCOPED_TRACE(frozen ? "frozen" : "free");
        PhysicsWorld world;
        // The floor ends at x = 1 and the capsule's axis starts at 1.3 with radius 0.5, so the
        // foot meets the edge off centre and the contact turns a body that is free to rotate.
        world.CreateCollider(Box({0, -0.5f, 0}, {2, 1, 2}));
        // Dropped onto the floor's edge: the capsule's foot lands on the corner.
        BodyHandle unit = Unit(world, {1.3f, 0.5f, 0}, kPlayer, frozen ? kFreezeRotation : kConstraintsNone);
        world.SetVelocity(unit, {-1, 0, 0});
        StepMany(world, 50);
        float tilt = glm::angle(world.GetRotation(unit));
        if (frozen) {
            // Exact on purpose: a frozen rotation must not change at all, not even by rounding.
            // The free unit has to lean by more than 0.1 radians, about 6 degrees.
            EXPECT_EQ(tilt, 0.0f);
        } else {
            EXPECT_GT(tilt, 0.1f);
        }
    }
}

TEST(PhysicsWorldTest, TeleportIsSeenByQueriesAtOnce) {
    PhysicsWorld world;
    BodyHandle unit = Unit(world, {0, 0, 0});
    world.SetPosition(unit, {10, 0, 0});
    // No Step runs between the teleport and these checks, and both places are probed: the unit
    // must be found at the new one and be gone from the old one.
    EXPECT_TRUE(world.CheckSphere({10, 1, 0}, 0.1f));
    EXPECT_FALSE(world.CheckSphere({0, 1, 0}, 0.1f));
    EXPECT_EQ(world.GetPosition(unit), glm::vec3(10, 0, 0));
}

TEST(PhysicsWorldTest, BoundsAreTheWorldBoxAroundTheShape) {
    PhysicsWorld world;
    BodyHandle unit = Unit(world, {1, 0, 0});
    ColliderHandle capsule = world.OverlapSphere({1, 1, 0}, 0.1f)[0];
    WorldBounds b = world.GetBounds(capsule);
    EXPECT_NEAR(glm::distance(b.center, glm::vec3(1, 1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(b.extents, glm::vec3(0.5f, 1, 0.5f)), 0.0f, 1e-5f);
    // The turn about Z swings the capsule's centre from 1 above the feet to 1 beside them, so with
    // the body at x = 1 the world centre lands on 0. Extents are half sizes, and those of x and y
    // swap.
    world.SetPose(unit, {1, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    b = world.GetBounds(capsule);  // lying along -X now
    EXPECT_NEAR(glm::distance(b.center, glm::vec3(0, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(b.extents, glm::vec3(1, 0.5f, 0.5f)), 0.0f, 1e-5f);

    ColliderDef boxDef = Box({0, 0, 0}, {2, 1, 4});
    boxDef.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // Scale applies along the box's own axes, before the turn: 2 x 1 x 4 becomes 4 x 1 x 4, with
    // half sizes 2, 0.5 and 2. Scaling after the turn would give a half size of 4 along x.
    boxDef.scale = {2, 1, 1};
    ColliderHandle box = world.CreateCollider(boxDef);
    b = world.GetBounds(box);
    EXPECT_NEAR(glm::distance(b.extents, glm::vec3(2, 0.5f, 2)), 0.0f, 1e-5f);
}

// Positions of every body after a busy scene: falls, collisions, forces and a teleport.
std::vector<glm::vec3> BusyRun() {
    PhysicsWorld world;
    Floor(world);
    for (int i = 0; i < 6; ++i)
        world.CreateCollider(Box({-5.0f + 2 * i, 0.5f, 1.0f * (i % 3)}, {1, 1, 1}));
    std::vector<BodyHandle> units;
    for (int i = 0; i < 12; ++i) {
        units.push_back(Unit(world, {-4.0f + 0.7f * i, 1.0f + 0.3f * i, 0.2f * (i % 4)}, kPlayer,
                             i % 2 ? kFreezeRotation : kConstraintsNone));
    }
    std::vector<glm::vec3> out;
    for (int step = 0; step < 200; ++step) {
        // Unit i is pushed on one step in seven, shifted by its index, so units 0 and 7 share
        // steps while their neighbours are pushed at other times.
        for (size_t i = 0; i < units.size(); ++i) {
            if (step % 7 == static_cast<int>(i % 7))
                world.AddForce(units[i], {1.5f, 0, -0.5f}, ForceMode::Impulse);
        }
        if (step == 100) world.SetPosition(units[3], {0, 4, 0});
        world.Step(kStep);
    }
    for (BodyHandle u : units) {
        // Velocities are stored next to positions, giving 24 entries for 12 units, so runs that
        // end in the same places at different speeds still count as different.
        out.push_back(world.GetPosition(u));
        out.push_back(world.GetVelocity(u));
    }
    return out;
}

TEST(PhysicsWorldTest, IdenticalRunsGiveBitIdenticalPoses) {
    std::vector<glm::vec3> first = BusyRun();
    std::vector<glm::vec3> second = BusyRun();
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes is stricter than comparing floats, as it also tells 0.0 from -0.0. The size
    // check before it must stop the test on a mismatch, since the byte count comes from the first
    // run alone.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(glm::vec3)), 0);
}

TEST(PhysicsWorldTest, DestroyingABodyLeavesItsCollidersStaticWhereTheyWere) {
    PhysicsWorld world;
    BodyHandle unit = Unit(world, {3, 0, 0});
    ColliderHandle capsule = world.OverlapSphere({3, 1, 0}, 0.1f)[0];
    world.DestroyBody(unit);
    EXPECT_FALSE(world.IsValid(unit));
    // The collider outlives its body: its handle stays usable and GetBody now gives an empty
    // handle. Whoever destroys a body must destroy its colliders separately to remove them from
    // queries.
    EXPECT_FALSE(world.GetBody(capsule));
    StepMany(world, 10);
    EXPECT_EQ(world.OverlapSphere({3, 1, 0}, 0.1f), std::vector<ColliderHandle>{capsule});
    EXPECT_EQ(world.ColliderCount(), 1);
    EXPECT_EQ(world.BodyCount(), 0);
}

}  // namespace
}  // namespace kezo::platform
