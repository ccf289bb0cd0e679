// A device whose undrawn frames keep showing the last one (the page's canvas) draws a frame that
// shows what the last one showed not at all, and every other frame exactly as before.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Texture.h"

namespace kezo::platform {
namespace {

// Writes down every backend call, in order.
class LoggingDevice final : public RenderDevice {
  public:
    explicit LoggingDevice(bool keepsUndrawn)
        : RenderDevice(Def()), keepsUndrawn_(keepsUndrawn), canvas_(this) {
        width_ = 320;
        height_ = 180;
    }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }
    std::string TakeLog() { return std::exchange(log_, ""); }

  protected:
    bool KeepsUndrawnFrames() const override { return keepsUndrawn_; }
    void OnBeginView(const ViewSetup& setup) override {
        log_ += "view(" + std::to_string(static_cast<int>(setup.background.r * 10)) + ") ";
    }
    void OnDraw(const Mesh&, const Material&, const Mat4&, int, float, float) override { log_ += "mesh "; }
    void OnEndView() override { log_ += "end "; }
    Canvas2D& BeginCanvas() override {
        log_ += "canvas ";
        return canvas_;
    }
    void Present() override { log_ += "present"; }
    void ApplySize(int width, int height) override {
        width_ = width;
        height_ = height;
    }

  private:
    static RenderDeviceDef Def() {
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        return def;
    }
    struct Canvas final : Canvas2D {
        explicit Canvas(LoggingDevice* owner) : owner(owner) {}
        Vec2 size() const override { return {320, 180}; }
        void DrawQuad2D(const std::array<Vec2, 4>&, const std::array<Vec2, 4>&, const Texture*,
                        const Color& color) override {
            owner->log_ += "quad(" + std::to_string(static_cast<int>(color.g * 10)) + ") ";
            ++owner->current_.quads2D;
        }
        void SetClipRect(const ScreenRect* rect) override { owner->log_ += rect ? "clip " : "unclip "; }
        LoggingDevice* owner;
    };
    bool keepsUndrawn_;
    std::string log_;
    Canvas canvas_;
};

// What a frame holds: its views (background red in tenths; a mesh in the middle or not) and the
// overlay's quad (green in tenths, on a texture, in a clip rectangle or not).
struct Frame {
    std::vector<std::pair<float, bool>> views = {{0.5f, false}};
    float green = 0.3f;
    const Texture* texture = nullptr;
    bool clipped = false;
};

struct QuadOverlay final : RenderOverlay {
    const Frame* frame = nullptr;
    void DrawOverlay(Canvas2D& canvas) override {
        const ScreenRect clip{0, 0, 50, 50};
        if (frame->clipped) canvas.SetClipRect(&clip);
        canvas.DrawQuad2D(ScreenRect{0, 0, 10, 10}, ScreenRect{0, 0, 1, 1}, frame->texture,
                          Color(1, frame->green, 0, 1));
        if (frame->clipped) canvas.SetClipRect(nullptr);
    }
};

std::string DrawFrame(LoggingDevice& device, QuadOverlay& overlay, const Frame& frame) {
    overlay.frame = &frame;
    Material material;
    const Mesh& box = *Mesh::Primitive(PrimitiveType::Box);
    CameraParams camera;
    camera.position = {0, 0, 10};
    camera.rotation = LookRotation({0, 0, -1});
    device.BeginFrame();
    for (const auto& [red, mesh] : frame.views) {
        ViewSetup setup;
        setup.camera = device.MakeView(camera);
        setup.clear = ClearMode::SolidColor;
        setup.background = Color(red, 0, 0, 1);
        device.BeginView(setup);
        if (mesh) device.Draw(box, material, Mat4(1));
        device.EndView();
    }
    device.EndFrame();
    return device.TakeLog();
}

TEST(UndrawnFrames, AFrameShowingWhatTheLastShowedIsNotDrawn) {
    LoggingDevice device(true);
    QuadOverlay overlay;
    device.AddOverlay(&overlay);
    const Frame still;
    EXPECT_EQ(DrawFrame(device, overlay, still), "view(5) end canvas quad(3) present");
    EXPECT_EQ(DrawFrame(device, overlay, still), "");
    EXPECT_EQ(DrawFrame(device, overlay, still), "");
    EXPECT_EQ(device.stats().quads2D, 1) << "a kept frame counts what it shows";
    EXPECT_EQ(device.frameCount(), 3u);
    device.RemoveOverlay(&overlay);
}

TEST(UndrawnFrames, AnyChangeDrawsTheFrame) {
    auto texture = Texture::FromPixels("t", 1, 1, std::vector<uint8_t>{255, 255, 255, 255}.data());
    struct Case {
        const char* what;
        Frame changed;
        std::string drawn;
    };
    Frame recoloured;
    recoloured.green = 0.7f;
    Frame textured;
    textured.texture = texture.get();
    Frame clipped;
    clipped.clipped = true;
    Frame cleared;
    cleared.views = {{0.8f, false}};
    Frame twoViews;
    twoViews.views = {{0.5f, false}, {0.2f, false}};
    const Case cases[] = {
        {"a quad's colour", recoloured, "view(5) end canvas quad(7) present"},
        {"a quad's texture", textured, "view(5) end canvas quad(3) present"},
        {"a clip rectangle", clipped, "view(5) end canvas clip quad(3) unclip present"},
        {"a view's clear", cleared, "view(8) end canvas quad(3) present"},
        {"a view more", twoViews, "view(5) end view(2) end canvas quad(3) present"},
    };
    for (const Case& c : cases) {
        LoggingDevice device(true);
        QuadOverlay overlay;
        device.AddOverlay(&overlay);
        DrawFrame(device, overlay, Frame{});
        EXPECT_EQ(DrawFrame(device, overlay, Frame{}), "") << c.what;
        EXPECT_EQ(DrawFrame(device, overlay, c.changed), c.drawn) << c.what;
        EXPECT_EQ(DrawFrame(device, overlay, c.changed), "") << c.what << ", twice";
        device.RemoveOverlay(&overlay);
    }
}

TEST(UndrawnFrames, TexturePixelsAndTheSizeCount) {
    std::vector<uint8_t> pixel{255, 255, 255, 255};
    auto texture = Texture::FromPixels("t", 1, 1, pixel.data());
    LoggingDevice device(true);
    QuadOverlay overlay;
    device.AddOverlay(&overlay);
    Frame frame;
    frame.texture = texture.get();
    DrawFrame(device, overlay, frame);
    EXPECT_EQ(DrawFrame(device, overlay, frame), "");
    pixel[0] = 0;
    texture->SetPixels(pixel.data());
    EXPECT_EQ(DrawFrame(device, overlay, frame), "view(5) end canvas quad(3) present")
        << "new pixels, same quad";
    EXPECT_EQ(DrawFrame(device, overlay, frame), "");
    device.SetSize(640, 360);
    EXPECT_EQ(DrawFrame(device, overlay, frame), "view(5) end canvas quad(3) present") << "a new size";
    device.RemoveOverlay(&overlay);
}

TEST(UndrawnFrames, MeshesAlwaysDrawAndHeldViewsKeepTheirOrder) {
    LoggingDevice device(true);
    QuadOverlay overlay;
    device.AddOverlay(&overlay);
    Frame meshInSecond;
    meshInSecond.views = {{0.5f, false}, {0.2f, true}, {0.1f, false}};
    const std::string drawn = "view(5) end view(2) mesh end view(1) end canvas quad(3) present";
    EXPECT_EQ(DrawFrame(device, overlay, meshInSecond), drawn);
    EXPECT_EQ(DrawFrame(device, overlay, meshInSecond), drawn) << "meshes may change in place";
    Frame flat;
    flat.views = {{0.5f, false}, {0.2f, false}, {0.1f, false}};
    EXPECT_EQ(DrawFrame(device, overlay, flat), "view(5) end view(2) end view(1) end canvas quad(3) present")
        << "the last frame had a mesh";
    EXPECT_EQ(DrawFrame(device, overlay, flat), "");
    device.RemoveOverlay(&overlay);
}

TEST(UndrawnFrames, ADeviceThatShowsEveryFrameDrawsEveryFrame) {
    LoggingDevice device(false);
    QuadOverlay overlay;
    device.AddOverlay(&overlay);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(DrawFrame(device, overlay, Frame{}), "view(5) end canvas quad(3) present");
    device.RemoveOverlay(&overlay);
}

}  // namespace
}  // namespace kezo::platform
