/*
 * Checks the camera's mathematics without drawing: world to screen and back, culling planes,
 * viewport fitting and the bounds of turned boxes. Most tests build a CameraView from a pose and a
 * viewport and compare its answers with positions worked out by hand. Screen points have y going
 * up and carry the depth along the camera's forward direction in z.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/CameraMath.h"

namespace kezo::platform {
namespace {

// The level camera's pose: at +Z, turned to look along -Z.
CameraParams LevelCamera(float z = 10.0f) {
    CameraParams c;
    c.position = {0, 0, z};
    c.rotation = LookRotation({0, 0, -1});
    return c;
}

// 16:9, with its centre at (160, 90). At depth 10 with a 60 degree view, half the height is 10 *
// tan(30) = 5.77 world units and half the width 10.26.
const ScreenRect kViewport{0, 0, 320, 180};

TEST(RenderCamera, LeftHandedViewShowsWorldMinusXOnScreenRight) {
    CameraView view(LevelCamera(), kViewport);
    Vec3 minusX = view.WorldToScreenPoint({-1, 0, 0});
    Vec3 plusX = view.WorldToScreenPoint({1, 0, 0});
    Vec3 up = view.WorldToScreenPoint({0, 1, 0});
    // Looking along -Z with +Y up, the right-hand side in a left-handed world is -X, so x = -1
    // lands right of the centre.
    EXPECT_GT(minusX.x, 160.0f);
    EXPECT_LT(plusX.x, 160.0f);
    EXPECT_NEAR(minusX.y, 90.0f, 1e-3f);
    EXPECT_GT(up.y, 90.0f);
    // The depth is measured from the camera at z = 10 to the plane z = 0.
    EXPECT_NEAR(minusX.z, 10.0f, 1e-4f);
}

TEST(RenderCamera, FrustumAcceptsBoxesInViewAndRejectsOthers) {
    CameraParams cam = LevelCamera();
    cam.farClip = 50;
    FrustumPlanes planes = CameraView(cam, kViewport).CalculateFrustumPlanes();
    struct Case {
        const char* what;
        Bounds box;
        bool visible;
    };
    // The side cases sit close to the half width of 10.26 at z = 0: a box from -10.8 to -9.8
    // crosses the edge, while one from -11.4 to -11.0 lies past it. The far plane is at z = 10 -
    // 50 = -40, and the near plane at z = 9.7 cuts the last box, which spans 9.3 to 10.3.
    const Case cases[] = {
        {"in front", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, true},
        {"behind the camera", {{0, 0, 20}, {0.5f, 0.5f, 0.5f}}, false},
        {"beyond the far plane", {{0, 0, -60}, {0.5f, 0.5f, 0.5f}}, false},
        {"far off to the side", {{40, 0, 0}, {0.5f, 0.5f, 0.5f}}, false},
        {"straddling the screen's right edge", {{-10.3f, 0, 0}, {0.5f, 0.5f, 0.5f}}, true},
        {"just past the screen's right edge", {{-11.2f, 0, 0}, {0.2f, 0.2f, 0.2f}}, false},
        {"just past the screen's left edge", {{11.2f, 0, 0}, {0.2f, 0.2f, 0.2f}}, false},
        {"straddling the near plane", {{0, 0, 9.8f}, {0.5f, 0.5f, 0.5f}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestPlanesAABB(planes, c.box), c.visible) << c.what;
}

TEST(RenderCamera, FrustumPlanesPointInwardInUsualOrder) {
    FrustumPlanes p = CameraView(LevelCamera(), kViewport).CalculateFrustumPlanes();
    // Left, right, bottom, top, near, far. Screen-left is world +X here, so the left plane's inward
    // normal points toward -X.
    EXPECT_LT(p[0].normal.x, -0.5f);
    EXPECT_GT(p[1].normal.x, 0.5f);
    EXPECT_GT(p[2].normal.y, 0.4f);
    EXPECT_LT(p[3].normal.y, -0.4f);
    EXPECT_NEAR(p[4].normal.z, -1.0f, 1e-4f);
    // Distances are positive on the inner side. The near plane is 0.3 in front of the camera, so
    // the origin lies 9.7 inside it.
    EXPECT_NEAR(p[4].GetDistanceToPoint({0, 0, 0}), 10.0f - 0.3f, 1e-3f);
    EXPECT_NEAR(p[5].normal.z, 1.0f, 1e-4f);
}

TEST(RenderCamera, ScreenCentreMapsOntoTheForwardLine) {
    CameraParams cam;
    cam.position = {3, 2, 12};
    cam.rotation = QuatFromEuler({10, 190, 0});
    CameraView view(cam, kViewport);
    // Depth runs along the forward direction, not along the ray through the pixel. The two agree
    // only at the centre of the screen, which is why the expected point can be written so simply.
    for (float depth : {0.3f, 1.0f, 7.5f, 40.0f}) {
        Vec3 p = view.ScreenToWorldPoint({160, 90, depth});
        Vec3 expected = cam.position + view.forward() * depth;
        EXPECT_NEAR(glm::distance(p, expected), 0.0f, 1e-4f) << "depth " << depth;
    }
    Ray ray = view.ScreenPointToRay({160, 90});
    EXPECT_NEAR(glm::dot(ray.direction, view.forward()), 1.0f, 1e-5f);
}

TEST(RenderCamera, ScreenToWorldAndBackRoundTrip) {
    CameraView view(LevelCamera(), kViewport);
    // Includes two opposite corners of the viewport as well as points inside it, at depths from
    // 0.5 to 90.
    const Vec3 points[] = {{0, 0, 5}, {320, 180, 5}, {12, 170, 0.5f}, {300, 3, 90}};
    for (const Vec3& s : points) {
        Vec3 world = view.ScreenToWorldPoint(s);
        Vec3 back = view.WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, s.x, 1e-2f);
        EXPECT_NEAR(back.y, s.y, 1e-2f);
        EXPECT_NEAR(back.z, s.z, 1e-3f);
    }
}

TEST(RenderCamera, TallerViewKeepsTheDesignWidth) {
    const float design = 16.0f / 9.0f;
    CameraView wide(LevelCamera(), {0, 0, 1600, 900}, design);
    CameraView tall(LevelCamera(), {0, 0, 900, 1600}, design);
    CameraView wider(LevelCamera(), {0, 0, 2100, 900}, design);
    // The world x at the right edge of the screen, at the plane z = 0.
    auto rightEdgeX = [](const CameraView& v) { return v.ScreenToWorldPoint({v.viewport().width, 0, 10}).x; };
    // The tall view keeps the half width of 10.26 and opens up vertically instead: tan(30) * (16 /
    // 9) * (16 / 9) = 1.82, a vertical angle of about 123 degrees.
    EXPECT_NEAR(rightEdgeX(tall), rightEdgeX(wide), 1e-3f);
    EXPECT_NEAR(wider.effectiveFieldOfView(), 60.0f, 1e-3f);
    // The right edge lies at negative x, so seeing more means a smaller value: about -13.5 against
    // -10.3.
    EXPECT_LT(rightEdgeX(wider), rightEdgeX(wide) - 1.0f) << "a wider drawable shows more sideways";
    EXPECT_GT(tall.effectiveFieldOfView(), 100.0f);
}

TEST(RenderCamera, LetterboxViewportKeepsTheAspect) {
    struct Case {
        int w, h;
        ScreenRect expected;
    };
    // At 2000 x 900 the height limits the picture: 900 * 16 / 9 = 1600 wide, leaving 200 on each
    // side. At 1600 x 1200 the width does: 1600 * 9 / 16 = 900 high, leaving 150 above and below.
    const Case cases[] = {
        {1600, 900, {0, 0, 1600, 900}},
        {2000, 900, {200, 0, 1600, 900}},
        {1600, 1200, {0, 150, 1600, 900}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitViewport(c.w, c.h, ViewFit::Letterbox, 16.0f / 9.0f), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(FitViewport(c.w, c.h, ViewFit::Expand, 16.0f / 9.0f),
                  (ScreenRect{0, 0, float(c.w), float(c.h)}));
    }
}

TEST(RenderCamera, TransformedBoundsEncloseTheTurnedBox) {
    Bounds unit{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    // Read from right to left: the box is scaled, then turned about Y, then moved, so the move is
    // not affected by the turn.
    Mat4 m = glm::translate(Mat4(1), Vec3(2, 0, 0)) * glm::mat4_cast(AngleAxis(45, {0, 1, 0})) *
             glm::scale(Mat4(1), Vec3(2, 1, 1));
    Bounds b = TransformBounds(unit, m);
    EXPECT_NEAR(b.center.x, 2.0f, 1e-5f);
    // After scaling, the half sizes are 1 in x and 0.5 in z. At 45 degrees each adds its share of
    // cos(45) = 0.707 to both axes, so the reach is 1.5 * 0.707 = 1.06; y is left alone by a turn
    // about Y.
    float reach = (1.0f + 0.5f) * std::sqrt(0.5f);
    EXPECT_NEAR(b.extents.x, reach, 1e-5f);
    EXPECT_NEAR(b.extents.z, reach, 1e-5f);
    EXPECT_NEAR(b.extents.y, 0.5f, 1e-5f);
}

}  // namespace
}  // namespace kezo::platform
