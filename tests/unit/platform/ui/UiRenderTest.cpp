// The test panel (assets/ui/panels/TestPanel.json) drawn offscreen through Mesa and checked
// pixel by pixel where its parts must be. The picture is kept as kezo_ui_test_panel.png in the
// test temp directory for a person to look at.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/UISystem.h"

namespace kezo::testing {
namespace {

using namespace kezo::platform;

class UiRender : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        def.width = 1280;
        def.height = 720;
        device_ = RenderDevice::Create(def).release();
    }
    static void TearDownTestSuite() {
        delete device_;
        device_ = nullptr;
    }
    void SetUp() override {
        if (!device_) GTEST_SKIP() << "no offscreen OpenGL 3.3 context can be made on this machine";
    }

    struct Rgb {
        int r, g, b;
    };
    // Pixel at screen (x, y), y up from the bottom as the UI counts.
    Rgb At(int x, int y) const {
        size_t i = (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
        return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
    }
    static bool Near(Rgb a, Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

    static RenderDevice* device_;
    std::vector<uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};
RenderDevice* UiRender::device_ = nullptr;

TEST_F(UiRender, UiRenderTestPanelShowsTextShapesAndRoundedCorners) {
    TestEngine engine("", false);
    engine->AddSystem(std::make_unique<UISystem>(device_));
    std::string file = Resources::AssetPath("ui/panels/TestPanel.json"), error;
    JsonDocument doc;
    ASSERT_TRUE(doc.ParseFile(file, &error)) << error;
    GameObject* panel = scene_loading::BuildTemplate(doc.root(), file, &error);
    ASSERT_NE(panel, nullptr) << error;
    ASSERT_NE(Instantiate(panel), nullptr);
    engine->Step();

    device_->BeginFrame();
    ViewSetup view;
    view.clear = ClearMode::SolidColor;
    view.background = Color(0, 0, 0, 1);
    view.camera = device_->MakeView(CameraParams{});
    device_->BeginView(view);
    device_->EndView();
    device_->EndFrame();
    std::string png = ::testing::TempDir() + "kezo_ui_test_panel.png";
    ASSERT_TRUE(device_->Screenshot(png));
    ASSERT_TRUE(device_->ReadPixels(pixels_, width_, height_));
    ASSERT_EQ(width_, 1280);
    RecordProperty("picture", png);

    // The canvas is 1920 x 1080 units at 2/3 pixel per unit.
    auto px = [](float units) { return static_cast<int>(units * 2.0f / 3.0f); };
    Rgb orange{255, 140, 26}, card{245, 241, 230};
    EXPECT_TRUE(Near(At(px(1600), px(75)), orange, 3)) << "inside the play button, below its label";
    EXPECT_FALSE(Near(At(px(1481), px(61)), orange, 60)) << "its rounded corner lets the background through";
    EXPECT_TRUE(Near(At(px(520), px(955)), card, 3)) << "inside the title card";
    Rgb top = At(2, 717), bottom = At(2, 2);
    EXPECT_TRUE(Near(top, {39, 64, 111}, 4)) << "the night-sky gradient ends in its top colour";
    EXPECT_TRUE(Near(bottom, {11, 18, 34}, 4)) << "and starts in its bottom colour";

    // Title text: many dark pixels inside the light card, with anti-aliased edges between.
    int dark = 0, between = 0;
    for (int y = px(890); y < px(1020); ++y)
        for (int x = px(620); x < px(1300); ++x) {
            Rgb c = At(x, y);
            int lum = (c.r + c.g + c.b) / 3;
            dark += lum < 80;
            between += lum > 90 && lum < 200;
        }
    EXPECT_GT(dark, 1500);
    EXPECT_GT(between, 100);
    // The slider's fill reaches 60 % of its track.
    Rgb green{76, 210, 122};
    float trackLeft = 60 + 20, trackWidth = 700 - 40;
    EXPECT_TRUE(Near(At(px(trackLeft + trackWidth * 0.5f), px(100)), green, 3));
    EXPECT_FALSE(Near(At(px(trackLeft + trackWidth * 0.7f), px(100)), green, 40));
}

}  // namespace
}  // namespace kezo::testing
