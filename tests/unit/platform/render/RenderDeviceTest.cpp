/*
 * Drives a render device directly, with no scene or engine, and checks its counts, overlays and
 * pictures. The null-device tests need no GL and cover culling, the hand-over of overlays and
 * screen orientation. The offscreen tests share one device for the whole suite: a test renders a
 * frame through begin, draw and end, reads the pixels back and compares them with colours or
 * outlines worked out beside the draw. The 2D tests do the same with overlay quads and also check
 * how the quads are grouped into batches. Stats describe the latest frame, so they are read before
 * the next one is drawn.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <thread>

#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Texture.h"

namespace kezo::platform {
namespace {

// Scales first, then rotates, then moves, as the matrices apply from right to left. Quat takes w
// first, so the default (1, 0, 0, 0) is no rotation.
Mat4 Trs(const Vec3& p, const Quat& r = Quat(1, 0, 0, 0), const Vec3& s = Vec3(1)) {
    return glm::translate(Mat4(1), p) * glm::mat4_cast(r) * glm::scale(Mat4(1), s);
}

// Looks along -Z from z = 10 by default, so an object at z = 10 - d is d units deep in the view.
// Later tests place things by that rule.
CameraParams LevelCamera(const Vec3& at = {0, 0, 10}) {
    CameraParams c;
    c.position = at;
    c.rotation = LookRotation({0, 0, -1});
    return c;
}

struct Rgb {
    int r, g, b;
};

// Keeps its own copy of the pixels, so pictures of different frames can be compared. Grab must
// have succeeded before At is called, and At does not check its range.
class Picture {
  public:
    bool Grab(RenderDevice& r) { return r.ReadPixels(rgba_, w_, h_); }
    // Pixel (x, y) counted from the bottom-left, as screen space is.
    Rgb At(int x, int y) const {
        const uint8_t* p = &rgba_[(static_cast<size_t>(h_ - 1 - y) * w_ + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int w() const { return w_; }
    int h() const { return h_; }

  private:
    std::vector<uint8_t> rgba_;
    int w_ = 0, h_ = 0;
};

void ExpectNear(Rgb got, Rgb want, int tolerance, const char* where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

TEST(RenderNull, CullsCountsAndRunsOverlaysWithoutAContext) {
    auto r = RenderDevice::Create({});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mode(), RenderMode::Null);
    EXPECT_EQ(r->nativeWindow(), nullptr);

    struct Counter : RenderOverlay {
        int calls = 0;
        void DrawOverlay(Canvas2D& c) override {
            ++calls;
            EXPECT_EQ(c.size(), Vec2(1280, 720));
            c.DrawQuad2D(ScreenRect{0, 0, 10, 10}, ScreenRect{0, 0, 1, 1}, nullptr, Color());
        }
    } overlay;
    r->AddOverlay(&overlay);

    Material m;
    const Mesh& box = *Mesh::Primitive(PrimitiveType::Box);
    ViewSetup setup;
    setup.camera = r->MakeView(LevelCamera());
    r->BeginFrame();
    r->BeginView(setup);
    EXPECT_TRUE(r->Draw(box, m, Trs({0, 0, 0})));
    // The camera is at z = 10 looking along -Z, so z = 30 is 20 units behind it. Draw returns
    // false for a mesh that is culled.
    EXPECT_FALSE(r->Draw(box, m, Trs({0, 0, 30})));
    r->EndView();
    EXPECT_FALSE(r->Draw(box, m, Trs({0, 0, 0}))) << "no view is open";
    r->EndFrame();
    // Submitted counts the culled draw too, but not the one made with no view open: 1 visible + 1
    // culled = 2.
    EXPECT_EQ(r->stats().drawsSubmitted, 2);
    EXPECT_EQ(r->stats().drawsCulled, 1);
    EXPECT_EQ(r->stats().quads2D, 1);
    EXPECT_EQ(overlay.calls, 1);
    r->RemoveOverlay(&overlay);

    LogCapture log;
    EXPECT_FALSE(r->Screenshot("/tmp/never.png"));
    EXPECT_TRUE(log.Contains("Screenshot '/tmp/never.png': the null renderer has no pixels"));
}

TEST(RenderNull, OverlaysFollowAReplacedDeviceAndHearOfADestroyedOne) {
    // Its instance is declared before the devices, so it is still alive when they are destroyed
    // and may call it.
    struct Holder : RenderOverlay {
        RenderDevice* device = nullptr;
        int draws = 0;
        void DrawOverlay(Canvas2D&) override { ++draws; }
        void OnRenderDeviceChanged(RenderDevice* replacement) override { device = replacement; }
    } holder;
    auto first = RenderDevice::Create({});
    auto second = RenderDevice::Create({});
    first->AddOverlay(&holder, 5);
    holder.device = first.get();
    first->MoveOverlaysTo(*second);
    EXPECT_EQ(holder.device, second.get());
    // Both devices run a frame, so a first device that still held the overlay would make the count
    // 2.
    first->BeginFrame();
    first->EndFrame();
    second->BeginFrame();
    second->EndFrame();
    EXPECT_EQ(holder.draws, 1) << "only the new device draws it";
    // The device announces its end with a null replacement, which keeps the holder from using a
    // pointer to a destroyed device.
    second.reset();
    EXPECT_EQ(holder.device, nullptr);
}

TEST(RenderNull, OrientationSwapsTheSidesAndTheDesignAspect) {
    auto r = RenderDevice::Create({});
    r->SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(r->width(), 720);
    EXPECT_EQ(r->height(), 1280);
    EXPECT_NEAR(r->designAspect(), 9.0f / 16.0f, 1e-6f);
    // Turning back restores 1280 by 720, which the last check needs: window y 20 becomes 720 - 20
    // = 700.
    r->SetOrientation(ScreenOrientation::LandscapeRight);
    EXPECT_EQ(r->width(), 1280);
    EXPECT_NEAR(r->designAspect(), 16.0f / 9.0f, 1e-6f);
    EXPECT_EQ(r->WindowToScreen({100, 20}), Vec2(100, 700)) << "window y runs down, screen y up";
}

// Offscreen GL through Mesa. One renderer serves the whole suite.
class RenderOffscreen : public ::testing::Test {
  protected:
    // Released into a static raw pointer, so TearDownTestSuite has to delete it. Create gives null
    // where no GL context can be made, and SetUp then skips the test.
    static void SetUpTestSuite() {
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        def.width = 320;
        def.height = 180;
        renderer_ = RenderDevice::Create(def).release();
    }
    static void TearDownTestSuite() {
        delete renderer_;
        renderer_ = nullptr;
    }
    void SetUp() override {
        if (!renderer_) GTEST_SKIP() << "no offscreen OpenGL 3.3 context can be made on this machine";
        renderer_->SetSize(320, 180);
        setup_ = {};
        // In bytes this is (51, 102, 204), the background that the tests below compare with.
        setup_.settings.skyColor = Color(0.2f, 0.4f, 0.8f, 1);
        // Made after SetSize, since the view is fitted to the device's size.
        setup_.camera = renderer_->MakeView(LevelCamera());
    }
    // Renders one frame with `draw` issuing the draws and grabs it.
    template <class F>
    Picture Render(F draw) {
        // The view is taken from setup_ as it stands at the call, so tests change light, fog or
        // camera first. Pixels are read after EndFrame, when overlays have been drawn too.
        RenderDevice& r = *renderer_;
        r.BeginFrame();
        r.BeginView(setup_);
        draw(r);
        r.EndView();
        r.EndFrame();
        Picture p;
        // ASSERT_TRUE returns without a value, which a function returning a Picture cannot do, so
        // this is an EXPECT.
        EXPECT_TRUE(p.Grab(r));
        return p;
    }

    static RenderDevice* renderer_;
    ViewSetup setup_;
};
RenderDevice* RenderOffscreen::renderer_ = nullptr;

TEST_F(RenderOffscreen, ScreenshotShowsTheObjectInTheMiddleAndTheSkyInTheCorners) {
    Material red("Red", Color(1, 0, 0, 1));
    red.lit = false;
    Render([&](RenderDevice& r) {
        r.Draw(*Mesh::Primitive(PrimitiveType::Box), red, Trs({0, 0, 0}, {1, 0, 0, 0}, Vec3(3)));
    });
    std::string path = (std::filesystem::temp_directory_path() / "kezo_render_basic.png").string();
    // Removes a picture left by an earlier run, so that only a file written now can be read below.
    std::filesystem::remove(path);
    ASSERT_TRUE(renderer_->Screenshot(path));

    int w = 0, h = 0, n = 0;
    // Asks for 3 channels whatever the file holds, hence the stride of 3 in px. The buffer is the
    // test's to free.
    stbi_uc* png = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 180);
    auto px = [&](int x, int yFromTop) {
        const stbi_uc* p = png + (yFromTop * w + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    ExpectNear(px(160, 90), {255, 0, 0}, 1, "centre");
    ExpectNear(px(150, 85), {255, 0, 0}, 1, "near the centre");
    for (auto [x, y] : {std::pair{0, 0}, {319, 0}, {0, 179}, {319, 179}})
        ExpectNear(px(x, y), {51, 102, 204}, 1, "corner");
    stbi_image_free(png);
}

TEST_F(RenderOffscreen, WorldMinusXShowsOnScreenRight) {
    Material green("Green", Color(0, 1, 0, 1));
    green.lit = false;
    Picture p = Render([&](RenderDevice& r) {
        r.Draw(*Mesh::Primitive(PrimitiveType::Sphere), green, Trs({-4, 0, 0}));
    });
    Vec3 s = setup_.camera.WorldToScreenPoint({-4, 0, 0});
    EXPECT_GT(s.x, 200.0f);
    ExpectNear(p.At(static_cast<int>(s.x), static_cast<int>(s.y)), {0, 255, 0}, 1,
               "where the camera math puts it");
    // A picture mirrored left to right would show the sphere here, so both checks together settle
    // which way X runs.
    ExpectNear(p.At(320 - static_cast<int>(s.x), static_cast<int>(s.y)), {51, 102, 204}, 1,
               "its mirror image");
}

TEST_F(RenderOffscreen, LightingShadesFacesAndCullingHidesBackFaces) {
    Material white("White", Color(1, 1, 1, 1));
    setup_.light.direction = {0, 0, -1};  // travels away from the camera: lights the faces it sees
    setup_.settings.ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
    setup_.light.color = Color(1, 1, 1, 1);
    Picture lit = Render([&](RenderDevice& r) {
        r.Draw(*Mesh::Primitive(PrimitiveType::Quad), white,
               Trs({0, 0, 0}, LookRotation({0, 0, -1}), Vec3(4)));
    });
    // Ambient 0.2 plus full light 1.0 goes past 1 and is clamped, hence plain white.
    ExpectNear(lit.At(160, 90), {255, 255, 255}, 2, "a quad facing the camera and the light");

    // The light now travels towards the camera and strikes the quad from behind, leaving 0.2 * 255
    // = 51.
    setup_.light.direction = {0, 0, 1};
    Picture dark = Render([&](RenderDevice& r) {
        r.Draw(*Mesh::Primitive(PrimitiveType::Quad), white,
               Trs({0, 0, 0}, LookRotation({0, 0, -1}), Vec3(4)));
    });
    ExpectNear(dark.At(160, 90), {51, 51, 51}, 2, "lit only by ambient");

    // Unturned, the quad's front faces -Z, away from the camera. Sky rather than dark grey shows
    // that it was not drawn at all.
    Picture back = Render([&](RenderDevice& r) {
        r.Draw(*Mesh::Primitive(PrimitiveType::Quad), white, Trs({0, 0, 0}, Quat(1, 0, 0, 0), Vec3(4)));
    });
    ExpectNear(back.At(160, 90), {51, 102, 204}, 1, "a quad seen from behind is culled");
}

TEST_F(RenderOffscreen, RoundMeshesSmallOnScreenDrawCoarserBuildsWithTheSameOutline) {
    Material green("Green", Color(0, 1, 0, 1));
    green.lit = false;
    const Mat4& projection = setup_.camera.projection();
    const float focal = projection[1][1] * 180 * 0.5f;  // pixels a unit spans at depth 1
    const int full = static_cast<int>(Mesh::Primitive(PrimitiveType::Sphere)->triangleCount());
    struct Case {
        float radiusPixels;
        bool coarser;
    };
    int lastTriangles = 0;
    // The outline is where sight lines touch the sphere, so its radius in pixels is focal /
    // sqrt(depth * depth - 1); the depth below is that solved for. With focal / radius = 3 it
    // would be sqrt(10), about 3.16. The cases grow in size, which the comparison with
    // lastTriangles relies on.
    for (const Case c : {Case{4, true}, Case{8, true}, Case{12, true}, Case{60, false}}) {
        // A sphere of radius 1 at the depth that shows it `radiusPixels` across half.
        const float depth = std::sqrt(1 + (focal / c.radiusPixels) * (focal / c.radiusPixels));
        Picture p = Render([&](RenderDevice& r) {
            // The primitive has radius 0.5, so a scale of 2 gives the radius of 1 that the depth
            // assumes.
            r.Draw(*Mesh::Primitive(PrimitiveType::Sphere), green,
                   Trs({0, 0, 10 - depth}, Quat(1, 0, 0, 0), Vec3(2)));
        });
        const int triangles = renderer_->stats().triangles;
        SCOPED_TRACE("radius " + std::to_string(c.radiusPixels) + " px");
        EXPECT_EQ(triangles < full, c.coarser) << triangles << " of " << full;
        EXPECT_GE(triangles, lastTriangles) << "larger on screen, no coarser";
        lastTriangles = triangles;
        // Whatever the build, the outline is the sphere's to within what a build may stray (under
        // a pixel) and where the rasteriser samples a pixel (half of one).
        int wrong = 0;
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x) {
                // Signed distance from the ideal circle about the picture's centre, negative
                // inside, taken at the pixel's middle. For radius 4, pixel (160, 90) gives 0.71 -
                // 4 = -3.29 and must be green; pixels within 1.5 of the edge may go either way.
                const float d = std::hypot(x + 0.5f - 160, y + 0.5f - 90) - c.radiusPixels;
                const Rgb px = p.At(x, y);
                if (d < -1.5f && px.g != 255) ++wrong;
                if (d > 1.5f && px.g == 255) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// True where the ray meets a capsule of local radius 0.5 round the segment y in [-0.5, 0.5] under
// `model` (its ends stretched with it): the distance, in local space, from the ray's line to the
// segment.
bool HitsCapsule(const Ray& ray, const Mat4& model) {
    // Working in local space turns a stretched capsule back into a plain one, so one radius serves
    // for the sides and the ends.
    const Mat4 toLocal = glm::inverse(model);
    const Vec3 o = Vec3(toLocal * Vec4(ray.origin, 1));
    // The 0 in w keeps the translation out of a direction. Its length is left as it comes, which
    // is why the projection below divides by dot(d, d).
    const Vec3 d = Vec3(toLocal * Vec4(ray.direction, 0));
    // The point of the segment nearest the line, by a fine walk along it (the test's sizes are a
    // few pixels: a hundredth of the segment is far finer).
    float nearest = INFINITY;
    for (int i = 0; i <= 100; ++i) {
        const Vec3 p(0, -0.5f + i / 100.0f, 0);
        const Vec3 v = p - o;
        // Takes away the part of v along the line; what is left is the distance across to it. With
        // d = (0, 0, 2) and v = (0.3, 0, 5) the factor is 10 / 4 = 2.5, leaving (0.3, 0, 0), so
        // 0.3 and a hit.
        nearest = std::min(nearest, glm::length(v - d * (glm::dot(v, d) / glm::dot(d, d))));
    }
    return nearest <= 0.5f;
}

TEST_F(RenderOffscreen, ALimbsSegmentsFollowItsCrossSectionAndItsRingsItsEnds) {
    Material green("Green", Color(0, 1, 0, 1));
    green.lit = false;
    const float focal = setup_.camera.projection()[1][1] * 180 * 0.5f;
    const Mesh& capsule = *Mesh::Primitive(PrimitiveType::Capsule);
    struct Case {
        float stretch;       // of the ends (y) against the cross-section (x, z)
        float radiusPixels;  // of the cross-section
    };
    for (const Case c : {Case{1, 5}, Case{1.6f, 4}, Case{2, 7}, Case{3, 3}, Case{1.6f, 16}}) {
        const float depth = 20;
        // Turns pixels into world units at this depth: a unit spans focal / depth pixels there.
        const float radius = c.radiusPixels * depth / focal;
        // Lying across the view and turned a little toward it, as a fighter's arm may be.
        const Mat4 model =
            Trs({0, 0, 10 - depth}, glm::angleAxis(glm::radians(70.0f), glm::normalize(Vec3(0.3f, 0, 1))),
                Vec3(2 * radius, 2 * radius * c.stretch, 2 * radius));
        Picture p = Render([&](RenderDevice& r) { r.Draw(capsule, green, model); });
        // Copied before the next Render, which replaces the stats.
        const int triangles = renderer_->stats().triangles;
        // The same capsule unstretched at its ends' size: what the draw took when the longest
        // radius decided everything.
        Render([&](RenderDevice& r) {
            r.Draw(capsule, green, Trs({0, 0, 10 - depth}, Quat(1, 0, 0, 0), Vec3(2 * radius * c.stretch)));
        });
        const int roundTriangles = renderer_->stats().triangles;
        SCOPED_TRACE("stretch " + std::to_string(c.stretch) + ", radius " + std::to_string(c.radiusPixels) +
                     " px");
        // At stretch 1 both draws have the same size, so no saving is to be expected.
        if (c.stretch > 1) {
            EXPECT_LT(triangles, roundTriangles) << "a thin limb takes fewer segments";
        }
        // Whatever the build, the outline is the true capsule's except within two pixels of its
        // edge (what a build may stray, under a pixel, and where the rasteriser samples a pixel).
        std::vector<uint8_t> inside(static_cast<size_t>(p.w()) * p.h());
        // Works out the true shape with one ray through the middle of each pixel, stored from the
        // bottom row up as Picture::At counts.
        for (int y = 0; y < p.h(); ++y)
            for (int x = 0; x < p.w(); ++x)
                inside[y * p.w() + x] =
                    HitsCapsule(setup_.camera.ScreenPointToRay({x + 0.5f, y + 0.5f}), model);
        int wrong = 0, shown = 0;
        // Starts and stops 2 pixels from the border, so the 5 by 5 neighbourhood below stays
        // inside the grid.
        for (int y = 2; y + 2 < p.h(); ++y)
            for (int x = 2; x + 2 < p.w(); ++x) {
                const bool want = inside[y * p.w() + x];
                // A pixel is near the edge when one of the 25 in its neighbourhood differs from it
                // in the true shape.
                bool nearEdge = false;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        nearEdge |= inside[(y + dy) * p.w() + x + dx] != want;
                const bool drawn = p.At(x, y).g == 255;
                shown += drawn;
                if (!nearEdge && drawn != want) ++wrong;
            }
        // On a thin capsule the inside pixels may all be near the edge and left out, so this
        // separately makes sure that something was drawn.
        EXPECT_GT(shown, 0);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Mesh, PrimitivesWithOneNormalATriangleAreFaceted) {
    // The first three have flat faces alone; the other three have curved sides, where the corners
    // of a triangle differ in normal.
    const std::pair<PrimitiveType, bool> cases[] = {
        {PrimitiveType::Box, true},     {PrimitiveType::Plane, true},    {PrimitiveType::Quad, true},
        {PrimitiveType::Sphere, false}, {PrimitiveType::Capsule, false}, {PrimitiveType::Cylinder, false}};
    for (const auto& [type, faceted] : cases)
        EXPECT_EQ(Mesh::Primitive(type)->faceted(), faceted) << PrimitiveName(type);
}

TEST_F(RenderOffscreen, LinearFogGoesByDepthAlongTheView) {
    Material white("White", Color(1, 1, 1, 1));
    white.lit = false;
    setup_.settings.fog = true;
    setup_.settings.fogMode = FogMode::Linear;
    setup_.settings.fogColor = Color(0, 0, 0, 1);
    setup_.settings.fogStart = 5;
    setup_.settings.fogEnd = 25;
    const Quat facing = LookRotation({0, 0, -1});
    // White fades into black fog, so brightness is the unfogged share (25 - depth) / 20: 3 is
    // clamped to 1 and gives 255, 9 gives 0.8 and 204, 15 gives 0.5 and 128, 21 gives 0.2 and 51,
    // and 30 is clamped to 0.
    for (float depth : {3.0f, 9.0f, 15.0f, 21.0f, 30.0f}) {
        // A quad filling the view `depth` away.
        Picture p = Render([&](RenderDevice& r) {
            r.Draw(*Mesh::Primitive(PrimitiveType::Quad), white,
                   Trs({0, 0, 10 - depth}, facing, Vec3(depth)));
        });
        const int want = static_cast<int>(std::lround(255 * std::clamp((25 - depth) / 20, 0.0f, 1.0f)));
        ExpectNear(p.At(160, 90), {want, want, want}, 2,
                   ("a quad " + std::to_string(depth) + " away").c_str());
    }
    // Across a floor seen at a slant the fog follows each point's depth, not the triangle's corners.
    Picture slant = Render([&](RenderDevice& r) {
        r.Draw(*Mesh::Primitive(PrimitiveType::Plane), white, Trs({0, -1, -10}, Quat(1, 0, 0, 0), Vec3(4)));
    });
    const float focal = setup_.camera.projection()[1][1] * 90;  // pixels a unit spans at depth 1
    // The level camera's horizon is at y = 90, so lower rows see nearer floor. Row 80 has its
    // middle 9.5 pixels below, giving a depth of focal / 9.5, and row 30 gives focal / 59.5.
    for (int row : {30, 60, 75, 80}) {
        // The floor, a unit below the eye, seen through the middle of this pixel row.
        const float depth = focal / (90 - (row + 0.5f));
        const int want = static_cast<int>(std::lround(255 * std::clamp((25 - depth) / 20, 0.0f, 1.0f)));
        ExpectNear(slant.At(160, row), {want, want, want}, 2,
                   ("the floor " + std::to_string(depth) + " away").c_str());
    }
    // A short floor whose middle is nearer than the fog's start (a draw wholly nearer takes no fog
    // at all) still fogs its far end.
    Picture shortFloor = Render([&](RenderDevice& r) {
        // The floor's middle is at depth 10 - 6 = 4, short of the fog's start at 5.
        r.Draw(*Mesh::Primitive(PrimitiveType::Plane), white, Trs({0, -1, 6}, Quat(1, 0, 0, 0), Vec3(2)));
    });
    for (float target : {3.0f, 12.0f}) {
        // Cutting to a whole row moves the point a little, so the depth is worked out again from
        // the row and may differ from target. Near 3 nothing is fogged; near 12 about (25 - 12) /
        // 20 = 0.65 of the white is left.
        const int row = static_cast<int>(90 - focal / target);
        const float depth = focal / (90 - (row + 0.5f));
        const int want = static_cast<int>(std::lround(255 * std::clamp((25 - depth) / 20, 0.0f, 1.0f)));
        ExpectNear(shortFloor.At(160, row), {want, want, want}, 2,
                   ("the short floor " + std::to_string(depth) + " away").c_str());
    }
}

TEST_F(RenderOffscreen, BlendedQuadsMixAndTextureOffsetsShiftTheImage) {
    // Two texels: red on the left, blue on the right.
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    auto tex = Texture::FromPixels("TwoTone", 2, 1, texels);
    // Nearest keeps each half one pure colour; linear filtering would blend red and blue around
    // the middle.
    tex->SetFilter(TextureFilter::Nearest);
    Material m("Scroll", Color(1, 1, 1, 1));
    m.lit = false;
    m.SetMainTexture(tex);
    Material glass("Glass", Color(0, 0, 0, 0.5f));
    glass.blend = BlendMode::Transparent;
    glass.lit = false;
    const Quat facing = LookRotation({0, 0, -1});

    auto draw = [&](RenderDevice& r) {
        r.Draw(*Mesh::Primitive(PrimitiveType::Quad), m, Trs({0, 0, 0}, facing, Vec3(4)));
        // The glass spans y from -4 to -2, under the first quad's lower edge, so it blends with
        // the sky: half of (51, 102, 204) is about (26, 51, 102).
        r.Draw(*Mesh::Primitive(PrimitiveType::Quad), glass, Trs({0, -3, 1}, facing, Vec3(2)));
    };
    Picture before = Render(draw);
    // Seen from its front the quad shows its image the right way round: red on the left.
    ExpectNear(before.At(145, 100), {255, 0, 0}, 1, "left half");
    ExpectNear(before.At(175, 100), {0, 0, 255}, 1, "right half");
    Vec3 g = setup_.camera.WorldToScreenPoint({0, -3, 1});
    ExpectNear(before.At(static_cast<int>(g.x), static_cast<int>(g.y)), {26, 51, 102}, 2,
               "half-transparent black over sky");

    // The left half used to sample around u = 0.25 and now samples 0.75; the right half goes from
    // 0.75 to 1.25, which wraps to 0.25. The colours trade places.
    m.SetTextureOffset("_MainTex", {0.5f, 0});
    Picture after = Render(draw);
    ExpectNear(after.At(145, 100), {0, 0, 255}, 1, "shifted by half the image");
    ExpectNear(after.At(175, 100), {255, 0, 0}, 1, "shifted by half the image");
}

TEST_F(RenderOffscreen, OverlaysDrawInPixelsFromTheBottomLeft) {
    struct Corner : RenderOverlay {
        void DrawOverlay(Canvas2D& c) override {
            c.DrawQuad2D(ScreenRect{0, 0, 40, 20}, ScreenRect{0, 0, 1, 1}, nullptr, Color(1, 1, 0, 1));
            c.DrawQuad2D(ScreenRect{300, 160, 20, 20}, ScreenRect{0, 0, 1, 1}, nullptr, Color(1, 1, 1, 0.5f));
        }
    } overlay;
    renderer_->AddOverlay(&overlay, 10);
    Picture p = Render([](RenderDevice&) {});
    // The device outlives this test, so the local overlay must be removed before it goes out of
    // scope.
    renderer_->RemoveOverlay(&overlay);
    ExpectNear(p.At(5, 5), {255, 255, 0}, 1, "bottom-left quad");
    ExpectNear(p.At(45, 5), {51, 102, 204}, 1, "just beside it");
    ExpectNear(p.At(310, 170), {153, 178, 230}, 2, "half-white over sky at the top-right");
    EXPECT_EQ(renderer_->stats().quads2D, 2);
}

// Two-colour images: `left` over the left half, `right` over the right half.
std::shared_ptr<Texture> HalvesImage(const char* name, int size, Rgb left, Rgb right, TextureFilter filter) {
    // Columns from size / 2 on are the right half: of 4 columns, 0 and 1 are left, 2 and 3 right.
    // Clamp is set at the end because repeating images are kept off the shared page.
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Rgb c = x < size / 2 ? left : right;
            uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<uint8_t>(c.r);
            p[1] = static_cast<uint8_t>(c.g);
            p[2] = static_cast<uint8_t>(c.b);
            p[3] = 255;
        }
    auto t = Texture::FromPixels(name, size, size, px.data());
    t->SetWrap(TextureWrap::Clamp);
    t->SetFilter(filter);
    return t;
}

TEST_F(RenderOffscreen, ImagesOfTheSharedPageDrawAsOnTheirOwnInOneBatchAndPlainOnesInAnother) {
    auto small = HalvesImage("Small", 4, {255, 0, 0}, {0, 0, 255}, TextureFilter::Linear);
    auto big = HalvesImage("Big", 64, {0, 255, 0}, {255, 255, 0}, TextureFilter::Mipmapped);
    // Repeating images stay on their own.
    auto tiled = HalvesImage("Tiled", 4, {255, 0, 255}, {0, 255, 255}, TextureFilter::Linear);
    tiled->SetWrap(TextureWrap::Repeat);
    struct Hud : RenderOverlay {
        Texture *small, *big, *tiled;
        bool withTiled = false;
        void DrawOverlay(Canvas2D& c) override {
            c.DrawQuad2D(ScreenRect{0, 0, 80, 80}, ScreenRect{0, 0, 1, 1}, small, Color(1, 1, 1, 1));
            // A quarter of its size: sampled from a smaller level.
            c.DrawQuad2D(ScreenRect{100, 0, 16, 16}, ScreenRect{0, 0, 1, 1}, big, Color(1, 1, 1, 1));
            // Its right half alone, magnified: no colour of a neighbour bleeds in at the edges.
            c.DrawQuad2D(ScreenRect{140, 0, 60, 60}, ScreenRect{0.5f, 0, 0.5f, 1}, big, Color(1, 1, 1, 1));
            c.DrawQuad2D(ScreenRect{220, 0, 20, 20}, ScreenRect{0, 0, 1, 1}, nullptr, Color(1, 1, 1, 0.5f));
            if (withTiled)
                c.DrawQuad2D(ScreenRect{260, 0, 40, 40}, ScreenRect{0, 0, 1, 1}, tiled, Color(1, 1, 1, 1));
        }
    } hud;
    hud.small = small.get();
    hud.big = big.get();
    hud.tiled = tiled.get();
    renderer_->AddOverlay(&hud, 10);
    Picture p = Render([](RenderDevice&) {});
    EXPECT_EQ(renderer_->stats().batches2D, 2) << "four quads of three images: three fetched, one plain";
    EXPECT_EQ(renderer_->stats().flat2D, 1) << "the plain quad (the right half's edge fetches its left)";
    ExpectNear(p.At(10, 40), {255, 0, 0}, 1, "small image, left");
    ExpectNear(p.At(70, 40), {0, 0, 255}, 1, "small image, right");
    ExpectNear(p.At(102, 8), {0, 255, 0}, 2, "big image at a quarter, left");
    ExpectNear(p.At(114, 8), {255, 255, 0}, 2, "big image at a quarter, right");
    // One pixel in from the quad's left edge, where u has just passed 0.5: a green texel leaking
    // in would pull red below 255.
    ExpectNear(p.At(141, 30), {255, 255, 0}, 1, "right half, at its left edge");
    ExpectNear(p.At(198, 58), {255, 255, 0}, 1, "right half, at its far corner");
    ExpectNear(p.At(230, 10), {153, 178, 230}, 2, "half-white over sky");

    hud.withTiled = true;
    p = Render([](RenderDevice&) {});
    renderer_->RemoveOverlay(&hud);
    EXPECT_EQ(renderer_->stats().batches2D, 3) << "the repeating image draws on its own";
    ExpectNear(p.At(268, 20), {255, 0, 255}, 1, "repeating image, left");
    ExpectNear(p.At(288, 20), {0, 255, 255}, 1, "repeating image, right");
    ExpectNear(p.At(10, 40), {255, 0, 0}, 1, "small image again");
}

// A `size` square image: white, opaque over the rows `from` to `to` (top first), clear elsewhere.
std::shared_ptr<Texture> BandImage(int size, int from, int to, TextureFilter filter) {
    // All bytes start at 255 and only alpha is then changed, so clear texels stay white. Filtering
    // across the edge then blends alpha alone and brings in no dark fringe.
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            px[(static_cast<size_t>(y) * size + x) * 4 + 3] = y >= from && y < to ? 255 : 0;
    auto t = Texture::FromPixels("Band", size, size, px.data());
    t->SetWrap(TextureWrap::Clamp);
    t->SetFilter(filter);
    return t;
}

TEST_F(RenderOffscreen, AQuadRightOverTheOneBeforeItDrawsAsOneImageOfBothOnceTheyHold) {
    // A disc-like image and a ring-like one twice its size (sampled a level down), over one square.
    auto under = BandImage(32, 0, 24, TextureFilter::Linear);
    // On the 32-pixel square from y = 60 to 92, the first image covers the top 24 rows (68 to 92)
    // and the second the bottom half (60 to 76). So 88 shows the first alone, 72 both, and 64 the
    // second alone, which are the points check reads.
    auto over = BandImage(64, 32, 64, TextureFilter::Mipmapped);
    struct Button : RenderOverlay {
        Texture *under, *over;
        Color underTint{0.84f, 0.27f, 0.27f, 0.42f}, overTint{1, 1, 1, 0.6f};
        ScreenRect overRect{100, 60, 32, 32};
        void DrawOverlay(Canvas2D& c) override {
            c.DrawQuad2D(ScreenRect{100, 60, 32, 32}, ScreenRect{0, 0, 1, 1}, under, underTint);
            c.DrawQuad2D(overRect, ScreenRect{0, 0, 1, 1}, over, overTint);
        }
    } button;
    button.under = under.get();
    button.over = over.get();
    renderer_->AddOverlay(&button, 10);
    // Sky (51, 102, 204) under: the top quarter has the disc only, the middle both, the bottom the
    // ring only.
    auto layered = [](Rgb back, float a1, Rgb c1, float a2, Rgb c2) {
        // Blends the first colour over the background, then the second over the result, rounding
        // only at the end. Red for both: 51 * 0.58 + 214 * 0.42 = 119.46, then 119.46 * 0.4 + 255
        // * 0.6 = 200.78, so 201. An alpha of 0 leaves a layer out.
        auto mix = [](float d, float a, float c) { return d * (1 - a) + c * a; };
        return Rgb{static_cast<int>(std::lround(mix(mix(back.r, a1, c1.r), a2, c2.r))),
                   static_cast<int>(std::lround(mix(mix(back.g, a1, c1.g), a2, c2.g))),
                   static_cast<int>(std::lround(mix(mix(back.b, a1, c1.b), a2, c2.b)))};
    };
    const Rgb sky{51, 102, 204}, disc{214, 69, 69}, white{255, 255, 255};
    const Rgb discOnly = layered(sky, 0.42f, disc, 0, white), both = layered(sky, 0.42f, disc, 0.6f, white),
              ringOnly = layered(sky, 0, disc, 0.6f, white);
    auto check = [&](const Picture& p, const char* when) {
        SCOPED_TRACE(when);
        ExpectNear(p.At(116, 88), discOnly, 2, "disc alone");
        ExpectNear(p.At(116, 72), both, 2, "ring over disc");
        ExpectNear(p.At(116, 64), ringOnly, 2, "ring alone");
        ExpectNear(p.At(140, 72), sky, 0, "beside them");
    };
    Picture first = Render([](RenderDevice&) {});
    EXPECT_EQ(renderer_->stats().stacked2D, 0) << "seen once: drawn as two";
    check(first, "two quads");
    // The pair has to hold over two frames before it is merged, so this frame must follow the
    // first with no other frame between.
    Picture second = Render([](RenderDevice&) {});
    EXPECT_EQ(renderer_->stats().stacked2D, 1) << "the same two again: one image";
    EXPECT_EQ(renderer_->stats().quads2D, 2);
    check(second, "one image of both");
    int most = 0;
    // Takes in a 2-pixel margin round the 32 by 32 square, so a merged image that spilled over its
    // edge would be caught.
    for (int y = 58; y < 94; ++y)
        for (int x = 98; x < 134; ++x) {
            const Rgb a = first.At(x, y), b = second.At(x, y);
            most = std::max({most, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(most, 2) << "the stack looks as the two did, edges too";

    // A tint that changes every frame (a fade) is never made into an image.
    for (int frame = 0; frame < 3; ++frame) {
        button.overTint.a = 0.3f + 0.1f * static_cast<float>(frame);
        Render([](RenderDevice&) {});
        EXPECT_EQ(renderer_->stats().stacked2D, 0) << "fading, frame " << frame;
    }
    // Nor is a quad that is not right over the one before.
    button.overTint.a = 0.6f;
    button.overRect = ScreenRect{101, 60, 32, 32};
    // Two frames, because one alone would not be merged in any case and would prove nothing.
    Render([](RenderDevice&) {});
    Render([](RenderDevice&) {});
    EXPECT_EQ(renderer_->stats().stacked2D, 0) << "moved by a pixel";
    renderer_->RemoveOverlay(&button);
}

TEST_F(RenderOffscreen, QuadsJoinAnEarlierDrawOfTheirImageOnlyPastWhatTheyDoNotOverlap) {
    auto tiled = HalvesImage("Tiled", 4, {255, 0, 255}, {255, 0, 255}, TextureFilter::Linear);
    tiled->SetWrap(TextureWrap::Repeat);
    struct Hud : RenderOverlay {
        Texture* tiled;
        void DrawOverlay(Canvas2D& c) override {
            const ScreenRect whole{0, 0, 1, 1};
            c.DrawQuad2D(ScreenRect{0, 0, 40, 40}, whole, nullptr, Color(1, 0, 0, 1));
            c.DrawQuad2D(ScreenRect{20, 20, 40, 40}, whole, tiled, Color(1, 1, 1, 1));    // on its own
            c.DrawQuad2D(ScreenRect{200, 0, 20, 20}, whole, nullptr, Color(0, 1, 0, 1));  // clear of it
            c.DrawQuad2D(ScreenRect{50, 50, 20, 20}, whole, nullptr, Color(1, 1, 0, 1));  // over it
        }
    } hud;
    hud.tiled = tiled.get();
    renderer_->AddOverlay(&hud, 10);
    Picture p = Render([](RenderDevice&) {});
    renderer_->RemoveOverlay(&hud);
    // The green quad can move forward to the red one's draw since it does not touch the tiled
    // image. The yellow one overlaps it from (50, 50) to (60, 60), and moving it would put it
    // underneath. That leaves red with green, tiled, and yellow.
    EXPECT_EQ(renderer_->stats().batches2D, 3) << "the quad clear of the tiled image joins the first draw";
    ExpectNear(p.At(10, 10), {255, 0, 0}, 1, "first quad");
    ExpectNear(p.At(30, 30), {255, 0, 255}, 1, "tiled image over the first quad");
    ExpectNear(p.At(210, 10), {0, 255, 0}, 1, "the quad drawn with the first");
    ExpectNear(p.At(55, 55), {255, 255, 0}, 1, "the last quad over the tiled image");
    ExpectNear(p.At(65, 65), {255, 255, 0}, 1, "the last quad beside it");
}

TEST_F(RenderOffscreen, AQuadOverTexelsOfOneValueDrawsWithoutTheTextureAsItWouldWithIt) {
    // Rows 0-15 (the top half) opaque white, the rest clear.
    auto band = BandImage(32, 0, 16, TextureFilter::Linear);
    struct Hud : RenderOverlay {
        Texture* band;
        // v runs upwards, so 0.6 to 0.9 lies wholly in the opaque top half, which is v 0.5 to 1.
        ScreenRect uv{0, 0.6f, 1, 0.3f};
        void DrawOverlay(Canvas2D& c) override {
            c.DrawQuad2D(ScreenRect{40, 40, 60, 30}, uv, band, Color(0.2f, 0.8f, 0.4f, 0.7f));
        }
    } hud;
    hud.band = band.get();
    renderer_->AddOverlay(&hud, 10);
    const Rgb sky{51, 102, 204};
    auto over = [&](Rgb c, float a) {
        return Rgb{static_cast<int>(std::lround(sky.r * (1 - a) + c.r * a)),
                   static_cast<int>(std::lround(sky.g * (1 - a) + c.g * a)),
                   static_cast<int>(std::lround(sky.b * (1 - a) + c.b * a))};
    };
    Picture p = Render([](RenderDevice&) {});
    EXPECT_EQ(renderer_->stats().flat2D, 1) << "the opaque half alone";
    ExpectNear(p.At(70, 55), over({51, 204, 102}, 0.7f), 1, "the tint over the sky");
    ExpectNear(p.At(41, 41), over({51, 204, 102}, 0.7f), 1, "at its corner");

    // v now runs from 0.3 to 0.7 and crosses 0.5 halfway up, at y = 55. Row 66 is therefore in the
    // opaque part and row 43 in the clear one.
    hud.uv = ScreenRect{0, 0.3f, 1, 0.4f};  // across the edge: fetched
    p = Render([](RenderDevice&) {});
    EXPECT_EQ(renderer_->stats().flat2D, 0) << "across the edge";
    ExpectNear(p.At(70, 66), over({51, 204, 102}, 0.7f), 2, "the opaque part");
    ExpectNear(p.At(70, 43), sky, 1, "the clear part");

    hud.uv = ScreenRect{0, 0, 1, 0.4f};  // clear texels: nothing to draw
    p = Render([](RenderDevice&) {});
    EXPECT_EQ(renderer_->stats().flat2D, 0);
    EXPECT_EQ(renderer_->stats().batches2D, 0) << "drawn as nothing";
    ExpectNear(p.At(70, 55), sky, 0, "the sky");
    renderer_->RemoveOverlay(&hud);
}

TEST_F(RenderOffscreen, LetterboxKeepsBlackBarsBesideTheDesignView) {
    RenderDeviceDef def;
    def.mode = RenderMode::Offscreen;
    def.width = 400;
    def.height = 180;
    def.fit = ViewFit::Letterbox;
    auto r = RenderDevice::Create(def);
    ASSERT_NE(r, nullptr);
    // The 16 to 9 design view at height 180 is 320 wide; the 80 pixels left over are split into
    // bars of 40.
    EXPECT_EQ(r->viewport(), (ScreenRect{40, 0, 320, 180}));
    // Keeps the sky colour from setup_, but the camera is made again by this device, whose
    // viewport is its own.
    ViewSetup setup = setup_;
    setup.camera = r->MakeView(LevelCamera());
    r->BeginFrame();
    r->BeginView(setup);
    r->EndView();
    r->EndFrame();
    Picture p;
    ASSERT_TRUE(p.Grab(*r));
    ExpectNear(p.At(10, 90), {0, 0, 0}, 0, "left bar");
    ExpectNear(p.At(390, 90), {0, 0, 0}, 0, "right bar");
    ExpectNear(p.At(200, 90), {51, 102, 204}, 1, "design view");
}

TEST_F(RenderOffscreen, ShadersBuiltAheadDrawTheSamePicturesWithoutADrawWaitingForTheCompiler) {
    // Every kind of material and mesh (textured or not, a faceted box or a smooth sphere) in three
    // views: without fog and with linear fog, which are built ahead, and with exponential fog,
    // which is not.
    const uint8_t texels[8] = {255, 200, 0, 255, 0, 120, 255, 255};
    auto tex = Texture::FromPixels("Warm", 2, 1, texels);
    Material plain("Plain", Color(0.9f, 0.3f, 0.2f, 1));
    Material textured("Textured", Color(1, 1, 1, 1));
    textured.SetMainTexture(tex);
    const Mesh* meshes[2] = {Mesh::Primitive(PrimitiveType::Box).get(),
                             Mesh::Primitive(PrimitiveType::Sphere).get()};
    auto frame = [&](RenderDevice& r) {
        ViewSetup view = setup_;
        view.camera = r.MakeView(LevelCamera());
        view.settings.fogStart = 5;
        view.settings.fogEnd = 15;
        view.settings.fogDensity = 0.1f;
        r.BeginFrame();
        for (int fog = 0; fog < 3; ++fog) {
            view.settings.fog = fog > 0;
            view.settings.fogMode = fog == 2 ? FogMode::Exponential : FogMode::Linear;
            // Only the first view clears the colour. The later two clear depth alone, so the rows
            // drawn before them stay in the picture.
            view.clear = fog == 0 ? ClearMode::Sky : ClearMode::DepthOnly;
            r.BeginView(view);
            // i % 2 picks box or sphere and i < 2 plain or textured, so the four draws cover each
            // pairing once. Each fog round has its own row, at y = 2.5, 0 and -2.5.
            for (int i = 0; i < 4; ++i)
                r.Draw(*meshes[i % 2], i < 2 ? plain : textured,
                       Trs({-4.5f + 3.0f * i, 2.5f - 2.5f * fog, 0}, Quat(1, 0, 0, 0), Vec3(1.6f)));
            r.EndView();
        }
        r.EndFrame();
    };
    auto device = [](bool warmUp) {
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        def.width = 320;
        def.height = 180;
        def.warmUpShaders = warmUp;
        return RenderDevice::Create(def);
    };
    auto cold = device(false), warm = device(true);
    ASSERT_TRUE(cold && warm);
    // The warm device builds while frames go by without a draw, as the boot scene's do.
    for (int i = 0; i < 2000 && (i < 2 || warm->stats().shadersWarming > 0); ++i) {
        // At least two frames run before a count of 0 is believed, and the limit of 2000 frames
        // keeps the test from hanging if the builds do not finish.
        warm->BeginFrame();
        warm->EndFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(warm->stats().shadersWarming, 0) << "the builds ahead never finished";
    frame(*cold);
    frame(*warm);
    // All twelve but the one every device builds at its start; then only the exponential fog's four.
    EXPECT_EQ(cold->stats().shadersWaited, 11);
    // Three fog kinds times four pairings make 12 shaders. The cold device waits for 12 - 1 = 11;
    // the warm one has the 8 without fog or with linear fog ready and waits for 4.
    EXPECT_EQ(warm->stats().shadersWaited, 4);
    Picture a, b;
    ASSERT_TRUE(a.Grab(*cold));
    ASSERT_TRUE(b.Grab(*warm));
    int differing = 0;
    for (int y = 0; y < a.h(); ++y)
        for (int x = 0; x < a.w(); ++x) {
            Rgb p = a.At(x, y), q = b.At(x, y);
            // A pixel counts once however many of its channels differ. There is no tolerance:
            // shaders built ahead must give identical pictures.
            differing += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    EXPECT_EQ(differing, 0);
    frame(*warm);
    EXPECT_EQ(warm->stats().shadersWaited, 0) << "each is built once";
}

TEST_F(RenderOffscreen, ScreenshotFailuresNameTheFile) {
    // With a frame drawn there are pixels to save, so the missing folder is what makes the
    // screenshot fail.
    Render([](RenderDevice&) {});
    LogCapture log;
    EXPECT_FALSE(renderer_->Screenshot("/nonexistent-dir/shot.png"));
    EXPECT_TRUE(log.Contains("Screenshot '/nonexistent-dir/shot.png': cannot write the file"));
}

}  // namespace
}  // namespace kezo::platform
