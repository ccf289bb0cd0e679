/*
 * Checks the math, random and event helpers by themselves, without an engine. The math cases fix
 * conventions that other code relies on: degrees, a left-handed frame with +Z forward, and ties
 * rounded to even. Most float results are compared within a small tolerance.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"

using namespace kezo::platform;

TEST(CoreMath, EulerRoundTripAndRange) {
    struct Case {
        Vec3 in;
        Vec3 out;
    };
    // Angles come back in the range from 0 up to 360, so -90 returns as 270, the same rotation.
    for (const Case& c : {Case{{0, 90, 0}, {0, 90, 0}}, Case{{0, -90, 0}, {0, 270, 0}},
                          Case{{10, 200, 30}, {10, 200, 30}}, Case{{0, 180, 0}, {0, 180, 0}}}) {
        Vec3 e = EulerFromQuat(QuatFromEuler(c.in));
        EXPECT_NEAR(e.x, c.out.x, 1e-3f);
        EXPECT_NEAR(e.y, c.out.y, 1e-3f);
        EXPECT_NEAR(e.z, c.out.z, 1e-3f);
    }
}

TEST(CoreMath, LookRotationIsLeftHanded) {
    // Forward +Z is identity; facing -Z is a half turn about Y with yaw 180.
    Quat id = LookRotation({0, 0, 1});
    EXPECT_NEAR(glm::length(id * Vec3(1, 0, 0) - Vec3(1, 0, 0)), 0, 1e-5f);
    Quat back = LookRotation({0, 0, -1});
    EXPECT_NEAR(EulerFromQuat(back).y, 180, 1e-3f);
    EXPECT_NEAR(glm::length(back * Vec3(1, 0, 0) - Vec3(-1, 0, 0)), 0, 1e-5f);
    // Forward +X: right is -Z (right = up x forward).
    Quat side = LookRotation({1, 0, 0});
    // With up (0, 1, 0) and forward (1, 0, 0), up x forward is (0, 0, -1). A right-handed version
    // would give +Z.
    EXPECT_NEAR(glm::length(side * Vec3(1, 0, 0) - Vec3(0, 0, -1)), 0, 1e-5f);
}

TEST(CoreMath, RoundHalfEvenAndNormalize) {
    // std::round would give 1 and -1 for the halves around zero; here both go to the even
    // neighbour, 0.
    EXPECT_EQ(RoundHalfEven(0.5f), 0);
    EXPECT_EQ(RoundHalfEven(1.5f), 2);
    EXPECT_EQ(RoundHalfEven(-0.5f), 0);
    // A vector this short counts as having no direction and gives zero, not a unit vector made
    // from noise.
    EXPECT_EQ(NormalizedOrZero(Vec2(1e-6f, 0)), Vec2(0));
    EXPECT_NEAR(glm::length(NormalizedOrZero(Vec2(3, 4))), 1.0f, 1e-6f);
}

TEST(CoreRandom, SeededRangesAreReproducibleAndInBounds) {
    Random::Seed(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(Random::Range(0, 3));
    Random::Seed(42);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Random::Range(0, 3), first[i]);
    // The upper bound is exclusive for integers, so three values share 3000 draws, about 1000
    // each. 850 is far below normal scatter, and the seed set above makes the run repeatable.
    int hist[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        ++hist[v];
    }
    for (int h : hist)
        EXPECT_GT(h, 850);
    EXPECT_EQ(Random::Range(5, 5), 5);
    for (int i = 0; i < 100; ++i) {
        float f = Random::Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
}

namespace {
struct Listener {
    std::vector<int>* log;
    int id;
    // Packs receiver and value into one number: listener 2 getting 5 logs 205, so one list shows
    // both order and content.
    void On(int v) { log->push_back(id * 100 + v); }
};
}  // namespace

TEST(CoreEvent, SubscribersRunInOrderAndRemoveByPair) {
    std::vector<int> log;
    Event<int> e;
    Listener a{&log, 1}, b{&log, 2};
    e.Add(&a, &Listener::On);
    e.Add(&b, &Listener::On);
    e.Raise(5);
    e.Remove(&a, &Listener::On);
    e.Raise(6);
    EXPECT_EQ(log, (std::vector<int>{105, 205, 206}));
    // A subscriber removing another during a raise: the removed one is skipped.
    Event<int> f;
    f.Add(&log, [&](int) { f.Remove(&b); });
    // Registered second, so it is still waiting when the first subscriber removes it under the key
    // &b. Walking a copy of the list without checking again would still call it.
    f.Add(&b, [&](int v) { log.push_back(v); });
    log.clear();
    f.Raise(1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(e.HasSubscribers() && e.SubscriberCount() != 1);
}

TEST(CoreMath, RotateTowardsTurnsRoundAboutTheVertical) {
    // A unit facing +Z asked to face -Z turns in the horizontal plane and never tips.
    Vec3 v = RotateTowards({0, 0, 1}, {0, 0, -1}, 0.5f, 0);
    EXPECT_NEAR(v.y, 0, 1e-6f);
    EXPECT_NEAR(glm::length(v), 1, 1e-5f);
    EXPECT_NEAR(std::acos(glm::dot(v, Vec3(0, 0, 1))), 0.5f, 1e-4f);
    // 10 radians is more than the half turn needed, so the result must stop at the target and not
    // swing past it.
    Vec3 done = RotateTowards({0, 0, 1}, {0, 0, -1}, 10.0f, 0);
    EXPECT_NEAR(glm::length(done - Vec3(0, 0, -1)), 0, 1e-5f);
}
