#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "platform/physics/PhysicsWorld.h"

// Queries on sparsely populated layers scan those layers' objects instead of walking the
// broadphase; every answer must match the broadphase walk's bit for bit.
namespace kezo::platform {
namespace {

constexpr int kEnemy = 8;
constexpr int kPlayer = 9;
constexpr int kDestroyable = 10;
constexpr int kEnvironment = 11;
constexpr float kStep = 0.02f;
// The world scans a query's layers directly when they hold at most this many objects; the scene
// keeps the Environment and Destroyable layers together under it and the crowd far over it.
constexpr int kFastPathLimit = 64;

uint32_t Bit(int layer) {
    return 1u << layer;
}

bool SameRay(const std::optional<RayHit>& a, const std::optional<RayHit>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->collider == b->collider && a->distance == b->distance && a->point == b->point &&
           a->normal == b->normal;
}

std::optional<RayHit> ExpectSameRay(PhysicsWorld& world, glm::vec3 origin, glm::vec3 dir, float maxDistance,
                                    uint32_t mask, bool triggers) {
    world.SetQueryFastPath(true);
    std::optional<RayHit> fast = world.Raycast(origin, dir, maxDistance, mask, triggers);
    world.SetQueryFastPath(false);
    std::optional<RayHit> slow = world.Raycast(origin, dir, maxDistance, mask, triggers);
    world.SetQueryFastPath(true);
    EXPECT_TRUE(SameRay(fast, slow)) << "ray from (" << origin.x << ", " << origin.y << ", " << origin.z
                                     << ") dir (" << dir.x << ", " << dir.y << ", " << dir.z << ") max "
                                     << maxDistance << " mask " << mask << " triggers " << triggers;
    return fast;
}

// Runs `query` on both paths and expects the same value; returns the fast path's.
template <class Query>
auto ExpectSame(PhysicsWorld& world, const Query& query) {
    world.SetQueryFastPath(true);
    auto fast = query();
    world.SetQueryFastPath(false);
    auto slow = query();
    world.SetQueryFastPath(true);
    EXPECT_EQ(fast, slow);
    return fast;
}

glm::quat RandomRotation(std::mt19937& rng) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    glm::quat q(n(rng), n(rng), n(rng), n(rng));
    return glm::normalize(q);
}

// Static boxes, spheres, capsules and triggers on the sparse layers (with exact duplicates, so
// that ties happen), and a crowd of dynamic capsules, some carrying a part on a sparse layer.
struct Scene {
    PhysicsWorld world;
    std::vector<ColliderHandle> sparse;  // colliders on Environment or Destroyable

    explicit Scene(uint32_t seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> x(-15.0f, 15.0f), y(-1.0f, 4.0f), z(-4.0f, 4.0f);
        std::uniform_real_distribution<float> size(0.2f, 3.0f), unit(0.0f, 1.0f);

        ColliderDef ground;
        ground.size = glm::vec3(40.0f, 1.0f, 12.0f);
        ground.position = glm::vec3(0.0f, -0.5f, 0.0f);
        ground.layer = kEnvironment;
        sparse.push_back(world.CreateCollider(ground));
        sparse.push_back(world.CreateCollider(ground));  // coincident: every hit on it ties

        for (int i = 0; i < 34; ++i) {
            ColliderDef def;
            float kind = unit(rng);
            def.shape = kind < 0.6f ? ShapeType::Box : kind < 0.8f ? ShapeType::Sphere : ShapeType::Capsule;
            def.size = glm::vec3(size(rng), size(rng), size(rng));
            def.radius = size(rng) * 0.5f;
            def.height = def.radius * 2.0f + size(rng);
            def.direction = i % 3;
            def.position = glm::vec3(x(rng), y(rng), z(rng));
            if (unit(rng) < 0.5f) def.rotation = RandomRotation(rng);
            def.layer = i % 4 == 0 ? kDestroyable : kEnvironment;
            def.isTrigger = i % 5 == 0;
            sparse.push_back(world.CreateCollider(def));
        }

        std::uniform_real_distribution<float> crowdX(-12.0f, 12.0f), crowdZ(-3.0f, 3.0f);
        for (int i = 0; i < 70; ++i) {
            BodyDef body;
            body.position = glm::vec3(crowdX(rng), 0.05f + unit(rng) * 2.0f, crowdZ(rng));
            body.constraints = kFreezeRotation;
            BodyHandle handle = world.CreateBody(body);
            ColliderDef capsule;
            capsule.shape = ShapeType::Capsule;
            capsule.radius = 0.4f;
            capsule.height = 1.8f;
            capsule.center = glm::vec3(0.0f, 0.9f, 0.0f);
            capsule.layer = i % 7 == 0 ? kPlayer : kEnemy;
            world.CreateCollider(capsule, handle);
            if (i % 10 == 0) {
                // A shield on a sparse layer makes the body answer on two layers (a compound).
                ColliderDef shield;
                shield.size = glm::vec3(0.6f, 1.0f, 0.1f);
                shield.center = glm::vec3(0.0f, 1.0f, 0.5f);
                shield.layer = kDestroyable;
                sparse.push_back(world.CreateCollider(shield, handle));
            }
            if (i % 10 == 5) {
                ColliderDef reach;
                reach.shape = ShapeType::Sphere;
                reach.radius = 0.8f;
                reach.center = glm::vec3(0.0f, 1.0f, 0.0f);
                reach.layer = kEnvironment;
                reach.isTrigger = true;
                sparse.push_back(world.CreateCollider(reach, handle));
            }
        }
        // Let the crowd fall and jostle so that bounds Bullet keeps differ from the start poses.
        for (int i = 0; i < 30; ++i)
            world.Step(kStep);
    }
};

const uint32_t kSparseMasks[] = {Bit(kEnvironment), Bit(kDestroyable), Bit(kEnvironment) | Bit(kDestroyable),
                                 Bit(kEnvironment) | Bit(3)};

TEST(PhysicsQueryFastPath, SceneKeepsTheSparseLayersUnderTheLimit) {
    Scene scene(1);
    EXPECT_LE(static_cast<int>(scene.sparse.size()), kFastPathLimit);
    EXPECT_GT(scene.world.ColliderCount() - static_cast<int>(scene.sparse.size()), kFastPathLimit);
}

class PhysicsQueryFastPathSeeded : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PhysicsQueryFastPathSeeded, RaysMatchTheBroadphaseWalk) {
    Scene scene(GetParam());
    std::mt19937 rng(GetParam() * 7919u);
    std::uniform_real_distribution<float> x(-18.0f, 18.0f), y(-1.0f, 6.0f), z(-5.0f, 5.0f), unit(0.0f, 1.0f);
    std::normal_distribution<float> n(0.0f, 1.0f);
    int hits = 0, ties = 0;
    for (int i = 0; i < 3000; ++i) {
        glm::vec3 origin(x(rng), y(rng), z(rng));
        // Straight down (the blob shadows' and pit probes' ray), along an axis, or anywhere.
        float kind = unit(rng);
        glm::vec3 dir = kind < 0.4f   ? glm::vec3(0.0f, -1.0f, 0.0f)
                        : kind < 0.6f ? glm::vec3(i % 2 ? 1.0f : -1.0f, 0.0f, 0.0f)
                                      : glm::vec3(n(rng), n(rng), n(rng));
        float maxDistance =
            unit(rng) < 0.2f ? std::numeric_limits<float>::infinity() : 0.5f + 20.0f * unit(rng);
        uint32_t mask = kSparseMasks[i % 4];
        bool triggers = i % 3 == 0;
        std::optional<RayHit> hit = ExpectSameRay(scene.world, origin, dir, maxDistance, mask, triggers);
        if (hit) {
            ++hits;
            if (hit->collider == scene.sparse[0]) ++ties;
            // The coincident ground twin is never picked: ties go to the earlier collider.
            EXPECT_FALSE(hit->collider == scene.sparse[1]);
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(ties, 100);
}

TEST_P(PhysicsQueryFastPathSeeded, ChecksAndOverlapsMatchTheBroadphaseWalk) {
    Scene scene(GetParam());
    PhysicsWorld& world = scene.world;
    std::mt19937 rng(GetParam() * 104729u);
    std::uniform_real_distribution<float> x(-18.0f, 18.0f), y(-1.0f, 5.0f), z(-5.0f, 5.0f), unit(0.0f, 1.0f);
    int touching = 0, several = 0;
    for (int i = 0; i < 2000; ++i) {
        glm::vec3 c(x(rng), y(rng), z(rng));
        float r = 0.05f + 1.5f * unit(rng);
        glm::vec3 half(0.05f + unit(rng), 0.05f + unit(rng), 0.05f + unit(rng));
        glm::quat rot = i % 2 ? RandomRotation(rng) : glm::quat(1, 0, 0, 0);
        glm::vec3 p1 = c + glm::vec3(0.0f, 2.0f * unit(rng), 0.0f) * (i % 5 == 0 ? 0.0f : 1.0f);
        uint32_t mask = kSparseMasks[i % 4];
        bool triggers = i % 3 == 0;
        ExpectSame(world, [&] { return world.CheckSphere(c, r, mask, triggers); });
        ExpectSame(world, [&] { return world.CheckCapsule(c, p1, r, mask, triggers); });
        ExpectSame(world, [&] { return world.CheckBox(c, half, rot, mask, triggers); });
        std::vector<ColliderHandle> box =
            ExpectSame(world, [&] { return world.OverlapBox(c, half, rot, mask, triggers); });
        std::vector<ColliderHandle> sphere =
            ExpectSame(world, [&] { return world.OverlapSphere(c, r, mask, triggers); });
        ExpectSame(world, [&] { return world.OverlapCapsule(c, p1, r, mask, triggers); });
        touching += !sphere.empty();
        several += sphere.size() > 1 || box.size() > 1;
    }
    EXPECT_GT(touching, 300);
    EXPECT_GT(several, 50);
}

// The boxes a probe segment runs through well inside: the same on both paths, and each such box is
// one that the ray or the thin capsule along the segment touches too (the answer is a shortcut for
// theirs, never a different one).
TEST_P(PhysicsQueryFastPathSeeded, SegmentsThroughBoxesMatchTheBroadphaseWalkAndTheRayOrCapsule) {
    Scene scene(GetParam());
    PhysicsWorld& world = scene.world;
    std::mt19937 rng(GetParam() * 7919u);
    std::uniform_real_distribution<float> x(-18.0f, 18.0f), y(-1.0f, 5.0f), z(-5.0f, 5.0f), unit(0.0f, 1.0f);
    int through = 0;
    for (int i = 0; i < 4000; ++i) {
        glm::vec3 p0(x(rng), y(rng), z(rng));
        glm::vec3 p1 = p0 + (i % 4 == 0 ? glm::vec3(unit(rng) - 0.5f, -1.5f, unit(rng) - 0.5f)
                                        : glm::vec3(0.0f, -1.5f, 0.0f));
        uint32_t mask = kSparseMasks[i % 4];
        bool triggers = i % 3 == 0;
        std::vector<ColliderHandle> found = ExpectSame(world, [&] {
            std::vector<ColliderHandle> out;
            world.SegmentThroughBoxes(p0, p1, 0.05f, mask, triggers, out);
            return out;
        });
        for (ColliderHandle h : found) {
            const uint32_t only = Bit(world.GetLayer(h));
            const float length = glm::length(p1 - p0);
            std::optional<RayHit> hit = world.Raycast(p0, (p1 - p0) / length, length, mask, triggers);
            std::vector<ColliderHandle> touched;
            world.OverlapCapsule(p0, p1, 0.005f, only, triggers, touched);
            const bool seen =
                (hit && hit->collider == h) || std::find(touched.begin(), touched.end(), h) != touched.end();
            EXPECT_TRUE(seen) << "segment from (" << p0.x << ", " << p0.y << ", " << p0.z << ")";
        }
        through += !found.empty();
    }
    EXPECT_GT(through, 800);
}

INSTANTIATE_TEST_SUITE_P(PhysicsQueryFastPath, PhysicsQueryFastPathSeeded, ::testing::Values(1u, 2u, 3u));

// A collider that comes, moves, switches off, changes layer and goes between queries is seen
// (or missed) by the scan exactly as by the broadphase walk.
TEST(PhysicsQueryFastPath, FollowsACollidersLifeBetweenQueries) {
    Scene scene(4);
    PhysicsWorld& world = scene.world;
    const glm::vec3 down(0.0f, -1.0f, 0.0f);
    const glm::vec3 probe(30.0f, 5.0f, 0.0f);  // beyond the ground's end: nothing below
    auto rayDown = [&](glm::vec3 at) {
        return ExpectSameRay(world, at, down, 20.0f, Bit(kEnvironment), false);
    };
    auto checkAt = [&](glm::vec3 at) {
        return ExpectSame(world, [&] { return world.CheckSphere(at, 0.3f, Bit(kEnvironment), false); });
    };
    ASSERT_FALSE(rayDown(probe));

    ColliderDef def;
    def.size = glm::vec3(2.0f, 0.5f, 2.0f);
    def.position = glm::vec3(30.0f, 1.0f, 0.0f);
    def.layer = kEnvironment;
    ColliderHandle ledge = world.CreateCollider(def);
    std::optional<RayHit> hit = rayDown(probe);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ledge);
    EXPECT_NEAR(hit->distance, 3.75f, 1e-3f);
    EXPECT_TRUE(checkAt(glm::vec3(30.0f, 1.3f, 0.0f)));

    world.SetColliderPose(ledge, glm::vec3(30.0f, 3.0f, 0.0f), glm::quat(1, 0, 0, 0));
    hit = rayDown(probe);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 1.75f, 1e-3f);
    EXPECT_FALSE(checkAt(glm::vec3(30.0f, 1.3f, 0.0f)));

    world.SetEnabled(ledge, false);
    EXPECT_FALSE(rayDown(probe));
    world.SetEnabled(ledge, true);
    EXPECT_TRUE(rayDown(probe));

    world.SetLayer(ledge, kEnemy);
    EXPECT_FALSE(rayDown(probe));
    EXPECT_TRUE(ExpectSameRay(world, probe, down, 20.0f, Bit(kEnemy), false));
    world.SetLayer(ledge, kEnvironment);
    EXPECT_TRUE(rayDown(probe));

    world.SetTrigger(ledge, true);
    EXPECT_FALSE(rayDown(probe));
    EXPECT_TRUE(ExpectSameRay(world, probe, down, 20.0f, Bit(kEnvironment), true));
    world.SetTrigger(ledge, false);

    world.DestroyCollider(ledge);
    EXPECT_FALSE(rayDown(probe));
    EXPECT_FALSE(checkAt(glm::vec3(30.0f, 3.0f, 0.0f)));

    // A part on a sparse layer riding a body: teleported, then carried by the simulation.
    BodyDef bodyDef;
    bodyDef.position = glm::vec3(30.0f, 2.0f, 0.0f);
    bodyDef.useGravity = false;
    BodyHandle body = world.CreateBody(bodyDef);
    ColliderDef part;
    part.size = glm::vec3(1.0f);
    part.layer = kEnvironment;
    ColliderHandle carried = world.CreateCollider(part, body);
    hit = rayDown(probe);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, carried);
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    world.SetPosition(body, glm::vec3(30.0f, 0.0f, 0.0f));
    hit = rayDown(probe);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    world.SetVelocity(body, glm::vec3(0.0f, 0.0f, 10.0f));
    for (int i = 0; i < 10; ++i)
        world.Step(kStep);
    EXPECT_FALSE(rayDown(probe));
    EXPECT_TRUE(rayDown(probe + glm::vec3(0.0f, 0.0f, 2.0f)));
    world.DestroyBody(body);  // the part stays behind as a static collider
    EXPECT_TRUE(rayDown(probe + glm::vec3(0.0f, 0.0f, 2.0f)));
    world.DestroyCollider(carried);
    EXPECT_FALSE(rayDown(probe + glm::vec3(0.0f, 0.0f, 2.0f)));
}

}  // namespace
}  // namespace kezo::platform
