/*
 * Checks scene rendering from asset files to results: JSON scenes, models and materials are
 * written to a temporary folder, loaded through an engine, and judged by the pixels, draw counts
 * or log messages that come out. A shared fixture owns the folder and the engine, and a test that
 * needs a device picks one first: offscreen GL for pixels, a counting device for draws without GL,
 * or the null device. Tests then load a scene and step the engine, and step again after changing
 * something that is drawn. Pixel reads are cached by the device's frame count, so they follow the
 * latest frame.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderAssets.h"
#include "platform/render/RenderSystem.h"

namespace kezo::platform {
namespace {

struct Rgb {
    int r, g, b;
};

// A device with no pixels that counts what it is given, as a real one would be.
class CountingDevice final : public RenderDevice {
  public:
    CountingDevice() : RenderDevice(Def()) {
        width_ = 320;
        height_ = 180;
    }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }

  private:
    // Static because it is called to make the base class's argument, before any member of this
    // object exists.
    static RenderDeviceDef Def() {
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        return def;
    }
    struct Counter final : Canvas2D {
        Vec2 size() const override { return {320, 180}; }
        void DrawQuad2D(const std::array<Vec2, 4>&, const std::array<Vec2, 4>&, const Texture*,
                        const Color&) override {}
        void SetClipRect(const ScreenRect*) override {}
    } canvas_;
    Canvas2D& BeginCanvas() override { return canvas_; }
    void ApplySize(int width, int height) override {
        width_ = width;
        height_ = height;
    }
};

struct CountingOverlay final : RenderOverlay {
    int draws = 0;
    void DrawOverlay(Canvas2D&) override { ++draws; }
};

// A small level: camera at +Z looking along -Z, a red crate in the middle, a green sphere behind
// the camera, and a two-part fighter whose parts ride on its bones.
struct RenderScene : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;

    // The files are written before the engine is made from the folder, so whatever it reads at its
    // start is already there.
    void SetUp() override {
        Log::SetEcho(false);
        assets.Write("build.json", R"({"scenes": ["scenes/Arena.json", "scenes/Plain.json"]})");
        // Unlit, so its pixels come out as this very colour whatever the lights do: the tests look
        // for (0, 255, 0).
        assets.Write("materials/Green.json", R"({"color": "#00ff00", "lit": false})");
        // The bone names match the Fighter's Hips and Head children in the Arena scene. Head sits
        // at (4, 0, 0) + (0, 1, 0) + (0, 1, 0) = (4, 2, 0), which is where the Skull is looked
        // for.
        assets.Write("models/Stickman.json", R"({"parts": [
            {"name": "Torso", "bone": "Hips", "mesh": "Capsule", "scale": [0.5, 0.5, 0.5]},
            {"name": "Skull", "bone": "Head", "mesh": "Sphere", "scale": [0.6, 0.6, 0.6]}]})");
        // The camera at (0, 1, 10) is turned 180 degrees to look along -Z, so the crate at (0, 1,
        // 0) lies on its axis and covers the middle pixel (160, 90). The sphere at z = 20 is 10
        // units behind it. The tests rely on these positions.
        assets.Write("scenes/Arena.json", R"({
            "render": {"skyColor": "#336699", "ambientLight": [0.2, 0.2, 0.2]},
            "objects": [
              {"name": "Main Camera", "tag": "MainCamera", "position": [0, 1, 10], "rotation": [0, 180, 0],
               "components": [{"type": "Camera", "fieldOfView": 60}]},
              {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 0.8}]},
              {"name": "Crate", "position": [0, 1, 0],
               "components": [{"type": "MeshRenderer", "mesh": "Box",
                               "materials": [{"color": "#ff0000", "lit": false}]}]},
              {"name": "Behind", "position": [0, 1, 20],
               "components": [{"type": "MeshRenderer", "mesh": "Sphere", "materials": ["Green"]}]},
              {"name": "Fighter", "position": [4, 0, 0], "children": [
                {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "sharedMesh": "Stickman",
                                                 "materials": ["Green"]}]},
                {"name": "Hips", "position": [0, 1, 0], "children": [{"name": "Head", "position": [0, 1, 0]}]}]}
            ]})");
        assets.Write("scenes/Plain.json", R"({"objects": []})");
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str());
    }
    // The engine goes first, since its objects may still hold assets. The asset store is static
    // and outlasts the fixture, so it is cleared to keep one test's files from serving the next.
    void TearDown() override {
        engine.reset();
        RenderAssets::Clear();
    }

    // Installs an offscreen device; false (the test skips) when the machine has no GL.
    bool Offscreen() {
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        def.width = 320;
        def.height = 180;
        // Install hands back a system even when no GL context can be made, so the mode of its
        // device, not a null check, tells whether offscreen drawing is on.
        return RenderSystem::Install(*engine->engine, def)->device().mode() == RenderMode::Offscreen;
    }
    RenderSystem* InstallNull() { return RenderSystem::Install(*engine->engine, RenderDeviceDef{}); }
    // A device that draws (so the renderers are asked for their parts) without needing GL.
    RenderSystem* InstallCounting() {
        // The system stays the same and only its device is swapped, so callers must fetch device()
        // after this, not before.
        RenderSystem* rs = InstallNull();
        rs->ReplaceDevice(std::make_unique<CountingDevice>());
        return rs;
    }
    void Load(const std::string& scene) {
        SceneManager::LoadScene(scene);
        engine->engine->Step();
    }
    // Projects the point through the main camera and cuts the result to a whole pixel. A main
    // camera must exist and the point must be on screen, as the range is not checked here or in
    // Pixel.
    Rgb PixelAt(const Vec3& world) {
        Vec3 s = Camera::main()->WorldToScreenPoint(world);
        return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    }
    // Reads the frame back once and serves later calls from that copy until the device's frame
    // count moves on. The empty test covers the first call, when a count of 0 would match
    // lastFrame_.
    Rgb Pixel(int x, int yFromBottom) {
        if (rgba_.empty() || lastFrame_ != RenderSystem::Find()->device().frameCount()) {
            RenderSystem::Find()->device().ReadPixels(rgba_, w_, h_);
            lastFrame_ = RenderSystem::Find()->device().frameCount();
        }
        // Rows are stored from the top, so y is flipped: (0, 0) in a 320 by 180 picture is row
        // 179, and its bytes start at 179 * 320 * 4 = 229120.
        const uint8_t* p = &rgba_[(static_cast<size_t>(h_ - 1 - yFromBottom) * w_ + x) * 4];
        return {p[0], p[1], p[2]};
    }
    std::vector<uint8_t> rgba_;
    int w_ = 0, h_ = 0;
    uint64_t lastFrame_ = 0;
};

void ExpectColour(Rgb got, Rgb want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 2) << where;
    EXPECT_NEAR(got.g, want.g, 2) << where;
    EXPECT_NEAR(got.b, want.b, 2) << where;
}

const Rgb kSky{0x33, 0x66, 0x99};

TEST_F(RenderScene, DrawsTheSceneFromTheMainCamera) {
    if (!Offscreen()) GTEST_SKIP() << "no offscreen OpenGL 3.3 context can be made on this machine";
    Load("Arena");
    engine->engine->Step();
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_EQ(Camera::main()->gameObject()->name(), "Main Camera");

    ExpectColour(Pixel(160, 90), {255, 0, 0}, "the crate in the middle");
    ExpectColour(Pixel(0, 0), kSky, "bottom-left corner: the scene's sky colour");
    ExpectColour(Pixel(319, 179), kSky, "top-right corner");
    EXPECT_TRUE(FindObject("Crate")->GetComponent<MeshRenderer>()->isVisible());
    EXPECT_FALSE(FindObject("Behind")->GetComponent<MeshRenderer>()->isVisible());

    // World +X is screen-left: the fighter at x = 4 stands left of the crate.
    Vec3 head = FindObject("Fighter")->transform()->Find("Hips/Head")->position();
    EXPECT_LT(Camera::main()->WorldToScreenPoint(head).x, 160.0f);
    ExpectColour(PixelAt(head), {0, 255, 0}, "the skull on the head bone");
}

TEST_F(RenderScene, PartsFollowTheirBonesAndMeshSwapsRebind) {
    if (!Offscreen()) GTEST_SKIP() << "no offscreen OpenGL 3.3 context can be made on this machine";
    Load("Arena");
    Transform* hips = FindObject("Fighter")->transform()->Find("Hips");
    Vec3 headBefore = hips->Find("Head")->position();
    // Hips goes from local y 1 to 4 and carries Head from (4, 2, 0) to (4, 5, 0). The torso,
    // centred on Hips, now reaches down to about 3.5, so nothing covers the old head position and
    // it must show sky.
    hips->SetLocalPosition({0, 4, 0});
    engine->engine->Step();
    Vec3 headAfter = hips->Find("Head")->position();
    ExpectColour(PixelAt(headAfter), {0, 255, 0}, "the skull moved with the bone");
    ExpectColour(PixelAt(headBefore), kSky, "and left its old place");

    auto* body = FindObject("Fighter")->transform()->Find("Body")->GetComponent<SkinnedMeshRenderer>();
    // The fixture writes no model file called Box, so the name gives the built-in mesh as a model
    // of one part. The field is simply assigned, and the renderer has to notice the change on the
    // next step.
    body->sharedMesh = RenderAssets::LoadModel("Box");
    engine->engine->Step();
    Bounds b = body->bounds();
    EXPECT_NEAR(glm::distance(b.center, Vec3(4, 0, 0)), 0.0f, 1e-4f)
        << "a one-part model sits on the renderer";
    ExpectColour(PixelAt(headAfter), kSky, "the old parts are gone");
}

TEST_F(RenderScene, MissingBonesAreReportedAndThePartFollowsTheRenderer) {
    assets.Write("models/Tailed.json", R"({"parts": [{"bone": "Tail", "mesh": "Box"}]})");
    InstallCounting();
    Load("Arena");
    auto* body = FindObject("Fighter")->transform()->Find("Body")->GetComponent<SkinnedMeshRenderer>();
    // Starts after the scene has loaded, so only messages from the model swap are counted.
    LogCapture log;
    body->sharedMesh = RenderAssets::LoadModel("Tailed");
    engine->engine->Step();
    EXPECT_EQ(
        log.Count("SkinnedMeshRenderer on 'Body': model 'Tailed' has no bone 'Tail' under 'Fighter'; the "
                  "part follows the renderer"),
        1);
    EXPECT_NEAR(glm::distance(body->bounds().center, Vec3(4, 0, 0)), 0.0f, 1e-4f);
}

TEST_F(RenderScene, SceneEnvironmentIsReadAndResetBetweenScenes) {
    InstallNull();
    Load("Arena");
    EXPECT_EQ(ActiveRenderSettings().skyColor, Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1));
    // Plain has no render block, so this shows that Arena's sky does not linger into the next
    // scene.
    Load("Plain");
    EXPECT_EQ(ActiveRenderSettings().skyColor, RenderSettings{}.skyColor);

    // The file is rewritten after it was loaded once, so the next load must read it from disk
    // again. Its fog member is valid, yet it is dropped along with the broken fogMode.
    assets.Write("scenes/Plain.json", R"({"render": {"fogMode": "Sideways", "fog": true}, "objects": []})");
    LogCapture log;
    Load("Plain");
    ASSERT_EQ(log.CountContaining("Scene settings: "), 1);
    EXPECT_TRUE(log.Contains("Plain.json: render.fogMode: ")) << log.Lines()[0].text;
    EXPECT_FALSE(ActiveRenderSettings().fog) << "a broken member leaves the defaults";
}

TEST_F(RenderScene, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    GameObject* side = GameObject::Create("Side");
    side->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr) << "untagged cameras are not the main camera";
    GameObject* a = GameObject::Create("A");
    a->SetTag("MainCamera");
    auto* camA = a->AddComponent<Camera>();
    GameObject* b = GameObject::Create("B");
    b->SetTag("MainCamera");
    auto* camB = b->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), camA);
    // Two ways of dropping out are tried: the component is disabled here, and the whole object is
    // made inactive below.
    camA->SetEnabled(false);
    EXPECT_EQ(Camera::main(), camB);
    b->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderScene, CameraMathWorksWithoutAGlRenderer) {
    GameObject* g = GameObject::Create("Cam");
    g->SetTag("MainCamera");
    g->transform()->SetPosition({2, 3, 10});
    g->transform()->SetRotation(LookRotation({0, 0, -1}));
    Camera* cam = g->AddComponent<Camera>();
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(cam->pixelHeight(), 720);
    // Screen point (640, 360) is the middle and the third value is the depth: 10 units along -Z
    // from (2, 3, 10) is (2, 3, 0).
    Vec3 p = cam->ScreenToWorldPoint({640, 360, 10});
    EXPECT_NEAR(glm::distance(p, Vec3(2, 3, 0)), 0.0f, 1e-4f);
    EXPECT_TRUE(Camera::TestPlanesAABB(cam->CalculateFrustumPlanes(), {{2, 3, 0}, Vec3(0.5f)}));
    EXPECT_FALSE(Camera::TestPlanesAABB(cam->CalculateFrustumPlanes(), {{2, 3, 12}, Vec3(0.5f)}));
}

TEST_F(RenderScene, MaterialGivesTheRendererItsOwnCopy) {
    auto shared = std::make_shared<Material>("Belt", Color(1, 1, 1, 1));
    GameObject* g1 = GameObject::Create("Belt1");
    auto* r1 = g1->AddComponent<MeshRenderer>();
    r1->mesh = Mesh::Primitive(PrimitiveType::Box);
    r1->SetSharedMaterial(shared);
    // Cloned before r1 asks for its own copy, so both renderers start from the shared material.
    GameObject* g2 = Instantiate(g1);
    auto* r2 = g2->GetComponent<MeshRenderer>();

    Material* own = r1->material();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own, r1->material()) << "made once, then kept";
    EXPECT_NE(own, shared.get());
    EXPECT_EQ(own->name, "Belt (Instance)");
    own->SetTextureOffset("_MainTex", {0.5f, 0});
    own->color = Color(1, 0, 0, 1);
    EXPECT_EQ(shared->GetTextureOffset("_MainTex"), Vec2(0));
    EXPECT_EQ(r2->sharedMaterial(), shared) << "the copy still uses the shared material";
    // Once the copy is made it takes the shared material's place in the renderer, so both getters
    // give the same object.
    EXPECT_EQ(r1->sharedMaterial().get(), own);

    r1->SetSharedMaterial(shared);
    Material* again = r1->material();
    EXPECT_NE(again, own) << "a shared material put back is copied again";
    // White again: the new copy is taken from the shared material, not from the earlier copy that
    // was made red.
    EXPECT_EQ(again->color, Color(1, 1, 1, 1));
    EXPECT_EQ(shared->color, Color(1, 1, 1, 1));
}

TEST_F(RenderScene, DisabledRenderersAreNotDrawn) {
    RenderSystem* rs = InstallCounting();
    Load("Arena");
    auto* crate = FindObject("Crate")->GetComponent<MeshRenderer>();
    engine->engine->Step();
    const int drawn = rs->device().stats().drawsSubmitted;
    crate->SetEnabled(false);
    engine->engine->Step();
    EXPECT_EQ(rs->device().stats().drawsSubmitted, drawn - 1);
    EXPECT_FALSE(crate->isVisible());
}

TEST_F(RenderScene, TheNullDeviceIsGivenNothingToDraw) {
    RenderSystem* rs = InstallNull();
    CountingOverlay overlay;
    // The null device does count draws and run overlays when it is driven directly, as the
    // RenderNull tests do. Zeros here therefore mean that the render system hands it no views,
    // draws or overlays.
    rs->device().AddOverlay(&overlay);
    Load("Arena");
    engine->engine->Step();
    const RenderStats& s = rs->device().stats();
    EXPECT_EQ(s.views + s.drawsSubmitted + s.quads2D, 0);
    EXPECT_EQ(overlay.draws, 0);
    EXPECT_FALSE(FindObject("Crate")->GetComponent<MeshRenderer>()->isVisible());
    // The same scene on a device that draws: the overlay and the crate are drawn.
    rs->ReplaceDevice(std::make_unique<CountingDevice>());
    engine->engine->Step();
    EXPECT_GT(rs->device().stats().drawsSubmitted, 0);
    // The overlay was not added again: replacing the device carried it over.
    EXPECT_EQ(overlay.draws, 1);
    EXPECT_TRUE(FindObject("Crate")->GetComponent<MeshRenderer>()->isVisible());
    // The overlay is a local and dies before TearDown destroys the engine, so it must be taken off
    // the device here.
    rs->device().RemoveOverlay(&overlay);
}

// A floor, a few primitives with blob shadows and linear fog. The picture is also left in the
// temp directory (kezo_render_showcase.png) for a person to look at.
TEST_F(RenderScene, ShowcaseHasBlobShadowsAndFog) {
    if (!Offscreen()) GTEST_SKIP() << "no offscreen OpenGL 3.3 context can be made on this machine";
    assets.Write(
        "materials/Blob.json",
        R"({"color": [0, 0, 0, 0.65], "texture": "builtin:blob", "blend": "Transparent", "lit": false})");
    assets.Write("materials/Floor.json",
                 R"({"color": "#8fa882", "texture": "builtin:checker", "scale": [12, 12]})");
    // Fog and sky share one colour, so distant things fade into the background. The shadow quads
    // are turned flat and lie 0.01 above the floor at y = 0, since at the same height the two
    // surfaces would compete for the same depth.
    assets.Write("scenes/Showcase.json", R"({
        "render": {"skyColor": "#9db8d6", "ambientLight": [0.35, 0.37, 0.42], "fog": true,
                   "fogColor": "#9db8d6", "fogStart": 6, "fogEnd": 40},
        "objects": [
          {"name": "Main Camera", "tag": "MainCamera", "position": [0, 3, 9], "rotation": [15, 180, 0],
           "components": [{"type": "Camera"}]},
          {"name": "Sun", "rotation": [50, 150, 0], "components": [{"type": "Light", "intensity": 0.9}]},
          {"name": "Floor", "scale": [4, 1, 4],
           "components": [{"type": "MeshRenderer", "mesh": "Plane", "materials": ["Floor"]}]},
          {"name": "Crate", "position": [0, 0.5, 0], "rotation": [0, 30, 0],
           "components": [{"type": "MeshRenderer", "mesh": "Box", "materials": [{"color": "#d03a2f"}]}]},
          {"name": "Ball", "position": [-2.5, 1.6, 1], "scale": [1.2, 1.2, 1.2],
           "components": [{"type": "MeshRenderer", "mesh": "Sphere", "materials": [{"color": "#3a6fd0"}]}]},
          {"name": "Pill", "position": [2.6, 1, -1],
           "components": [{"type": "MeshRenderer", "mesh": "Capsule", "materials": [{"color": "#e0c040"}]}]},
          {"name": "Far Pillar", "position": [-1, 1.5, -22], "scale": [1, 1.5, 1],
           "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "materials": [{"color": "#d03a2f"}]}]},
          {"name": "Crate Shadow", "position": [0, 0.01, 0], "rotation": [90, 0, 0], "scale": [1.8, 1.8, 1],
           "components": [{"type": "MeshRenderer", "mesh": "Quad", "materials": ["Blob"]}]},
          {"name": "Ball Shadow", "position": [-2.5, 0.01, 1], "rotation": [90, 0, 0], "scale": [1.6, 1.6, 1],
           "components": [{"type": "MeshRenderer", "mesh": "Quad", "materials": ["Blob"]}]},
          {"name": "Pill Shadow", "position": [2.6, 0.01, -1], "rotation": [90, 0, 0], "scale": [1.5, 1.5, 1],
           "components": [{"type": "MeshRenderer", "mesh": "Quad", "materials": ["Blob"]}]}
        ]})");
    Load("Showcase");
    engine->engine->Step();
    std::string path = (std::filesystem::temp_directory_path() / "kezo_render_showcase.png").string();
    ASSERT_TRUE(RenderSystem::Find()->Screenshot(path));

    auto brightness = [](Rgb c) { return c.r + c.g + c.b; };
    // The ball floats, so the floor under it is open to see: shadowed at the centre, not beside it.
    Rgb shadowed = PixelAt({-2.5f, 0, 1});
    // The ball's shadow quad is 1.6 wide and centred at x = -2.5, so it spans -3.3 to -1.7 and
    // this point at -4.2 is clear of it.
    Rgb open = PixelAt({-4.2f, 0, 1});
    EXPECT_LT(brightness(shadowed), brightness(open) * 3 / 4) << "the blob darkens the floor";
    // Far floor and the far pillar sink into the fog colour; the near crate keeps its own.
    Rgb fogged = PixelAt({-1, 1.5f, -22});
    Rgb crate = PixelAt({0, 0.5f, 0.4f});
    const Rgb fog{0x9d, 0xb8, 0xd6};
    auto distance = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    // Between fogStart 6 and fogEnd 40 the pillar, about 30 away along the view, is about (30 - 6)
    // / 34 = 0.7 fog, while the crate, about 9 away, is under 0.1.
    EXPECT_LT(distance(fogged, fog), distance(crate, fog) / 3);
    EXPECT_GT(crate.r, crate.b + 60) << "the crate stays red";
}

// Installs no render device, as loading assets does not need one. Write gives back the path of the
// file, which the expected messages start with, and the same error string is overwritten by one
// failing call after another.
TEST(RenderAssetFiles, BrokenAssetsNameTheFileAndMember) {
    Log::SetEcho(false);
    kezo::testing::TempDir assets;
    kezo::testing::TestEngine engine(assets.str());
    std::string material = assets.Write("materials/Glass.json", R"({"blend": "Frosted"})");
    std::string model = assets.Write("models/Headless.json", R"({"parts": [{"bone": "Neck"}]})");
    std::string mesh = assets.Write("meshes/Shard.json", R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]],
                                                             "triangles": [0, 1, 7]})");
    std::string error;
    EXPECT_EQ(RenderAssets::LoadMaterial("Glass", &error), nullptr);
    EXPECT_TRUE(error.starts_with(material + ": blend: ")) << error;
    EXPECT_EQ(RenderAssets::LoadModel("Headless", &error), nullptr);
    EXPECT_EQ(error, model + ": parts[0].mesh: a part needs a mesh");
    EXPECT_EQ(RenderAssets::LoadMesh("Shard", &error), nullptr);
    // Positions count from 0: the third index, 7, is past the last of the three vertices, 2.
    EXPECT_EQ(error, mesh + ": index 2 points at vertex 7 of 3");
    // The message rejects the name itself rather than reporting a missing file, unlike Ghost
    // below.
    EXPECT_EQ(RenderAssets::LoadMesh("../secrets", &error), nullptr);
    EXPECT_EQ(error, "\"../secrets\" is not a mesh name");
    EXPECT_EQ(RenderAssets::LoadModel("Ghost", &error), nullptr);
    EXPECT_TRUE(error.starts_with("Model 'Ghost' not found")) << error;

    // The file gives no normals, so they are made from the winding. (1, 0, 0) x (0, 1, 0) is (0,
    // 0, 1), and the made normal is its opposite.
    assets.Write("meshes/Tri.json", R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0, 1, 2]})");
    auto tri = RenderAssets::LoadMesh("Tri", &error);
    ASSERT_NE(tri, nullptr);
    // Counter-clockwise seen from -Z (x right, y up): the made normal faces the viewer at -Z.
    EXPECT_NEAR(tri->data().vertices[0].normal.z, -1.0f, 1e-5f);
    // There is no fixture here to clear the static asset store, so the test does it itself.
    RenderAssets::Clear();
}

}  // namespace
}  // namespace kezo::platform
