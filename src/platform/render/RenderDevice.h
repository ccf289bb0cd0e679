#pragma once
// The renderer: a plain forward renderer on OpenGL 3.3 core behind an SDL2 window, an offscreen
// framebuffer, or nothing at all (the null renderer of headless runs, where every call is a cheap
// no-op but camera math, culling and the overlay calls still happen).
//
// A frame:  BeginFrame();  { BeginView(setup); Draw(...)...; EndView(); }...  EndFrame();
// EndFrame draws the registered overlays (UI, ad overlays) in pixels over the 3D views and presents.
// Meshes and materials passed to Draw must live until the EndView that follows.
//
// Screen space everywhere is the drawable in pixels, origin bottom-left, y up (see CameraMath.h).
// The renderer polls the drawable size itself every BeginFrame; nobody needs to forward window
// events to it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"
#include "platform/render/CameraMath.h"

struct SDL_Window;

namespace kezo::platform {

class Mesh;
class Material;
class Texture;
class RenderDevice;

enum class RenderMode {
    Window,     // an SDL window on the desktop
    Offscreen,  // SDL's offscreen video driver (Mesa EGL): a GL context and framebuffer, no window shown
    Null,       // no GL context at all
};

// The phone's screen orientation; on the desktop a landscape value makes the drawable wider than
// tall and a portrait value taller than wide.
enum class ScreenOrientation {
    Portrait = 1,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    AutoRotation
};

// How the renderer is made. Defaults live here.
struct RenderDeviceDef {
    RenderMode mode = RenderMode::Null;
    int width = 1280;  // window size in screen points, else framebuffer size in pixels
    int height = 720;
    bool fullscreen = false;  // Window only: desktop-sized borderless fullscreen
    bool vsync = true;        // Window only
    ViewFit fit = ViewFit::Expand;
    float designAspect = 16.0f / 9.0f;  // landscape design view; portrait uses the inverse
    std::string title = "Kezo";
    // Builds the 3D shaders the scenes most likely draw with over the first frames, ahead of their
    // first draw, so that no frame waits for the compiler. A window (or the page's canvas) always
    // does, as its frames are watched; an offscreen renderer builds each at its first draw unless
    // this asks.
    bool warmUpShaders = false;
};

enum class ClearMode {
    Sky = 1,     // colour from the scene's sky colour, and depth
    SolidColor,  // colour from the view's background, and depth
    DepthOnly,   // keeps what earlier views drew
    Nothing,
};

enum class FogMode { Linear = 1, Exponential, ExponentialSquared };

// Per-scene environment. Defaults live here.
struct RenderSettings {
    Color ambientLight{0.38f, 0.40f, 0.45f, 1};
    Color skyColor{0.49f, 0.64f, 0.85f, 1};
    bool fog = false;
    FogMode fogMode = FogMode::Linear;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    float fogStart = 0.0f;     // world units from the camera (linear fog)
    float fogEnd = 300.0f;     // world units from the camera (linear fog)
    float fogDensity = 0.01f;  // per world unit (exponential fogs)
};

// The scene's one directional light.
struct DirectionalLight {
    bool enabled = true;
    Vec3 direction{-0.3f, -0.8f, -0.5f};  // where the light travels (need not be unit length); this one
                                          // comes from above and in front of the level camera
    Color color{1.0f, 0.96f, 0.9f, 1};
    float intensity = 1.0f;
};

// Everything one camera's view needs.
struct ViewSetup {
    CameraView camera;
    ClearMode clear = ClearMode::Sky;
    Color background{0.19f, 0.30f, 0.47f, 1};  // for ClearMode::SolidColor
    RenderSettings settings;
    DirectionalLight light;
};

// Counts of the last finished frame.
struct RenderStats {
    int views = 0;
    int drawsSubmitted = 0;  // Draw calls made
    int drawsCulled = 0;     // of those, outside every view volume
    int triangles = 0;       // drawn by the GL renderer
    int quads2D = 0;
    int stacked2D = 0;  // of those, drawn in one image with the quad under them
    int flat2D = 0;     // of those, drawn without a texture (their texels are all one value)
    int batches2D = 0;
    int shadersWaited = 0;   // 3D shaders a draw had to wait for the compiler for (built ahead: none)
    int shadersWarming = 0;  // 3D shaders being built ahead of their first draw, not yet done
};

// The 2D pass that overlays draw into: textured, tinted quads in pixels.
class Canvas2D {
  public:
    virtual ~Canvas2D() = default;
    // Drawable size in pixels.
    virtual Vec2 size() const = 0;
    // Draws `texture` (white when null) over four corners in pixels, given counter-clockwise from
    // the bottom-left, each with its texture coordinate; `color` tints it and its alpha blends.
    virtual void DrawQuad2D(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                            const Texture* texture, const Color& color) = 0;
    // Limits drawing to `rect` (pixels) until the next call; nullptr lifts the limit.
    virtual void SetClipRect(const ScreenRect* rect) = 0;

    // Draws the part `uv` (texture coordinates, origin bottom-left) of `texture` stretched over
    // `rect` (pixels), tinted by `color`.
    void DrawQuad2D(const ScreenRect& rect, const ScreenRect& uv, const Texture* texture,
                    const Color& color) {
        DrawQuad2D({Vec2(rect.x, rect.y), Vec2(rect.x + rect.width, rect.y),
                    Vec2(rect.x + rect.width, rect.y + rect.height), Vec2(rect.x, rect.y + rect.height)},
                   {Vec2(uv.x, uv.y), Vec2(uv.x + uv.width, uv.y), Vec2(uv.x + uv.width, uv.y + uv.height),
                    Vec2(uv.x, uv.y + uv.height)},
                   texture, color);
    }
};

// Something drawn in 2D after the 3D views every frame (the UI toolkit, ad overlays).
class RenderOverlay {
  public:
    virtual ~RenderOverlay() = default;
    // Draws this overlay's quads; called once per frame from EndFrame.
    virtual void DrawOverlay(Canvas2D& canvas) = 0;
    // The device this overlay was added to is going away: it was replaced by `replacement` (the
    // overlay already belongs to that one now) or destroyed (`replacement` is nullptr). Holders of
    // a device pointer update it here.
    virtual void OnRenderDeviceChanged(RenderDevice* replacement) { (void)replacement; }
};

class RenderDevice {
  public:
    // Makes a renderer of the requested mode. On failure (no video driver, no GL 3.3 context,
    // shaders that do not build) logs an error saying why and returns nullptr; the caller may
    // then fall back to RenderMode::Null.
    static std::unique_ptr<RenderDevice> Create(const RenderDeviceDef& def);
    virtual ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // Window, offscreen or null.
    RenderMode mode() const { return mode_; }

    // Starts a frame: picks up a changed drawable size. Not during another frame.
    void BeginFrame();
    // Starts a camera view: clears as asked and sets camera, environment and light for the draws
    // that follow. Views of one frame are drawn in the order they are begun. Outside a frame it
    // begins one (so does EndFrame).
    void BeginView(const ViewSetup& setup);
    // Queues a mesh with a material and a local-to-world transform; draws every sub-mesh, or only
    // `subMesh` when it is >= 0. Returns false when the mesh's bounds are outside the view volume
    // (nothing is drawn) or when no view is open.
    bool Draw(const Mesh& mesh, const Material& material, const Mat4& model, int subMesh = -1);
    // Draws the queued draws: opaque ones front to back, then blended ones back to front.
    void EndView();
    // Draws the overlays in order and shows the frame (window) or finishes it (offscreen).
    void EndFrame();

    // Adds an overlay drawn every frame; lower `order` draws first (further down). The overlay must
    // be removed before it is destroyed; a device destroyed first tells its overlays so.
    void AddOverlay(RenderOverlay* overlay, int order = 0);
    // Stops drawing an overlay (no effect if it was not added).
    void RemoveOverlay(RenderOverlay* overlay);
    // Moves every overlay to `other` (same order) and tells each of the move.
    void MoveOverlaysTo(RenderDevice& other);

    // Drawable size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    // The part of the drawable the 3D views use (all of it, or the letterboxed middle).
    ScreenRect viewport() const;
    // How the design view is kept on other drawable shapes.
    ViewFit fit() const { return fit_; }
    // Width over height of the design view for the current orientation.
    float designAspect() const;
    // Builds a camera view on the current viewport with the design-aspect fit applied.
    CameraView MakeView(const CameraParams& camera) const;

    // Resizes the window (screen points) or the framebuffer (pixels). Takes effect at once.
    void SetSize(int width, int height);
    // Window only: switches desktop fullscreen on or off.
    void SetFullscreen(bool fullscreen);
    // True while the window is fullscreen.
    bool fullscreen() const { return fullscreen_; }
    // Applies an orientation: landscape makes the drawable wide, portrait tall, by swapping the sides.
    void SetOrientation(ScreenOrientation orientation);
    // The orientation last applied (landscape at start).
    ScreenOrientation orientation() const { return orientation_; }

    // Converts an SDL window position (points, origin top-left) to a screen point (drawable pixels,
    // origin bottom-left). The input layer uses it for mouse and touch positions.
    Vec2 WindowToScreen(const Vec2& windowPoint) const;
    // The SDL window (Window and Offscreen modes) for the input layer; nullptr in Null mode.
    SDL_Window* nativeWindow() const { return window_; }
    // SDL's id of that window, to match window events; 0 in Null mode.
    uint32_t windowId() const;

    // Writes the last finished frame as a PNG. Logs an error naming the file and returns false when
    // there is no frame yet, the mode has no pixels (Null) or the file cannot be written.
    bool Screenshot(const std::string& path);
    // Copies the last finished frame as RGBA, top row first. False when there are no pixels.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) = 0;

    // Counts of the last finished frame.
    const RenderStats& stats() const { return stats_; }
    // Frames finished so far.
    uint64_t frameCount() const { return frameCount_; }

  protected:
    explicit RenderDevice(const RenderDeviceDef& def);

    // Backend hooks.
    virtual void OnBeginFrame() {}
    virtual void OnBeginView(const ViewSetup&) {}
    // `depth` is the view depth of the mesh's bounds' centre, `farthest` that of their farthest
    // point (every vertex lies nearer).
    virtual void OnDraw(const Mesh&, const Material&, const Mat4&, int /*subMesh*/, float /*depth*/,
                        float /*farthest*/) {}
    virtual void OnEndView() {}
    virtual Canvas2D& BeginCanvas() = 0;
    virtual void EndCanvas() {}
    virtual void Present() {}
    virtual void ApplySize(int width, int height) = 0;
    virtual void ApplyFullscreen(bool) {}
    // Drawable pixels per window point on each axis.
    virtual Vec2 WindowToScreenScale() const { return {1, 1}; }
    // True where a frame left undrawn keeps showing the last one and drawing one costs much (the
    // page's canvas, composited again after every frame drawn to it). The device then draws a
    // frame that shows what the last one showed not at all: views without meshes are held back
    // until a mesh or the overlays' quads show that something changed.
    virtual bool KeepsUndrawnFrames() const { return false; }

    RenderMode mode_;
    SDL_Window* window_ = nullptr;
    int width_ = 0, height_ = 0;
    bool fullscreen_ = false;
    ViewFit fit_;
    float designAspect_;
    ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
    RenderStats stats_;    // of the last finished frame
    RenderStats current_;  // being counted
    uint64_t frameCount_ = 0;

  private:
    struct OverlayEntry {
        RenderOverlay* overlay;
        int order;
    };
    // The overlays' quads of a frame, kept to be drawn once the frame is known to be new.
    class Recording;
    // Begins the held views (ending all but an open last one), in order.
    void ReleaseHeldViews();
    std::vector<OverlayEntry> overlays_;
    std::vector<OverlayEntry> overlayScratch_;
    // For a device that keeps undrawn frames: this frame's views not yet begun on the backend, a
    // hash of what the frame shows so far, and the last frame's.
    bool holding_ = false;
    std::vector<ViewSetup> heldViews_;
    bool heldViewOpen_ = false;
    bool meshes_ = false;
    uint64_t picture_ = 0;
    uint64_t lastPicture_ = 0;
    bool lastHadMeshes_ = true;
    std::unique_ptr<Recording> recording_;
    bool inFrame_ = false;
    bool inView_ = false;
    FrustumPlanes planes_{};
    Vec3 viewPosition_{0};
    Vec3 viewForward_{0, 0, 1};
    float pixelsPerUnitAtDepth1_ = 0;  // of the open view
};

}  // namespace kezo::platform

// Names that scene and asset files use (numbers work too).
KEZO_ENUM_NAMES(kezo::platform::ScreenOrientation, {"Portrait", 1}, {"PortraitUpsideDown", 2},
                {"LandscapeLeft", 3}, {"Landscape", 3}, {"LandscapeRight", 4}, {"AutoRotation", 5})
KEZO_ENUM_NAMES(kezo::platform::ClearMode, {"Skybox", 1}, {"Sky", 1}, {"SolidColor", 2}, {"Depth", 3},
                {"DepthOnly", 3}, {"Nothing", 4})
KEZO_ENUM_NAMES(kezo::platform::FogMode, {"Linear", 1}, {"Exponential", 2}, {"ExponentialSquared", 3})
