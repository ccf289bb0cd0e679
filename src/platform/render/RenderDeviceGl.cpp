// The GL backend of the renderer: OpenGL 3.3 core on an SDL2 window or offscreen context on the
// desktop, WebGL 2 on the page's canvas on the web (GlSurface.h holds that difference). Every frame is drawn
// into our own framebuffer, which is what screenshots read and what a window shows by a blit; the 3D pass
// uses one shader program and one uniform update set per draw, the 2D pass one streamed vertex buffer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/Atlas2D.h"
#include "platform/render/GlApi.h"
#include "platform/render/GlSurface.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Texture.h"

namespace kezo::platform {

namespace {

// Never destroyed: meshes and textures held in statics hand their slots back at process exit.
std::vector<GpuSlot>& PendingReleases() {
    static auto* pending = new std::vector<GpuSlot>();
    return *pending;
}

uint32_t NextRendererSerial() {
    static uint32_t serial = 0;
    return ++serial;
}

// Serials of the GL renderers alive now; slots of any other serial need no deletion.
std::vector<uint32_t>& LiveSerials() {
    static auto* live = new std::vector<uint32_t>();
    return *live;
}

// Lighting is per vertex: the software rasteriser is bound by fragment work,
// and on these low-poly shapes under one directional light the difference does not show.
// Every source starts after kGlslPrelude (GlSurface.h), the version line of the target's GLSL.
// One source for every 3D variant: TEXTURED (the material has a main texture), FACETED (every
// triangle of the mesh has one normal at its three corners, as a box's: its light is the same
// across it, so the tint is not interpolated at all) and FOG (0 none, 1 linear, 2 exponential,
// 3 exponential squared) are defined per variant, so a fragment does only the work its material,
// mesh and scene ask for: on the software rasteriser that work is the frame. Fog goes by depth
// along the view direction, which is the clip w a perspective projection makes. Linear fog's
// factor is affine in it, so the factor made at each vertex (unclamped) and interpolated
// perspective-correct is the per-fragment one, with no divide a fragment; the exponential fogs
// read the depth from gl_FragCoord.w.
const char* kVertex3D = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;
uniform vec4 uColor;
uniform vec2 uLighting;  // lit, two-sided
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
#ifdef FACETED
flat out vec4 vTint;
#else
out vec4 vTint;
#endif
#ifdef TEXTURED
out vec2 vUv;
#endif
#if FOG == 1
uniform vec4 uFogParams;
out float vFog;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
#ifdef TEXTURED
    vec2 uv = aUv * uUvTransform.xy + uUvTransform.zw;
    // Images are stored top row first; texture coordinates count from the bottom.
    vUv = vec2(uv.x, 1.0 - uv.y);
#endif
    vec3 light = vec3(1.0);
    if (uLighting.x > 0.5) {
        float d = dot(normalize(uNormalMatrix * aNormal), uToLight);
        light = uAmbient + uLightColor * (uLighting.y > 0.5 ? abs(d) : max(d, 0.0));
    }
    // The material colour times the light is linear across a triangle: done once a vertex.
    vTint = vec4(uColor.rgb * light, uColor.a);
    gl_Position = uViewProj * world;
#if FOG == 1
    vFog = gl_Position.w * uFogParams.y + uFogParams.z;
#endif
}
)";

const char* kFragment3D = R"(
#ifdef FACETED
flat in vec4 vTint;
#else
in vec4 vTint;
#endif
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uMainTex;
#endif
#if FOG > 0
uniform vec3 uFogColor;
uniform vec4 uFogParams;  // linear: scale, offset; exponential: density in w
#endif
#if FOG == 1
in float vFog;
#endif
out vec4 fragColor;
void main() {
#ifdef TEXTURED
    vec4 albedo = texture(uMainTex, vUv) * vTint;
#else
    vec4 albedo = vTint;
#endif
    vec3 rgb = albedo.rgb;
#if FOG > 1
    float viewDepth = 1.0 / gl_FragCoord.w;
#endif
#if FOG == 1
    rgb = mix(uFogColor, rgb, clamp(vFog, 0.0, 1.0));
#elif FOG == 2
    rgb = mix(uFogColor, rgb, clamp(exp(-uFogParams.w * viewDepth), 0.0, 1.0));
#elif FOG == 3
    rgb = mix(uFogColor, rgb, clamp(exp(-(uFogParams.w * viewDepth) * (uFogParams.w * viewDepth)), 0.0, 1.0));
#endif
    fragColor = vec4(rgb, albedo.a);
}
)";

// The FOG a scene's settings draw with.
int FogVariant(const RenderSettings& env) {
    return !env.fog ? 0 : env.fogMode == FogMode::Linear ? 1 : env.fogMode == FogMode::Exponential ? 2 : 3;
}

// A shader source with `defines` put first (after kGlslPrelude, as every source).
std::string WithDefines(const char* source, const std::string& defines) {
    return defines + source;
}

// A quad's colour is the same at its four corners, and 2D has no perspective: the colour is not
// interpolated at all, the texture coordinate without the per-fragment divide where the target's
// GLSL has the qualifier for it (kGlslPrelude defines NOPERSPECTIVE).
const char* kVertex2D = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
NOPERSPECTIVE out vec2 vUv;
flat out vec4 vColor;
void main() {
    vUv = vec2(aUv.x, 1.0 - aUv.y);
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A quad whose texels are all one value: its colour is that value times its tint, no fetch.
const char* kFragmentFlat2D = R"(flat in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

const char* kFragment2D = R"(NOPERSPECTIVE in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vColor; }
)";

// ---- Building programs -----------------------------------------------------------------------
// A build is issued whole (both shaders compiled, the program linked) before anything asks how
// it went: a driver that compiles elsewhere (WebGL's GPU process, a driver's compiler threads) goes
// on meanwhile, and only the first question waits for it.
struct ProgramBuild {
    GLuint program = 0, vs = 0, fs = 0;
};

GLuint IssueShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    const char* sources[2] = {kGlslPrelude, source};
    glShaderSource(shader, 2, sources, nullptr);
    glCompileShader(shader);
    return shader;
}

ProgramBuild StartBuild(const char* vs, const char* fs) {
    ProgramBuild b;
    b.vs = IssueShader(GL_VERTEX_SHADER, vs);
    b.fs = IssueShader(GL_FRAGMENT_SHADER, fs);
    b.program = glCreateProgram();
    glAttachShader(b.program, b.vs);
    glAttachShader(b.program, b.fs);
    glLinkProgram(b.program);
    return b;
}

// GL_COMPLETION_STATUS_KHR of KHR_parallel_shader_compile: asking it never waits.
constexpr GLenum kCompletionStatus = 0x91B1;

// True when the driver has finished the build; only with KHR_parallel_shader_compile.
bool BuildFinished(const ProgramBuild& b) {
    GLint done = GL_FALSE;
    glGetProgramiv(b.program, kCompletionStatus, &done);
    return done == GL_TRUE;
}

// True once the driver has passed `fence`; never waits.
bool FencePassed(GLsync fence) {
    const GLenum status = glClientWaitSync(fence, 0, 0);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

// Waits for the build where it has not finished: the linked program, or 0 with `error` naming
// the stage that failed and the driver's log.
GLuint FinishBuild(ProgramBuild& b, const char* what, std::string& error) {
    GLint ok = 0;
    glGetProgramiv(b.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        for (GLuint shader : {b.vs, b.fs}) {
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            if (compiled) continue;
            glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
            error = std::string(what) + " shader does not compile: " + log;
            break;
        }
        if (error.empty()) {
            glGetProgramInfoLog(b.program, sizeof(log), nullptr, log);
            error = std::string(what) + " program does not link: " + log;
        }
        glDeleteProgram(b.program);
    }
    // Attached shaders go with their program.
    glDeleteShader(b.vs);
    glDeleteShader(b.fs);
    const GLuint program = ok ? b.program : 0;
    b = {};
    return program;
}

GLuint BuildProgram(const char* vs, const char* fs, const char* what, std::string& error) {
    ProgramBuild b = StartBuild(vs, fs);
    return FinishBuild(b, what, error);
}

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // WebGL names its extensions without the GL_ prefix.
        if (e &&
            (std::strcmp(e, name) == 0 || (std::strncmp(e, "GL_", 3) != 0 && std::strcmp(e, name + 3) == 0)))
            return true;
    }
    return false;
}

struct Vertex2D {
    float x, y, u, v;
    uint8_t rgba[4];
};

constexpr int kMaxQuads2D = 4096;  // per batch; uint16 indices reach 65535 vertices
// The 2D layer's shared page: room for the glyph atlas and every HUD image beside it. GLES 3.0
// guarantees textures this size.
constexpr int kAtlasSize = 2048;

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

class GlDevice;

std::array<uint8_t, 4> ColorBytes(const Color& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// Collects a frame's quads and draws them at the end: every vertex goes up in one upload, and
// each run of quads on one texture (one clip rectangle, one blending) is one draw. Images that fit
// share the device's page (Atlas2D, premultiplied: their quads' tints are too), so most runs are as
// long as the clip rectangle allows. A quad joins an earlier run of its kind when nothing drawn
// after that run overlaps it: the order of quads that overlap is kept, and so is every pixel.
// A quad drawn right over the one before it (the same corners and texture coordinates, two images
// of the page sampled at one size: a button's ring over its disc) is drawn as one quad of an image
// of the two stacked, made once the pair has shown the same tints two frames running: the pixels
// under it are blended once instead of twice.
class GlCanvas final : public Canvas2D {
  public:
    explicit GlCanvas(GlDevice& owner) : owner_(owner) {
        placed_.reserve(256);
        runOf_.reserve(256);
        vertices_.reserve(256 * 4);
        batches_.reserve(64);
        clips_.reserve(16);
        seenBefore_.reserve(kMaxStacks);
        seenNow_.reserve(kMaxStacks);
    }
    Vec2 size() const override;
    void DrawQuad2D(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                    const Texture* texture, const Color& color) override;
    void SetClipRect(const ScreenRect* rect) override;
    // Draws what was collected.
    void Flush();
    // A new frame.
    void Reset();

  private:
    // A quad as it is drawn.
    struct Placed {
        std::array<Vertex2D, 4> vertices;
        const Texture* texture;  // nullptr: the shared page
        bool premultiplied;      // blended as such: the page's images, a stack's image
        bool flat;               // its texels are all one value: drawn in its colour alone
        int clip;                // in clips_; -1: none
        Vec2 lo, hi;             // bounds
    };
    struct Batch {
        const Texture* texture;  // nullptr: the shared page
        bool premultiplied;
        bool flat;
        int clip;
        Vec2 lo, hi;
        int firstQuad;
        int quadCount;
    };
    struct Quad {
        std::array<Vec2, 4> corners;
        std::array<Vec2, 4> uvs;
        const Texture* texture;
        Color color;
    };
    // Two images stacked, each at a level and under a tint.
    struct StackKey {
        uint64_t under, over;
        uint32_t underVersion, overVersion;
        int underLevel, overLevel;
        std::array<uint8_t, 4> underTint, overTint;
        bool operator==(const StackKey&) const = default;
    };
    struct StackHash {
        size_t operator()(const StackKey& k) const;
    };
    struct Stacked {
        std::shared_ptr<Texture> texture;
        uint64_t lastFrame = 0;
    };
    static constexpr size_t kMaxStacks = 32;
    static constexpr uint64_t kStackFrames = 120;  // a stack unused this long is let go

    void Emit(const Quad& q, bool stacked);
    // Puts the quads in runs (batches_) and their vertices in run order (vertices_).
    void Arrange();
    // The image of `over` stacked on `under`, or nullptr (not a stack, or not made yet).
    const Texture* Stack(const Quad& under, const Quad& over);

    GlDevice& owner_;
    std::vector<Placed> placed_;
    std::vector<int> runOf_;
    std::vector<Vertex2D> vertices_;
    std::vector<Batch> batches_;
    std::vector<ScreenRect> clips_;
    int clip_ = -1;
    // The last quad, held back until the next one shows whether it stacks on it.
    Quad held_{};
    bool holding_ = false;
    bool heldStacked_ = false;
    uint64_t frame_ = 0;
    std::unordered_map<StackKey, Stacked, StackHash> stacks_;
    // Stacks seen last frame and this one, not made yet.
    std::vector<StackKey> seenBefore_, seenNow_;
    std::vector<uint8_t> underPixels_, overPixels_, stackPixels_;
};

class GlDevice final : public RenderDevice {
  public:
    explicit GlDevice(const RenderDeviceDef& def)
        : RenderDevice(def), serial_(NextRendererSerial()), canvas_(*this) {
        LiveSerials().push_back(serial_);
        opaque_.reserve(512);
        transparent_.reserve(128);
        order_.reserve(512);
    }
    ~GlDevice() override;

    bool Init(const RenderDeviceDef& def);
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) override;

    // Used by the canvas.
    GLuint TextureId(const Texture& texture);
    // Where `texture` sits in the shared page, its pixels there up to date; nullptr when it is drawn
    // on its own. May draw what the canvas has collected (when the page starts over).
    const Atlas2D::Entry* InAtlas(const Texture& texture, bool premultiplied);
    Atlas2D& atlas() { return atlas_; }
    void UploadQuads(const Vertex2D* vertices, int quadCount);
    // `flat`: with no texture, in their colours alone.
    void DrawQuads(int firstQuad, int quadCount, const Texture* texture, bool flat);
    void SetScissor(const ScreenRect* rect);
    // Blends 2D quads as premultiplied by their alpha, or as straight (the default).
    void SetPremultiplied(bool premultiplied);
    void CountQuads(int quads) { current_.quads2D += quads; }
    void CountStacked() { ++current_.stacked2D; }
    void CountFlat() { ++current_.flat2D; }

  protected:
    void OnBeginFrame() override;
    void OnBeginView(const ViewSetup& setup) override;
    void OnDraw(const Mesh& mesh, const Material& material, const Mat4& model, int subMesh, float depth,
                float farthest) override;
    void OnEndView() override;
    Canvas2D& BeginCanvas() override;
    void EndCanvas() override;
    void Present() override;
    void ApplySize(int width, int height) override;
    void ApplyFullscreen(bool fullscreen) override;
    Vec2 WindowToScreenScale() const override;
    bool KeepsUndrawnFrames() const override {
        return mode_ == RenderMode::Window && surface_->keepsUndrawnFrames();
    }

  private:
    // Which 3D shader variant a draw takes: see kVertex3D.
    struct VariantKey {
        bool textured, faceted;
        int fog;
    };
    struct DrawItem {
        const Mesh* mesh;
        const Material* material;
        Mat4 model;
        float depth;
        float farthest;
        int subMesh;
        // The shader it takes in this view (set by DrawList); the opaque pass groups by it.
        VariantKey variant{};
    };
    struct Uniforms3D {
        GLint viewProj, model, normalMatrix, uvTransform, mainTex, color, lighting, toLight, lightColor,
            ambient, fogColor, fogParams;
    };
    // One 3D shader variant, built ahead of its first draw (WarmUpShaders) or at it.
    struct Program3D {
        GLuint id = 0;
        Uniforms3D u{};
        bool failed = false;
        uint64_t viewStamp = 0;  // the view whose uniforms it holds
        ProgramBuild build;      // issued, not yet asked about
    };
    static constexpr int kFogVariants = 4;
    static constexpr int kVariants = 2 * 2 * kFogVariants;
    // The variant's place in variants_: textured, then faceted, then fog.
    static int VariantIndex(const VariantKey& key) {
        return ((key.textured ? 2 : 0) + (key.faceted ? 1 : 0)) * kFogVariants +
               std::clamp(key.fog, 0, kFogVariants - 1);
    }
    Program3D& Slot(const VariantKey& key) { return variants_[VariantIndex(key)]; }
    // The built variant, building it now (waiting for the driver) where it is not; nullptr when it
    // does not build.
    Program3D* Variant(const VariantKey& key);
    void StartVariant(Program3D& p, const VariantKey& key);
    bool FinishVariant(Program3D& p);
    // Once a frame from the second on, in a device whose frames are watched: issues the builds of
    // the variants scenes without fog or with the default fog take (all at once, in the second
    // frame), and finishes those the driver is done with without waiting for it, so that no frame
    // a player sees waits for the compiler. With KHR_parallel_shader_compile the driver says
    // which builds are done; without it a fence behind them says when all are.
    void WarmUpShaders();
    // The variants built ahead: every material and mesh kind without fog (menus first), then with
    // the fog a scene gets when it turns fog on without naming a mode. A scene with another fog
    // builds its variants at first use.
    static const std::vector<VariantKey>& WarmUpOrder();
    // Binds the variant for a material in the current view, setting the view's uniforms on it
    // the first time in this view.
    void UseVariant(Program3D& p);
    void SetViewUniforms(const Program3D& p);

    bool Fail(const std::string& why);
    void MakeCurrent();
    void DrainReleases();
    bool ResizeTarget(int width, int height);
    void ClearBase();
    GLuint MeshVao(const Mesh& mesh);
    void DrawList(std::vector<DrawItem>& items, bool blended);
    void CheckErrors(const char* where);

    uint32_t serial_;
    std::unique_ptr<GlSurface> surface_;
    GLuint program2D_ = 0, programFlat2D_ = 0;
    GLint uScreenSizeFlat_ = -1;
    bool flat2D_ = false;            // the flat program is in use
    Program3D variants_[kVariants];  // by VariantIndex
    bool warmUp_ = false;
    bool parallelCompile_ = false;  // KHR_parallel_shader_compile
    size_t warmUpNext_ = 0;         // in WarmUpOrder()
    GLsync warmUpFence_ = nullptr;  // behind the builds issued ahead
    Program3D* current3D_ = nullptr;
    uint64_t viewStamp_ = 0;
    int viewFog_ = 0;
    // Linear fog leaves a draw wholly nearer than this untouched (its factor clamps to exactly 1
    // at every fragment), so the draw takes the variant without fog.
    float unfoggedBefore_ = 0;
    Color blendFogColor_{0, 0, 0, 1};
    GLint uScreenSize_ = -1, uTex2D_ = -1;
    GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int targetW_ = 0, targetH_ = 0;
    GLint maxTargetSize_ = 4096;
    GLuint vao2D_ = 0, vbo2D_ = 0, ibo2D_ = 0;
    Atlas2D atlas_{kAtlasSize};
    GLuint atlasTexture_ = 0;  // made at first use
    bool atlasResetThisFrame_ = false;
    bool premultiplied2D_ = false;
    GLsync pendingFence_ = nullptr;
    bool baseCleared_ = false;
    bool reportedGlError_ = false;

    ViewSetup view_;
    std::vector<DrawItem> opaque_;
    std::vector<DrawItem> transparent_;
    std::vector<uint32_t> order_;

    // Bound state, to skip redundant GL calls within a pass.
    GLuint boundVao_ = 0;
    GLuint boundTexture_ = 0;
    int cullState_ = -1;
    int frontFaceState_ = -1;
    BlendMode blendState_ = BlendMode::Opaque;
    const Material* lastMaterial_ = nullptr;  // whose uniforms are set

    GlCanvas canvas_;
};

Vec2 GlCanvas::size() const {
    return Vec2(static_cast<float>(owner_.width()), static_cast<float>(owner_.height()));
}

void GlCanvas::DrawQuad2D(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs,
                          const Texture* texture, const Color& color) {
    if (!texture) texture = Texture::White().get();
    owner_.CountQuads(1);
    const Quad quad{corners, uvs, texture, color};
    if (holding_) {
        // A stack's image is premultiplied: nothing stacks on it in turn.
        if (const Texture* stacked = heldStacked_ ? nullptr : Stack(held_, quad)) {
            held_.texture = stacked;
            held_.color = Color(1, 1, 1, 1);
            heldStacked_ = true;
            owner_.CountStacked();
            return;
        }
        holding_ = false;
        Emit(held_, heldStacked_);
    }
    held_ = quad;
    holding_ = true;
    heldStacked_ = false;
}

void GlCanvas::Emit(const Quad& q, bool stacked) {
    // One upload holds this many; a frame with more draws in parts.
    if (placed_.size() >= static_cast<size_t>(kMaxQuads2D)) Flush();
    std::array<Vec2, 4> sampled = q.uvs;
    const Texture* batchTexture = q.texture;
    // A stack's image is premultiplied itself; the page is; an image on its own is not.
    bool premultiplied = stacked, flat = false;
    Color color = q.color;
    if (const Atlas2D::Entry* entry = owner_.InAtlas(*q.texture, stacked)) {
        const int index = Atlas2D::LevelFor(*entry, *q.texture, q.corners, q.uvs);
        const Atlas2D::Region& level = entry->level[index];
        for (int i = 0; i < 4; ++i)
            sampled[i] = owner_.atlas().Map(level, q.uvs[i]);
        batchTexture = nullptr;
        premultiplied = true;
        color = Color(color.r * color.a, color.g * color.a, color.b * color.a, color.a);
        std::array<uint8_t, 4> texel{};
        if (!stacked && owner_.atlas().Uniform(*q.texture, index, q.uvs, texel)) {
            flat = true;
            color = Color(color.r * texel[0] / 255.0f, color.g * texel[1] / 255.0f,
                          color.b * texel[2] / 255.0f, color.a * texel[3] / 255.0f);
        }
    }
    const std::array<uint8_t, 4> c = ColorBytes(color);
    // Premultiplied and clear: it would leave every pixel as it is.
    if (premultiplied && c == std::array<uint8_t, 4>{}) return;
    if (flat) owner_.CountFlat();
    Placed p{{}, batchTexture, premultiplied, flat, clip_, q.corners[0], q.corners[0]};
    for (int i = 0; i < 4; ++i) {
        p.vertices[i] = {
            q.corners[i].x, q.corners[i].y, sampled[i].x, sampled[i].y, {c[0], c[1], c[2], c[3]}};
        p.lo = glm::min(p.lo, q.corners[i]);
        p.hi = glm::max(p.hi, q.corners[i]);
    }
    placed_.push_back(p);
}

void GlCanvas::Arrange() {
    auto overlap = [](Vec2 alo, Vec2 ahi, Vec2 blo, Vec2 bhi) {
        return alo.x < bhi.x && blo.x < ahi.x && alo.y < bhi.y && blo.y < ahi.y;
    };
    batches_.clear();
    runOf_.resize(placed_.size());
    for (size_t i = 0; i < placed_.size(); ++i) {
        const Placed& q = placed_[i];
        int run = -1;
        // Back through the runs so far: the latest of this quad's kind that only runs it does not
        // overlap follow.
        for (int r = static_cast<int>(batches_.size()) - 1; r >= 0; --r) {
            const Batch& b = batches_[static_cast<size_t>(r)];
            if (b.texture == q.texture && b.premultiplied == q.premultiplied && b.flat == q.flat &&
                b.clip == q.clip) {
                run = r;
                break;
            }
            if (!overlap(b.lo, b.hi, q.lo, q.hi)) continue;
            bool blocked = false;
            for (size_t j = 0; j < i && !blocked; ++j)
                blocked = runOf_[j] == r && overlap(placed_[j].lo, placed_[j].hi, q.lo, q.hi);
            if (blocked) break;
        }
        if (run < 0) {
            run = static_cast<int>(batches_.size());
            batches_.push_back({q.texture, q.premultiplied, q.flat, q.clip, q.lo, q.hi, 0, 0});
        }
        Batch& b = batches_[static_cast<size_t>(run)];
        b.lo = glm::min(b.lo, q.lo);
        b.hi = glm::max(b.hi, q.hi);
        ++b.quadCount;
        runOf_[i] = run;
    }
    int first = 0;
    for (Batch& b : batches_) {
        b.firstQuad = first;
        first += b.quadCount;
        b.quadCount = 0;
    }
    vertices_.resize(placed_.size() * 4);
    for (size_t i = 0; i < placed_.size(); ++i) {
        Batch& b = batches_[static_cast<size_t>(runOf_[i])];
        std::copy(placed_[i].vertices.begin(), placed_[i].vertices.end(),
                  vertices_.begin() + (b.firstQuad + b.quadCount) * 4);
        ++b.quadCount;
    }
}

size_t GlCanvas::StackHash::operator()(const StackKey& k) const {
    uint64_t h = k.under * 0x9E3779B97F4A7C15ull ^ k.over;
    h = h * 0x9E3779B97F4A7C15ull ^ (uint64_t{k.underVersion} << 32 | k.overVersion);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(k.underLevel << 8 | k.overLevel);
    uint64_t tints = 0;
    for (int i = 0; i < 4; ++i)
        tints = tints << 16 | static_cast<uint64_t>(k.underTint[i]) << 8 | k.overTint[i];
    return static_cast<size_t>((h * 0x9E3779B97F4A7C15ull ^ tints) * 0x9E3779B97F4A7C15ull >> 16);
}

const Texture* GlCanvas::Stack(const Quad& under, const Quad& over) {
    if (under.corners != over.corners || under.uvs != over.uvs) return nullptr;
    const Atlas2D& page = owner_.atlas();
    const Texture& a = *under.texture;
    const Texture& b = *over.texture;
    if (!page.Accepts(a) || !page.Accepts(b)) return nullptr;
    // Both sampled at one size, texel over texel: the stack's own pixels are sampled as theirs.
    const int la = Atlas2D::LevelFor(a, under.corners, under.uvs);
    const int lb = Atlas2D::LevelFor(b, over.corners, over.uvs);
    const int w = Atlas2D::LevelSize(a.width(), la), h = Atlas2D::LevelSize(a.height(), la);
    if (w != Atlas2D::LevelSize(b.width(), lb) || h != Atlas2D::LevelSize(b.height(), lb)) return nullptr;
    const StackKey key{a.serial(),
                       b.serial(),
                       a.version(),
                       b.version(),
                       la,
                       lb,
                       ColorBytes(under.color),
                       ColorBytes(over.color)};
    if (auto it = stacks_.find(key); it != stacks_.end()) {
        it->second.lastFrame = frame_;
        return it->second.texture.get();
    }
    // Made only for a pair that stays as it is: a fade would make a new image every frame.
    if (std::find(seenBefore_.begin(), seenBefore_.end(), key) == seenBefore_.end() ||
        stacks_.size() >= kMaxStacks) {
        if (seenNow_.size() < kMaxStacks) seenNow_.push_back(key);
        return nullptr;
    }
    Atlas2D::LevelPixels(a, la, underPixels_);
    Atlas2D::LevelPixels(b, lb, overPixels_);
    stackPixels_.resize(static_cast<size_t>(w) * h * 4);
    Atlas2D::Stack(underPixels_.data(), key.underTint, overPixels_.data(), key.overTint, w * h,
                   stackPixels_.data());
    std::shared_ptr<Texture> texture = Texture::FromPixels("Stacked2D", w, h, stackPixels_.data());
    texture->SetWrap(TextureWrap::Clamp);
    texture->SetFilter(TextureFilter::Linear);
    Stacked& made = stacks_[key];
    made.texture = std::move(texture);
    made.lastFrame = frame_;
    return made.texture.get();
}

void GlCanvas::Reset() {
    placed_.clear();
    clips_.clear();
    clip_ = -1;
    holding_ = false;
    ++frame_;
    seenBefore_.swap(seenNow_);
    seenNow_.clear();
    for (auto it = stacks_.begin(); it != stacks_.end();)
        it = frame_ - it->second.lastFrame > kStackFrames ? stacks_.erase(it) : std::next(it);
}

void GlCanvas::SetClipRect(const ScreenRect* rect) {
    if (holding_) {
        holding_ = false;
        Emit(held_, heldStacked_);
    }
    clip_ = -1;
    if (!rect) return;
    for (size_t i = 0; i < clips_.size() && clip_ < 0; ++i)
        if (clips_[i].x == rect->x && clips_[i].y == rect->y && clips_[i].width == rect->width &&
            clips_[i].height == rect->height)
            clip_ = static_cast<int>(i);
    if (clip_ < 0) {
        clip_ = static_cast<int>(clips_.size());
        clips_.push_back(*rect);
    }
}

void GlCanvas::Flush() {
    if (holding_) {
        holding_ = false;
        Emit(held_, heldStacked_);
    }
    if (!placed_.empty()) {
        Arrange();
        owner_.UploadQuads(vertices_.data(), static_cast<int>(placed_.size()));
        for (const Batch& b : batches_) {
            owner_.SetScissor(b.clip >= 0 ? &clips_[static_cast<size_t>(b.clip)] : nullptr);
            owner_.SetPremultiplied(b.premultiplied);
            owner_.DrawQuads(b.firstQuad, b.quadCount, b.texture, b.flat);
        }
        owner_.SetPremultiplied(false);
    }
    placed_.clear();
}

bool GlDevice::Fail(const std::string& why) {
    Log::Error("RenderDevice: " + why);
    return false;
}

bool GlDevice::Init(const RenderDeviceDef& def) {
    const bool offscreen = def.mode == RenderMode::Offscreen;
    std::string error;
    surface_ = GlSurface::Open(def, error);
    if (!surface_) return Fail(error);
    window_ = surface_->window();

    warmUp_ = def.mode == RenderMode::Window || def.warmUpShaders;
    parallelCompile_ = HasExtension("GL_KHR_parallel_shader_compile") &&
                       surface_->EnableExtension("KHR_parallel_shader_compile");
    // The fullest variant is built now, so a driver that cannot build the shader fails here.
    if (!Variant({true, false, 1})) return Fail("the 3D shader does not build (see the error above)");
    program2D_ = BuildProgram(kVertex2D, kFragment2D, "2D", error);
    if (!program2D_) return Fail(error);
    uScreenSize_ = glGetUniformLocation(program2D_, "uScreenSize");
    uTex2D_ = glGetUniformLocation(program2D_, "uTex");
    glUseProgram(program2D_);

    glUniform1i(uTex2D_, 0);
    programFlat2D_ = BuildProgram(kVertex2D, kFragmentFlat2D, "flat 2D", error);
    if (!programFlat2D_) return Fail(error);
    uScreenSizeFlat_ = glGetUniformLocation(programFlat2D_, "uScreenSize");

    // The 2D batch: one streamed vertex buffer and a fixed index pattern of two triangles a quad.
    glGenVertexArrays(1, &vao2D_);
    glGenBuffers(1, &vbo2D_);
    glGenBuffers(1, &ibo2D_);
    glBindVertexArray(vao2D_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo2D_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(Vertex2D) * kMaxQuads2D * 4, nullptr, GL_STREAM_DRAW);
    std::vector<uint16_t> quadIndices(kMaxQuads2D * 6);
    for (int q = 0; q < kMaxQuads2D; ++q) {
        uint16_t b = static_cast<uint16_t>(q * 4);
        uint16_t* p = &quadIndices[q * 6];
        p[0] = b;
        p[1] = b + 1;
        p[2] = b + 2;
        p[3] = b;
        p[4] = b + 2;
        p[5] = b + 3;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo2D_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, quadIndices.size() * sizeof(uint16_t), quadIndices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex2D), reinterpret_cast<void*>(16));
    glBindVertexArray(0);

    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxTargetSize_);
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glGenRenderbuffers(1, &depthRb_);
    if (offscreen) {
        width_ = std::max(def.width, 1);
        height_ = std::max(def.height, 1);
    } else {
        surface_->DrawableSize(width_, height_);
    }
    if (!ResizeTarget(width_, height_)) return false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    CheckErrors("start-up");
    return true;
}

GlDevice::~GlDevice() {
    if (surface_) {
        MakeCurrent();
        if (pendingFence_) glDeleteSync(pendingFence_);
        if (warmUpFence_) glDeleteSync(warmUpFence_);
        DrainReleases();
        for (Program3D& p : variants_) {
            if (p.id) glDeleteProgram(p.id);
            if (p.build.program) {
                glDeleteProgram(p.build.program);
                glDeleteShader(p.build.vs);
                glDeleteShader(p.build.fs);
            }
        }
        glDeleteProgram(program2D_);
        glDeleteProgram(programFlat2D_);
        glDeleteVertexArrays(1, &vao2D_);
        glDeleteBuffers(1, &vbo2D_);
        glDeleteBuffers(1, &ibo2D_);
        glDeleteFramebuffers(1, &fbo_);
        glDeleteRenderbuffers(1, &colorRb_);
        glDeleteRenderbuffers(1, &depthRb_);
        if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
    }
    // Slots this renderer filled may still sit in the queue; their objects die with the context.
    std::erase_if(PendingReleases(), [this](const GpuSlot& s) { return s.owner == serial_; });
    std::erase(LiveSerials(), serial_);
    surface_.reset();
    window_ = nullptr;
}

void GlDevice::MakeCurrent() {
    surface_->MakeCurrent();
}

void GlDevice::DrainReleases() {
    auto& pending = PendingReleases();
    for (const GpuSlot& s : pending) {
        if (s.owner != serial_) continue;
        if (s.kind == GpuSlot::Kind::Mesh) {
            glDeleteVertexArrays(1, &s.ids[0]);
            glDeleteBuffers(2, &s.ids[1]);
        } else if (s.kind == GpuSlot::Kind::Texture) {
            glDeleteTextures(1, &s.ids[0]);
        }
    }
    std::erase_if(pending, [this](const GpuSlot& s) { return s.owner == serial_; });
}

bool GlDevice::ResizeTarget(int width, int height) {
    width = std::clamp(width, 1, static_cast<int>(maxTargetSize_));
    height = std::clamp(height, 1, static_cast<int>(maxTargetSize_));
    if (width == targetW_ && height == targetH_) return true;
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        return Fail("the " + std::to_string(width) + "x" + std::to_string(height) +
                    " framebuffer is incomplete (status " + std::to_string(status) + ")");
    targetW_ = width;
    targetH_ = height;
    width_ = width;
    height_ = height;
    return true;
}

void GlDevice::CheckErrors(const char* where) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    // Once per renderer: a broken driver state would otherwise flood the log every frame.
    if (!reportedGlError_) Log::Error("RenderDevice: OpenGL error " + std::to_string(e) + " during " + where);
    reportedGlError_ = true;
}

void GlDevice::OnBeginFrame() {
    MakeCurrent();
    DrainReleases();
    if (mode_ == RenderMode::Window) {
        int w = 0, h = 0;
        surface_->DrawableSize(w, h);
        if (w > 0 && h > 0) ResizeTarget(w, h);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    baseCleared_ = false;
    // The first frame is shown as soon as it can be; the builds go on from the next.
    if (warmUp_ && frameCount_ > 0) WarmUpShaders();
}

void GlDevice::ClearBase() {
    if (baseCleared_) return;
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, targetW_, targetH_);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    baseCleared_ = true;
}

void GlDevice::OnBeginView(const ViewSetup& setup) {
    view_ = setup;
    opaque_.clear();
    transparent_.clear();
    const ScreenRect& vp = setup.camera.viewport();
    int x = static_cast<int>(vp.x), y = static_cast<int>(vp.y);
    int w = static_cast<int>(vp.width), h = static_cast<int>(vp.height);
    bool full = x <= 0 && y <= 0 && x + w >= targetW_ && y + h >= targetH_;
    bool clearsColor = setup.clear == ClearMode::Sky || setup.clear == ClearMode::SolidColor;
    // A full-size colour clear of the first view already covers the letterbox clear.
    if (!(full && clearsColor)) ClearBase();
    baseCleared_ = true;
    if (setup.clear == ClearMode::Nothing) return;
    const Color& c = setup.clear == ClearMode::Sky ? setup.settings.skyColor : setup.background;
    glViewport(x, y, w, h);
    if (!full) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
    }
    glDepthMask(GL_TRUE);
    glClearColor(c.r, c.g, c.b, 1);
    glClear(clearsColor ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void GlDevice::OnDraw(const Mesh& mesh, const Material& material, const Mat4& model, int subMesh, float depth,
                      float farthest) {
    auto& list = material.blend == BlendMode::Opaque ? opaque_ : transparent_;
    list.push_back({&mesh, &material, model, depth, farthest, subMesh});
}

GLuint GlDevice::MeshVao(const Mesh& mesh) {
    GpuSlot& slot = mesh.gpuSlot();
    if (slot.owner == serial_) return slot.ids[0];
    const MeshData& d = mesh.data();
    GLuint ids[3] = {};
    glGenVertexArrays(1, &ids[0]);
    glGenBuffers(2, &ids[1]);
    glBindVertexArray(ids[0]);
    glBindBuffer(GL_ARRAY_BUFFER, ids[1]);
    glBufferData(GL_ARRAY_BUFFER, d.vertices.size() * sizeof(MeshVertex), d.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ids[2]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, d.indices.size() * sizeof(uint32_t), d.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    boundVao_ = ids[0];
    slot.owner = serial_;
    slot.kind = GpuSlot::Kind::Mesh;
    std::copy(ids, ids + 3, slot.ids);
    return ids[0];
}

GLuint GlDevice::TextureId(const Texture& texture) {
    GpuSlot& slot = texture.gpuSlot();
    if (slot.owner == serial_ && slot.version == texture.version()) return slot.ids[0];
    bool fresh = slot.owner != serial_;
    if (fresh) {
        GLuint id = 0;
        glGenTextures(1, &id);
        slot = {};
        slot.owner = serial_;
        slot.kind = GpuSlot::Kind::Texture;
        slot.ids[0] = id;
    }
    glBindTexture(GL_TEXTURE_2D, slot.ids[0]);
    boundTexture_ = slot.ids[0];
    if (fresh)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture.pixels().data());
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        texture.pixels().data());
    GLint wrap = texture.wrap() == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint mag = texture.filter() == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    GLint min = texture.filter() == TextureFilter::Mipmapped ? GL_LINEAR_MIPMAP_LINEAR : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    if (texture.filter() == TextureFilter::Mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    slot.version = texture.version();
    return slot.ids[0];
}

const Atlas2D::Entry* GlDevice::InAtlas(const Texture& texture, bool premultiplied) {
    if (!atlas_.Accepts(texture)) return nullptr;
    bool upload = false;
    const Atlas2D::Entry* entry = atlas_.Place(texture, upload, premultiplied);
    if (!entry && !atlasResetThisFrame_) {
        // Full of images this frame may no longer draw: draw what was collected against the page
        // as it is, then start it over. Once a frame at most, so a frame whose images do not fit
        // together draws the rest on their own instead of filling the page again and again.
        canvas_.Flush();
        atlas_.Reset();
        atlasResetThisFrame_ = true;
        entry = atlas_.Place(texture, upload, premultiplied);
    }
    if (!entry) return nullptr;
    if (upload) {
        if (!atlasTexture_) {
            glGenTextures(1, &atlasTexture_);
            glBindTexture(GL_TEXTURE_2D, atlasTexture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        } else {
            glBindTexture(GL_TEXTURE_2D, atlasTexture_);
        }
        boundTexture_ = atlasTexture_;
        for (const Atlas2D::Block& b : atlas_.Blocks(texture))
            glTexSubImage2D(GL_TEXTURE_2D, 0, b.x, b.y, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, b.rgba);
    }
    return entry;
}

GlDevice::Program3D* GlDevice::Variant(const VariantKey& wanted) {
    const VariantKey key{wanted.textured, wanted.faceted, std::clamp(wanted.fog, 0, kFogVariants - 1)};
    Program3D& p = Slot(key);
    if (p.id) return &p;
    if (p.failed) return nullptr;
    if (!p.build.program) StartVariant(p, key);
    ++current_.shadersWaited;
    return FinishVariant(p) ? &p : nullptr;
}

void GlDevice::StartVariant(Program3D& p, const VariantKey& key) {
    const std::string defines = std::string(key.textured ? "#define TEXTURED 1\n" : "") +
                                (key.faceted ? "#define FACETED 1\n" : "") + "#define FOG " +
                                std::to_string(key.fog) + "\n";
    const std::string vs = WithDefines(kVertex3D, defines), fs = WithDefines(kFragment3D, defines);
    p.build = StartBuild(vs.c_str(), fs.c_str());
}

bool GlDevice::FinishVariant(Program3D& p) {
    std::string error;
    p.id = FinishBuild(p.build, "3D", error);
    if (!p.id) {
        p.failed = true;
        Log::Error("RenderDevice: " + error);
        return false;
    }
    auto loc = [&p](const char* name) { return glGetUniformLocation(p.id, name); };
    p.u = {loc("uViewProj"),   loc("uModel"),   loc("uNormalMatrix"), loc("uUvTransform"),
           loc("uMainTex"),    loc("uColor"),   loc("uLighting"),     loc("uToLight"),
           loc("uLightColor"), loc("uAmbient"), loc("uFogColor"),     loc("uFogParams")};
    glUseProgram(p.id);
    glUniform1i(p.u.mainTex, 0);
    current3D_ = &p;
    lastMaterial_ = nullptr;
    p.viewStamp = 0;
    return true;
}

// ---- Shader warm-up --------------------------------------------------------------------------

const std::vector<GlDevice::VariantKey>& GlDevice::WarmUpOrder() {
    static const std::vector<VariantKey> order = [] {
        RenderSettings fogged;
        fogged.fog = true;
        std::vector<VariantKey> o;
        for (int fog : {0, FogVariant(fogged)})
            for (bool textured : {false, true})
                for (bool faceted : {false, true})
                    o.push_back({textured, faceted, fog});
        return o;
    }();
    return order;
}

void GlDevice::WarmUpShaders() {
    const std::vector<VariantKey>& order = WarmUpOrder();
    if (warmUpNext_ < order.size()) {
        for (; warmUpNext_ < order.size(); ++warmUpNext_) {
            Program3D& p = Slot(order[warmUpNext_]);
            if (!p.id && !p.failed && !p.build.program) StartVariant(p, order[warmUpNext_]);
        }
        if (!parallelCompile_) {
            // The driver does the builds in order: once it has passed this fence they are done,
            // and asking about them no longer waits for the compiler or for what was queued first.
            warmUpFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            glFlush();
        }
    } else if (!warmUpFence_ || FencePassed(warmUpFence_)) {
        if (warmUpFence_) glDeleteSync(warmUpFence_);
        warmUpFence_ = nullptr;
        // A finish still asks the driver a few questions: one a frame where it cannot say which
        // builds are done, else every one it says is.
        bool finishedOne = false;
        for (const VariantKey& key : order) {
            Program3D& p = Slot(key);
            if (!p.build.program) continue;
            if (parallelCompile_ ? BuildFinished(p.build) : !finishedOne) {
                FinishVariant(p);
                finishedOne = true;
            }
        }
    }
    current_.shadersWarming = 0;
    for (const VariantKey& key : order)
        if (Slot(key).build.program) ++current_.shadersWarming;
}

void GlDevice::SetViewUniforms(const Program3D& p) {
    const Uniforms3D& u = p.u;
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(view_.camera.viewProjection()));
    const DirectionalLight& light = view_.light;
    Vec3 toLight = glm::length(light.direction) > 1e-6f ? -glm::normalize(light.direction) : Vec3(0, 1, 0);
    float li = light.enabled ? light.intensity : 0.0f;
    glUniform3f(u.toLight, toLight.x, toLight.y, toLight.z);
    glUniform3f(u.lightColor, light.color.r * li, light.color.g * li, light.color.b * li);
    const RenderSettings& env = view_.settings;
    glUniform3f(u.ambient, env.ambientLight.r, env.ambientLight.g, env.ambientLight.b);
    // Linear fog as depth * scale + offset: 1 at fogStart, 0 at fogEnd.
    float span = std::max(env.fogEnd - env.fogStart, 1e-4f);
    glUniform4f(u.fogParams, 0.0f, -1.0f / span, env.fogEnd / span, env.fogDensity);
}

void GlDevice::UseVariant(Program3D& p) {
    if (current3D_ != &p) {
        glUseProgram(p.id);
        current3D_ = &p;
        lastMaterial_ = nullptr;  // material uniforms live in each program
    }
    if (p.viewStamp != viewStamp_) {
        SetViewUniforms(p);
        p.viewStamp = viewStamp_;
        glUniform3f(p.u.fogColor, blendFogColor_.r, blendFogColor_.g, blendFogColor_.b);
    }
}

void GlDevice::OnEndView() {
    if (opaque_.empty() && transparent_.empty()) return;
    const ScreenRect& vp = view_.camera.viewport();
    glViewport(static_cast<int>(vp.x), static_cast<int>(vp.y), static_cast<int>(vp.width),
               static_cast<int>(vp.height));
    const RenderSettings& env = view_.settings;
    viewFog_ = FogVariant(env);
    // A margin of a hundredth of the fog's span keeps the factor well past 1 at the limit, whatever
    // the rounding of the depth per fragment. The fog's depth is the clip w, the view depth, of a
    // perspective projection only.
    const Mat4& projection = view_.camera.projection();
    const bool perspective = projection[2][3] == 1.0f && projection[3][3] == 0.0f;
    const float span = std::max(env.fogEnd - env.fogStart, 1e-4f);
    unfoggedBefore_ =
        viewFog_ == 1 && perspective && env.fogEnd > env.fogStart ? env.fogStart - 0.01f * span : -INFINITY;
    ++viewStamp_;
    blendFogColor_ = env.fogColor;
    current3D_ = nullptr;

    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    boundVao_ = 0;
    boundTexture_ = 0;
    lastMaterial_ = nullptr;
    cullState_ = -1;
    frontFaceState_ = -1;

    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    blendState_ = BlendMode::Opaque;
    DrawList(opaque_, false);

    if (!transparent_.empty()) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        DrawList(transparent_, true);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
    opaque_.clear();
    transparent_.clear();
}

void GlDevice::DrawList(std::vector<DrawItem>& items, bool blended) {
    order_.resize(items.size());
    for (uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    for (DrawItem& item : items) {
        const int fog = item.farthest < unfoggedBefore_ ? 0 : viewFog_;
        item.variant = {item.material->mainTexture() != nullptr, item.mesh->faceted(), fog};
    }
    if (blended) {
        // Ties keep submission order (the index decides), without the buffer a stable sort takes.
        std::sort(order_.begin(), order_.end(), [&items](uint32_t a, uint32_t b) {
            const DrawItem& x = items[a];
            const DrawItem& y = items[b];
            if (x.material->sortOrder != y.material->sortOrder)
                return x.material->sortOrder < y.material->sortOrder;
            if (x.depth != y.depth) return x.depth > y.depth;
            return a < b;
        });
    } else {
        // Grouped by shader variant (at each switch the driver compares and copies the program's
        // constants and binds its shaders again), each group front to back so the software
        // rasteriser can skip hidden fragments early, the groups in the order of their nearest draws.
        float groupNearest[kVariants];
        std::fill(std::begin(groupNearest), std::end(groupNearest), INFINITY);
        for (const DrawItem& item : items) {
            float& nearest = groupNearest[VariantIndex(item.variant)];
            nearest = std::min(nearest, item.depth);
        }
        std::sort(order_.begin(), order_.end(), [&items, &groupNearest](uint32_t a, uint32_t b) {
            const DrawItem& x = items[a];
            const DrawItem& y = items[b];
            const int vx = VariantIndex(x.variant), vy = VariantIndex(y.variant);
            if (vx != vy) {
                const float gx = groupNearest[vx], gy = groupNearest[vy];
                return gx != gy ? gx < gy : vx < vy;
            }
            return x.depth != y.depth ? x.depth < y.depth : a < b;
        });
    }
    const Color& fogColor = view_.settings.fogColor;
    for (uint32_t index : order_) {
        const DrawItem& item = items[index];
        const Material& m = *item.material;
        if (blended && m.blend != blendState_) {
            blendState_ = m.blend;
            if (m.blend == BlendMode::Additive) {
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                // Fog takes added light away rather than adding grey.
                blendFogColor_ = Color(0, 0, 0, 1);
            } else {
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                blendFogColor_ = fogColor;
            }
            if (current3D_)
                glUniform3f(current3D_->u.fogColor, blendFogColor_.r, blendFogColor_.g, blendFogColor_.b);
            // The other variants take the colour when next bound.
            for (Program3D& p : variants_)
                if (&p != current3D_) p.viewStamp = 0;
        }
        Program3D* program = Variant(item.variant);
        if (!program) program = Variant({true, false, viewFog_});
        if (!program) continue;
        UseVariant(*program);
        GLuint vao = MeshVao(*item.mesh);
        if (vao != boundVao_) {
            glBindVertexArray(vao);
            boundVao_ = vao;
        }
        if (m.mainTexture()) {
            GLuint texId = TextureId(*m.mainTexture());
            if (texId != boundTexture_) {
                glBindTexture(GL_TEXTURE_2D, texId);
                boundTexture_ = texId;
            }
        }
        int cull = m.doubleSided ? 0 : 1;
        if (cull != cullState_) {
            if (cull)
                glEnable(GL_CULL_FACE);
            else
                glDisable(GL_CULL_FACE);
            cullState_ = cull;
        }
        glm::mat3 linear(item.model);
        float det = glm::determinant(linear);
        // A mirroring transform turns the winding around.
        int front = det < 0 ? 1 : 0;
        if (front != frontFaceState_) {
            glFrontFace(front ? GL_CW : GL_CCW);
            frontFaceState_ = front;
        }
        glm::mat3 normalMatrix = std::fabs(det) > 1e-12f ? glm::transpose(glm::inverse(linear)) : linear;
        const Uniforms3D& u = program->u;
        glUniformMatrix4fv(u.model, 1, GL_FALSE, glm::value_ptr(item.model));
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        if (&m != lastMaterial_) {
            Vec4 st = m.mainTextureTransform();
            glUniform4f(u.uvTransform, st.x, st.y, st.z, st.w);
            glUniform4f(u.color, m.color.r, m.color.g, m.color.b, m.color.a);
            glUniform2f(u.lighting, m.lit ? 1.0f : 0.0f, m.doubleSided ? 1.0f : 0.0f);
            lastMaterial_ = &m;
        }

        const MeshData& d = item.mesh->data();
        int first = item.subMesh >= 0 ? std::min(item.subMesh, item.mesh->subMeshCount() - 1) : 0;
        int last = item.subMesh >= 0 ? first : item.mesh->subMeshCount() - 1;
        for (int s = first; s <= last && s >= 0; ++s) {
            const SubMesh& sm = d.subMeshes[s];
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(sm.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(sm.indexStart) * sizeof(uint32_t)));
            current_.triangles += static_cast<int>(sm.indexCount / 3);
        }
    }
}

Canvas2D& GlDevice::BeginCanvas() {
    ClearBase();
    canvas_.Reset();
    atlasResetThisFrame_ = false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, targetW_, targetH_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    premultiplied2D_ = false;
    glUseProgram(programFlat2D_);
    glUniform2f(uScreenSizeFlat_, static_cast<float>(targetW_), static_cast<float>(targetH_));
    glUseProgram(program2D_);
    glUniform2f(uScreenSize_, static_cast<float>(targetW_), static_cast<float>(targetH_));
    flat2D_ = false;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao2D_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo2D_);
    boundTexture_ = 0;
    return canvas_;
}

void GlDevice::UploadQuads(const Vertex2D* vertices, int quadCount) {
    // A fresh store of just this size: the driver need not wait on the previous frame's.
    glBufferData(GL_ARRAY_BUFFER, sizeof(Vertex2D) * quadCount * 4, vertices, GL_STREAM_DRAW);
}

void GlDevice::DrawQuads(int firstQuad, int quadCount, const Texture* texture, bool flat) {
    if (flat != flat2D_) {
        glUseProgram(flat ? programFlat2D_ : program2D_);
        flat2D_ = flat;
    }
    GLuint texId = flat ? boundTexture_ : texture ? TextureId(*texture) : atlasTexture_;
    if (texId != boundTexture_) {
        glBindTexture(GL_TEXTURE_2D, texId);
        boundTexture_ = texId;
    }
    glDrawElements(GL_TRIANGLES, quadCount * 6, GL_UNSIGNED_SHORT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(firstQuad) * 6 * sizeof(uint16_t)));
    ++current_.batches2D;
}

void GlDevice::SetPremultiplied(bool premultiplied) {
    if (premultiplied == premultiplied2D_) return;
    premultiplied2D_ = premultiplied;
    glBlendFuncSeparate(premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                        GL_ONE_MINUS_SRC_ALPHA);
}

void GlDevice::SetScissor(const ScreenRect* rect) {
    if (!rect) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    int x0 = static_cast<int>(std::floor(rect->x)), y0 = static_cast<int>(std::floor(rect->y));
    int x1 = static_cast<int>(std::ceil(rect->x + rect->width)),
        y1 = static_cast<int>(std::ceil(rect->y + rect->height));
    glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

void GlDevice::EndCanvas() {
    canvas_.Flush();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlDevice::Present() {
    if (mode_ == RenderMode::Window) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, targetW_, targetH_, 0, 0, targetW_, targetH_, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        surface_->Present();
    } else {
        // Keep at most one frame in flight: the next frame is built while this one rasterises.
        glFlush();
        if (pendingFence_) {
            glClientWaitSync(pendingFence_, GL_SYNC_FLUSH_COMMANDS_BIT, 2'000'000'000ull);
            glDeleteSync(pendingFence_);
        }
        pendingFence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    if (surface_->cheapErrorChecks()) CheckErrors("a frame");
}

bool GlDevice::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (frameCount_ == 0) return false;
    MakeCurrent();
    width = targetW_;
    height = targetH_;
    rgba.resize(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows start at the bottom; images start at the top.
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(stride);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &rgba[y * stride];
        uint8_t* b = &rgba[(height - 1 - y) * stride];
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    CheckErrors("a read-back");
    return true;
}

void GlDevice::ApplySize(int width, int height) {
    MakeCurrent();
    if (mode_ == RenderMode::Window) {
        surface_->SetWindowSize(width, height);
        int w = 0, h = 0;
        surface_->DrawableSize(w, h);
        ResizeTarget(w, h);
    } else {
        ResizeTarget(width, height);
    }
}

void GlDevice::ApplyFullscreen(bool fullscreen) {
    std::string error;
    if (!surface_->SetFullscreen(fullscreen, error)) {
        Log::Warning("RenderDevice: cannot switch fullscreen: " + error);
        fullscreen_ = !fullscreen;
    }
}

Vec2 GlDevice::WindowToScreenScale() const {
    if (mode_ != RenderMode::Window) return {1, 1};
    int pw = 0, ph = 0;
    surface_->WindowSize(pw, ph);
    if (pw <= 0 || ph <= 0) return {1, 1};
    return {static_cast<float>(width_) / pw, static_cast<float>(height_) / ph};
}

}  // namespace

void ReleaseGpuSlot(const GpuSlot& slot) {
    const auto& live = LiveSerials();
    if (std::find(live.begin(), live.end(), slot.owner) != live.end()) PendingReleases().push_back(slot);
}

std::unique_ptr<RenderDevice> CreateGlDevice(const RenderDeviceDef& def) {
    auto renderer = std::make_unique<GlDevice>(def);
    if (!renderer->Init(def)) return nullptr;
    return renderer;
}

}  // namespace kezo::platform
