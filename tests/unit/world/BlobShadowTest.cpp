/*
 * Checks how a blob shadow parented to a unit is placed, scaled, turned and hidden over flat,
 * sunken and tilted floors. Each test builds the floor, a unit and its shadow, lets two frames run
 * and then reads the shadow's state. The tests that expect the shadow to follow the ground first
 * install a small offscreen renderer and skip themselves if there is none; the last one leaves it
 * out and expects an untouched shadow.
 */
#include "WorldFixture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "world/SimpleBlobShadow.h"

namespace kezo::world_test {
namespace {

using KEZO::SimpleBlobShadow;

// The shadow is only for the picture: these runs get a small offscreen screen.
bool ShowPictures(kp::Engine& engine) {
    kp::RenderDeviceDef def;
    def.mode = kp::RenderMode::Offscreen;
    def.width = 64;
    def.height = 36;
    // The mode is read back from the device because it can differ from the one requested; callers
    // skip their test on false.
    return kp::RenderSystem::Install(engine, def)->device().mode() == kp::RenderMode::Offscreen;
}

struct ShadowCase {
    kp::Vec3 unit;  // floor top at y = 0 for |x| < 5; a pit floor 15 below further right
    bool shown;
    // The expected scale is 1 plus half the height above the floor: 0.1 gives 1.05, 2 gives 2 and
    // 5 gives 3.5. It is not read when the shadow is hidden.
    float scale;
};

class BlobShadowGround : public WorldFixture, public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(BlobShadowGround, SitsOnTheGroundGrowsWithHeightAndHidesOverADeepPit) {
    if (!ShowPictures(*engine->engine)) GTEST_SKIP() << "no offscreen OpenGL context on this machine";
    const ShadowCase& c = GetParam();
    Floor(0, 0, 10);
    Floor(-15, 20, 10);
    kp::GameObject* unit = Make("Unit", c.unit);
    kp::GameObject* shadow = Make("BlobShadow");
    shadow->transform()->SetParent(unit->transform());
    auto* renderer = shadow->AddComponent<kp::MeshRenderer>();
    auto* blob = shadow->AddComponent<SimpleBlobShadow>();
    blob->GroundLayerMask = kp::Layers::GetMask({"Environment"});
    blob->Yoffset = 0.01f;

    Frames(2);
    // The test never sets FollowBone; the component has to take its parent.
    EXPECT_EQ(blob->FollowBone.get(), unit->transform());
    EXPECT_EQ(renderer->enabled(), c.shown);
    if (!c.shown) return;
    // The shadow rests at the floor's top plus Yoffset, however high the unit is.
    EXPECT_NEAR(shadow->transform()->position().y, 0.01f, 1e-4f);
    EXPECT_NEAR(shadow->transform()->position().x, c.unit.x, 1e-4f);
    EXPECT_NEAR(shadow->transform()->localScale().x, c.scale, 1e-4f);
    EXPECT_NEAR(shadow->transform()->localScale().z, c.scale, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(BlobShadow, BlobShadowGround,
                         ::testing::Values(ShadowCase{{1, 0.1f, 0}, true, 1.05f},
                                           ShadowCase{{1, 2, 0}, true, 2.0f},
                                           ShadowCase{{-3, 5, 0}, true, 3.5f},
                                           ShadowCase{{20, 0.1f, 0}, false, 0}));  // 15 below: past rayDist

using BlobShadowSlope = WorldFixture;

TEST_F(BlobShadowSlope, TurnsUpOntoTheGroundNormalUnlessToldNot) {
    if (!ShowPictures(*engine->engine)) GTEST_SKIP() << "no offscreen OpenGL context on this machine";
    Floor(0, 0, 10, {0, 0, 20});
    for (bool follow : {true, false}) {
        kp::GameObject* unit = Make("Unit", {0, 3, 0});
        kp::GameObject* shadow = Make("BlobShadow");
        shadow->transform()->SetParent(unit->transform());
        auto* blob = shadow->AddComponent<SimpleBlobShadow>();
        blob->GroundLayerMask = kp::Layers::GetMask({"Environment"});
        blob->followTerrainRotation = follow;
        Frames(2);
        const kp::Vec3 up = shadow->transform()->up();
        const kp::Vec3 normal = kp::QuatFromEuler({0, 0, 20}) * kp::Vec3(0, 1, 0);
        // The dot product of two unit vectors is the cosine of the angle between them: 1 when the
        // shadow lies along the slope, about 0.94 when it stays level on the 20 degree tilt.
        EXPECT_NEAR(glm::dot(up, normal), follow ? 1.0f : std::cos(20 * kp::kDeg2Rad), 1e-4f);
        // Removing the unit takes its child shadow with it, and the extra frame lets that finish
        // before the next pass builds a new pair.
        kp::Destroy(unit);
        Frames(1);
    }
}

using BlobShadowUnseen = WorldFixture;

TEST_F(BlobShadowUnseen, ARunWithoutAScreenLeavesTheShadowWhereItIs) {
    Floor(0, 0, 10);
    kp::GameObject* unit = Make("Unit", {1, 2, 0});
    kp::GameObject* shadow = Make("BlobShadow");
    shadow->transform()->SetParent(unit->transform());
    // The unit is at height 2, so the shadow starts at 2.5. Had the component run, it would have
    // dropped to the floor and grown to scale 2.
    shadow->transform()->SetLocalPosition({0, 0.5f, 0});
    shadow->AddComponent<kp::MeshRenderer>();
    auto* blob = shadow->AddComponent<SimpleBlobShadow>();
    blob->GroundLayerMask = kp::Layers::GetMask({"Environment"});
    Frames(2);
    EXPECT_NEAR(shadow->transform()->position().y, 2.5f, 1e-4f) << "not moved down to the floor";
    EXPECT_NEAR(shadow->transform()->localScale().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace kezo::world_test
