/*
 * Runs the backend-independent half of a frame: views and meshes are counted, culled and given a
 * detail level, overlays follow, and virtual hooks hand the results to a backend. A device
 * normally passes views and overlay quads straight on. Where KeepsUndrawnFrames() is true, views
 * are queued and overlay calls recorded while picture_ accumulates a hash of them, and EndFrame
 * then either drops both or plays them onto the backend. A mesh that survives culling releases the
 * queued views early. BeginView and EndFrame supply a missing BeginFrame or EndView themselves,
 * but Draw without an open view does nothing.
 */
#include "platform/render/RenderDevice.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace kezo::platform {

// Defined with the GL backend; logs and returns nullptr when no context can be made.
std::unique_ptr<RenderDevice> CreateGlDevice(const RenderDeviceDef& def);

namespace {

// Counts quads so that headless runs report the same overlay work as a real 2D pass.
class NullCanvas final : public Canvas2D {
  public:
    explicit NullCanvas(const int* w, const int* h, RenderStats* stats) : w_(w), h_(h), stats_(stats) {}
    Vec2 size() const override { return Vec2(static_cast<float>(*w_), static_cast<float>(*h_)); }
    void DrawQuad2D(const std::array<Vec2, 4>&, const std::array<Vec2, 4>&, const Texture*,
                    const Color&) override {
        ++stats_->quads2D;
    }
    void SetClipRect(const ScreenRect*) override {}

  private:
    // Pointers into the owning device, so size() follows ApplySize without being told. The counter
    // target is the device's current_, which BeginFrame resets by assignment, so its address stays
    // good.
    const int* w_;
    const int* h_;
    RenderStats* stats_;
};

class NullDevice final : public RenderDevice {
  public:
    explicit NullDevice(const RenderDeviceDef& def)
        : RenderDevice(def), canvas_(&width_, &height_, &current_) {
        mode_ = RenderMode::Null;
        width_ = std::max(def.width, 1);
        height_ = std::max(def.height, 1);
    }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&) override { return false; }

  protected:
    Canvas2D& BeginCanvas() override { return canvas_; }
    void ApplySize(int width, int height) override {
        width_ = width;
        height_ = height;
    }

  private:
    NullCanvas canvas_;
};

// FNV-1a over the bytes of plain values (no padding in any of them).
constexpr uint64_t kPictureBasis = 0xcbf29ce484222325ull;
// Chains onto the hash passed in, so the order of calls matters. Values are compared by their
// bytes: a pointer counts by address, and 0.0f and -0.0f differ, which costs no more than a
// redraw.
template <class T>
void Mix(uint64_t& hash, const T& value) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
}

bool IsLandscape(ScreenOrientation o) {
    return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}
bool IsPortrait(ScreenOrientation o) {
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

}  // namespace

std::unique_ptr<RenderDevice> RenderDevice::Create(const RenderDeviceDef& def) {
    if (def.mode == RenderMode::Null) return std::make_unique<NullDevice>(def);
    return CreateGlDevice(def);
}

// Takes the overlays' quads and clip changes in order, hashing each into the frame's picture,
// and draws them on the backend's canvas later.
class RenderDevice::Recording final : public Canvas2D {
  public:
    // Must come before the first draw of a frame: it sets the hash that later calls mix into. The
    // step list is emptied but keeps its storage for reuse.
    void Start(Vec2 size, uint64_t* picture) {
        size_ = size;
        picture_ = picture;
        steps_.clear();
    }
    Vec2 size() const override { return size_; }
    void DrawQuad2D(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                    const Texture* texture, const Color& color) override {
        Mix(*picture_, corners);
        Mix(*picture_, uvs);
        Mix(*picture_, texture);
        // The address alone would miss a texture whose pixels changed in place; its version tells
        // the two apart.
        Mix(*picture_, texture ? texture->version() : 0u);
        Mix(*picture_, color);
        steps_.push_back({Step::Quad, corners, uvs, texture, color, {}});
    }
    void SetClipRect(const ScreenRect* rect) override {
        // The flag goes in first so that lifting the clip also changes the hash, even though there
        // is no rectangle to add.
        Mix(*picture_, rect != nullptr);
        if (rect) Mix(*picture_, *rect);
        steps_.push_back(
            {rect ? Step::Clip : Step::Unclip, {}, {}, nullptr, {}, rect ? *rect : ScreenRect{}});
    }
    // Repeats the steps in recorded order, since a clip applies to the quads after it. Steps hold
    // bare texture pointers, so the textures must live until EndFrame has replayed them.
    void Replay(Canvas2D& canvas) const {
        for (const Step& s : steps_) {
            if (s.kind == Step::Quad)
                canvas.DrawQuad2D(s.corners, s.uvs, s.texture, s.color);
            else
                canvas.SetClipRect(s.kind == Step::Clip ? &s.clip : nullptr);
        }
    }

  private:
    struct Step {
        enum Kind { Quad, Clip, Unclip } kind;
        std::array<Vec2, 4> corners;
        std::array<Vec2, 4> uvs;
        const Texture* texture;
        Color color;
        ScreenRect clip;
    };
    Vec2 size_{0};
    uint64_t* picture_ = nullptr;
    std::vector<Step> steps_;
};

RenderDevice::RenderDevice(const RenderDeviceDef& def)
    : mode_(def.mode), fullscreen_(def.fullscreen), fit_(def.fit), designAspect_(def.designAspect) {}

RenderDevice::~RenderDevice() {
    // Whoever still holds this device through an overlay learns that it is gone.
    std::vector<OverlayEntry> left = std::move(overlays_);
    // A moved-from vector has unspecified contents. Emptying it means an overlay that calls
    // RemoveOverlay from its callback touches an empty list and not the one being walked.
    overlays_.clear();
    for (const OverlayEntry& e : left)
        e.overlay->OnRenderDeviceChanged(nullptr);
}

void RenderDevice::BeginFrame() {
    current_ = {};
    inFrame_ = true;
    // Runs after the counters are cleared, because a backend may count work here, and before the
    // size is hashed, because it may change width_ and height_. A resized drawable therefore gives
    // a different picture.
    OnBeginFrame();
    holding_ = KeepsUndrawnFrames();
    heldViews_.clear();
    heldViewOpen_ = false;
    meshes_ = false;
    picture_ = kPictureBasis;
    Mix(picture_, width_);
    Mix(picture_, height_);
}

// Each held view but the last is begun and ended at once; the last stays open if its EndView has
// not come yet. With three held and the third open, the hooks run begin, end, begin, end, begin,
// and EndView later ends the third.
void RenderDevice::ReleaseHeldViews() {
    for (size_t i = 0; i < heldViews_.size(); ++i) {
        OnBeginView(heldViews_[i]);
        if (i + 1 < heldViews_.size() || !heldViewOpen_) OnEndView();
    }
    heldViews_.clear();
    heldViewOpen_ = false;
}

void RenderDevice::BeginView(const ViewSetup& setup) {
    if (!inFrame_) BeginFrame();
    if (inView_) EndView();
    inView_ = true;
    ++current_.views;
    planes_ = setup.camera.CalculateFrustumPlanes();
    viewPosition_ = setup.camera.position();
    viewForward_ = setup.camera.forward();
    // Pixels a unit at depth 1 spans on screen, for picking a round mesh's detail level.
    const Mat4& projection = setup.camera.projection();
    // With projection[1][1] = 1.732 and a viewport 720 pixels high this is about 623.5 pixels;
    // Draw divides it by the distance, so a unit 10 away spans about 62.
    pixelsPerUnitAtDepth1_ = std::fabs(projection[1][1]) * setup.camera.viewport().height * 0.5f;
    // Only the clear mode, viewport and colour are hashed: without meshes a view shows nothing but
    // its clear, so camera movement alone does not make a new picture.
    if (holding_) {
        Mix(picture_, setup.clear);
        Mix(picture_, setup.camera.viewport());
        Mix(picture_, setup.clear == ClearMode::Sky ? setup.settings.skyColor : setup.background);
        heldViews_.push_back(setup);
        heldViewOpen_ = true;
        return;
    }
    OnBeginView(setup);
}

bool RenderDevice::Draw(const Mesh& mesh, const Material& material, const Mat4& model, int subMesh) {
    if (!inView_) return false;
    ++current_.drawsSubmitted;
    Bounds world = TransformBounds(mesh.bounds(), model);
    // Culling comes before meshes_ is set, so a frame whose meshes are all out of view can still
    // be recognised as unchanged.
    if (!TestPlanesAABB(planes_, world)) {
        ++current_.drawsCulled;
        return false;
    }
    // Meshes are not hashed (their materials and vertices change in place): a frame with one is new.
    meshes_ = true;
    // The backend must have begun this view before OnDraw queues into it, and the earlier held
    // views must reach it first to keep their order.
    if (!heldViews_.empty()) ReleaseHeldViews();
    const float depth = glm::dot(world.center - viewPosition_, viewForward_);
    const Mesh* drawn = &mesh;
    if (mesh.hasDetailLevels()) {
        // The outline's and the cross-section's radii on screen, seen from the nearest point: the
        // build that shows them.
        const float radius = mesh.RoundRadius(model);
        const float nearest = depth - radius;
        // At or behind this distance the camera is practically inside the round shape and the
        // division would blow up or turn negative, so the mesh is drawn as passed in.
        if (nearest > 1e-3f) {
            const float pixelsPerUnit = pixelsPerUnitAtDepth1_ / nearest;
            drawn = &mesh.ForScreenRadii(mesh.AroundRadius(model) * pixelsPerUnit, radius * pixelsPerUnit);
        }
    }
    // Projects the box's extents onto the view direction: with depth 10, forward (0, 0, 1) and
    // extents (1, 2, 3) the result is 13.
    const float farthest = depth + glm::dot(glm::abs(viewForward_), world.extents);
    OnDraw(*drawn, material, model, subMesh, depth, farthest);
    return true;
}

void RenderDevice::EndView() {
    if (!inView_) return;
    inView_ = false;
    // The view is still queued, so the backend never began it and must not be asked to end it.
    if (heldViewOpen_) {
        heldViewOpen_ = false;
        return;
    }
    OnEndView();
}

void RenderDevice::EndFrame() {
    if (!inFrame_) BeginFrame();
    if (inView_) EndView();
    // A copy, so that an overlay may add or remove overlays while drawing.
    overlayScratch_ = overlays_;
    auto drawOverlays = [this](Canvas2D& canvas) {
        for (const OverlayEntry& e : overlayScratch_) {
            // Checks the live list again before each call: an overlay removed by an earlier one
            // this frame may already be destroyed. One added meanwhile is not in the copy and
            // first draws next frame.
            bool stillThere = std::any_of(overlays_.begin(), overlays_.end(),
                                          [&](const OverlayEntry& o) { return o.overlay == e.overlay; });
            if (stillThere) e.overlay->DrawOverlay(canvas);
        }
    };
    if (!holding_) {
        drawOverlays(BeginCanvas());
        EndCanvas();
        Present();
    } else {
        if (!recording_) recording_ = std::make_unique<Recording>();
        recording_->Start(Vec2(static_cast<float>(width_), static_cast<float>(height_)), &picture_);
        drawOverlays(*recording_);
        // Both frames must be free of meshes, as the hash does not cover them: after a mesh frame
        // an equal hash would leave the old meshes on screen. lastHadMeshes_ starts true, so the
        // first frame is always drawn.
        const bool same = !meshes_ && !lastHadMeshes_ && picture_ == lastPicture_;
        lastPicture_ = picture_;
        lastHadMeshes_ = meshes_;
        if (same) {
            // The last frame stays up; its counts are this one's.
            current_.quads2D = stats_.quads2D;
            current_.stacked2D = stats_.stacked2D;
            current_.flat2D = stats_.flat2D;
            current_.batches2D = stats_.batches2D;
            heldViews_.clear();
        } else {
            // Remaining views go to the backend before its canvas opens, so that the overlays land
            // on top of them.
            ReleaseHeldViews();
            Canvas2D& canvas = BeginCanvas();
            recording_->Replay(canvas);
            EndCanvas();
            Present();
        }
    }
    inFrame_ = false;
    // Frames left undrawn count too. The counters are published only now, so stats() called during
    // a frame still gives the previous one.
    ++frameCount_;
    stats_ = current_;
}

void RenderDevice::AddOverlay(RenderOverlay* overlay, int order) {
    if (!overlay) return;
    // Adding an overlay again moves it to the new order instead of drawing it twice. It goes
    // behind entries of equal order: a 5 added to 0, 5, 5, 10 lands just before the 10.
    RemoveOverlay(overlay);
    auto at = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                               [](int o, const OverlayEntry& e) { return o < e.order; });
    overlays_.insert(at, {overlay, order});
}

void RenderDevice::RemoveOverlay(RenderOverlay* overlay) {
    std::erase_if(overlays_, [overlay](const OverlayEntry& e) { return e.overlay == overlay; });
}

void RenderDevice::MoveOverlaysTo(RenderDevice& other) {
    if (&other == this) return;
    std::vector<OverlayEntry> moving = std::move(overlays_);
    overlays_.clear();
    for (const OverlayEntry& e : moving)
        other.AddOverlay(e.overlay, e.order);
    // A second loop, so that every overlay is already registered with the other device when the
    // first one is told. Walking the local list lets callbacks change either device's overlays.
    for (const OverlayEntry& e : moving)
        e.overlay->OnRenderDeviceChanged(&other);
}

ScreenRect RenderDevice::viewport() const {
    return FitViewport(width_, height_, fit_, designAspect());
}

// A 16:9 design gives about 1.78 in landscape and 0.5625 in portrait. Auto rotation goes by the
// drawable's shape, a square counting as landscape. Zero or less yields 0, which also avoids
// dividing by it.
float RenderDevice::designAspect() const {
    bool portrait =
        IsPortrait(orientation_) || (orientation_ == ScreenOrientation::AutoRotation && height_ > width_);
    if (designAspect_ <= 0) return 0;
    return portrait ? 1.0f / designAspect_ : designAspect_;
}

CameraView RenderDevice::MakeView(const CameraParams& camera) const {
    return CameraView(camera, viewport(), fit_ == ViewFit::Expand ? designAspect() : 0.0f);
}

void RenderDevice::SetSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::Warning("RenderDevice: ignoring size " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    ApplySize(width, height);
}

void RenderDevice::SetFullscreen(bool fullscreen) {
    if (mode_ != RenderMode::Window || fullscreen == fullscreen_) return;
    // Set before the hook, because a backend that fails to switch puts the old value back itself.
    fullscreen_ = fullscreen;
    ApplyFullscreen(fullscreen);
}

// In fullscreen the orientation is only remembered, though designAspect() uses it at once.
// AutoRotation matches neither test below, so it never swaps the sides.
void RenderDevice::SetOrientation(ScreenOrientation orientation) {
    orientation_ = orientation;
    if (fullscreen_) return;
    bool wide = width_ > height_;
    if ((IsLandscape(orientation) && height_ > width_) || (IsPortrait(orientation) && wide)) {
        // Sizes are kept in the units SetSize takes: swap the sides in those units.
        int w = width_, h = height_;
        if (window_ && mode_ == RenderMode::Window) {
            Vec2 points = Vec2(w, h) / WindowToScreenScale();
            w = static_cast<int>(std::lround(points.x));
            h = static_cast<int>(std::lround(points.y));
        }
        // Height goes in as width. A 1600x900 drawable at two pixels a point becomes 800x450
        // points, and portrait then asks for 450x800.
        ApplySize(h, w);
    }
}

Vec2 RenderDevice::WindowToScreen(const Vec2& p) const {
    Vec2 s = WindowToScreenScale();
    // Scales first, then flips y: at scale 2 in a drawable 720 pixels high, point (10, 20) becomes
    // (20, 680).
    return {p.x * s.x, static_cast<float>(height_) - p.y * s.y};
}

bool RenderDevice::Screenshot(const std::string& path) {
    if (mode_ == RenderMode::Null) {
        Log::Error("Screenshot '" + path + "': the null renderer has no pixels (use an offscreen run)");
        return false;
    }
    if (frameCount_ == 0) {
        Log::Error("Screenshot '" + path + "': no frame has been rendered yet");
        return false;
    }
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        Log::Error("Screenshot '" + path + "': cannot read the frame back");
        return false;
    }
    // The picture is what the player saw: opaque.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        rgb[i * 3] = rgba[i * 4];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    // Rows are tightly packed, three bytes a pixel, and already run top to bottom as ReadPixels
    // delivers them, so no flip is needed.
    if (!stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3)) {
        Log::Error("Screenshot '" + path + "': cannot write the file");
        return false;
    }
    return true;
}

}  // namespace kezo::platform
