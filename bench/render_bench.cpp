// Offscreen frame time at 1280x720 on Mesa's software rasteriser (llvmpipe, LP_NUM_THREADS=2
// unless set otherwise), three figures in one run. The shipped frame and its floor may be measured
// in turns to even out a busy machine: --benchmark_enable_random_interleaving=true. A busy machine
// moves fps far more than it moves instructions: --frames=N under callgrind counts those (below).
//   BM_ShippedStreetFight720p  what ships: level 1 (the street) as the program starts it, the
//                              fighter played by the bot against the first wave, with the HUD
//                              and the touch controls; frame 360 drawn again and again (the
//                              render system's whole frame; logic, a few percent, left out).
//   BM_FloorFrame720p          its floor: a bare GL program making as many 3D draws as that
//                              frame did over a screen covered once, and its 2D quads in one
//                              batch, with the cheapest shading there is. Target: the shipped
//                              frame at 0.7x the floor's rate or better.
//   BM_OffscreenFrame720p      a unit figure: 10 articulated fighters of 15 parts with blob
//                              shadows, 60 boxes and a floor, lit and fogged (target 120 fps).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <SDL.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <sys/resource.h>

// Under callgrind (--instr-atstart=no) only the frames measured are counted, not the level's start:
// the client requests do nothing outside valgrind.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/GameLink.h"
#include "app/Options.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"
#include "platform/ui/UISystem.h"

using namespace kezo::platform;

// Counts C++ allocations, to show that a frame makes none of its own (the GL driver's C
// allocations are not counted).
static std::atomic<long> gAllocations{0};
// GCC pairs the replaced operators with malloc/free itself and warns about its own pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kFighters = 10;
constexpr int kPartsPerFighter = 15;
constexpr int kBoxes = 60;

std::shared_ptr<Material> Lit(const char* name, Color c) {
    return std::make_shared<Material>(name, c);
}

// A 15-part stick fighter: parts on 15 bones (hips, spine, chest, neck, head, two arms of three,
// two legs of two).
std::shared_ptr<ArticulatedMesh> FighterModel() {
    auto model = std::make_shared<ArticulatedMesh>();
    model->name = "BenchFighter";
    struct P {
        const char* bone;
        PrimitiveType mesh;
        Vec3 scale;
    };
    const P parts[kPartsPerFighter] = {
        {"Hips", PrimitiveType::Box, {0.5f, 0.25f, 0.3f}},
        {"Spine", PrimitiveType::Box, {0.45f, 0.3f, 0.28f}},
        {"Chest", PrimitiveType::Box, {0.55f, 0.35f, 0.3f}},
        {"Neck", PrimitiveType::Cylinder, {0.12f, 0.06f, 0.12f}},
        {"Head", PrimitiveType::Sphere, {0.32f, 0.36f, 0.32f}},
        {"ArmL", PrimitiveType::Capsule, {0.14f, 0.16f, 0.14f}},
        {"ForeL", PrimitiveType::Capsule, {0.12f, 0.15f, 0.12f}},
        {"HandL", PrimitiveType::Sphere, {0.12f, 0.12f, 0.12f}},
        {"ArmR", PrimitiveType::Capsule, {0.14f, 0.16f, 0.14f}},
        {"ForeR", PrimitiveType::Capsule, {0.12f, 0.15f, 0.12f}},
        {"HandR", PrimitiveType::Sphere, {0.12f, 0.12f, 0.12f}},
        {"ThighL", PrimitiveType::Capsule, {0.18f, 0.22f, 0.18f}},
        {"ShinL", PrimitiveType::Capsule, {0.15f, 0.22f, 0.15f}},
        {"ThighR", PrimitiveType::Capsule, {0.18f, 0.22f, 0.18f}},
        {"ShinR", PrimitiveType::Capsule, {0.15f, 0.22f, 0.15f}},
    };
    for (int i = 0; i < kPartsPerFighter; ++i) {
        ModelPart part;
        part.name = parts[i].bone;
        part.bone = parts[i].bone;
        part.mesh = Mesh::Primitive(parts[i].mesh);
        part.scale = parts[i].scale;
        part.material = i == 4 ? 1 : 0;
        model->parts.push_back(part);
    }
    model->Finish();
    return model;
}

Transform* AddBone(const char* name, Transform* parent, Vec3 at) {
    GameObject* g = GameObject::Create(name);
    g->transform()->SetParent(parent, false);
    g->transform()->SetLocalPosition(at);
    return g->transform();
}

struct BenchScene {
    std::unique_ptr<Engine> engine;
    RenderSystem* render = nullptr;
    std::vector<Transform*> swingingBones;

    bool Build() {
        EngineConfig config;
        config.openStore = false;
        engine = std::make_unique<Engine>(config);
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        def.width = 1280;
        def.height = 720;
        render = RenderSystem::Install(*engine, def);
        if (render->device().mode() != RenderMode::Offscreen) return false;

        RenderSettings& env = ActiveRenderSettings();
        env.fog = true;
        env.fogColor = Color(0.62f, 0.72f, 0.84f, 1);
        env.skyColor = env.fogColor;
        env.fogStart = 12;
        env.fogEnd = 60;

        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 3.5f, 11});
        cam->transform()->SetEulerAngles({12, 180, 0});
        cam->AddComponent<Camera>();
        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->SetEulerAngles({50, 150, 0});
        sun->AddComponent<Light>();

        auto floorMat = Lit("Floor", Color(0.56f, 0.66f, 0.51f, 1));
        floorMat->SetMainTexture(Texture::Checker());
        floorMat->SetTextureScale("_MainTex", {16, 16});
        GameObject* floor = GameObject::Create("Floor");
        floor->transform()->SetLocalScale({6, 1, 3});
        auto* floorRenderer = floor->AddComponent<MeshRenderer>();
        floorRenderer->mesh = Mesh::Primitive(PrimitiveType::Plane);
        floorRenderer->SetSharedMaterial(floorMat);

        const std::shared_ptr<Material> boxMats[3] = {Lit("Crate", Color(0.72f, 0.5f, 0.3f, 1)),
                                                      Lit("Stone", Color(0.6f, 0.6f, 0.62f, 1)),
                                                      Lit("Barrel", Color(0.5f, 0.3f, 0.25f, 1))};
        for (int i = 0; i < kBoxes; ++i) {
            GameObject* box = GameObject::Create("Box");
            float x = -24.0f + (i % 20) * 2.5f;
            float z = -6.0f + (i / 20) * 4.0f;
            box->transform()->SetPosition({x, 0.5f, z});
            box->transform()->SetEulerAngles({0, i * 17.0f, 0});
            auto* r = box->AddComponent<MeshRenderer>();
            r->mesh = Mesh::Primitive(PrimitiveType::Box);
            r->SetSharedMaterial(boxMats[i % 3]);
        }

        auto model = FighterModel();
        auto blob = std::make_shared<Material>("Blob", Color(0, 0, 0, 0.6f));
        blob->SetMainTexture(Texture::BlobShadow());
        blob->blend = BlendMode::Transparent;
        blob->lit = false;
        for (int f = 0; f < kFighters; ++f) {
            GameObject* root = GameObject::Create("Fighter");
            root->transform()->SetPosition({-9.0f + f * 2.0f, 0, (f % 2) * 1.5f});
            root->transform()->SetEulerAngles({0, f % 2 ? 90.0f : -90.0f, 0});
            Transform* hips = AddBone("Hips", root->transform(), {0, 1.0f, 0});
            Transform* spine = AddBone("Spine", hips, {0, 0.3f, 0});
            Transform* chest = AddBone("Chest", spine, {0, 0.3f, 0});
            Transform* neck = AddBone("Neck", chest, {0, 0.25f, 0});
            AddBone("Head", neck, {0, 0.2f, 0});
            Transform* armL = AddBone("ArmL", chest, {-0.35f, 0.05f, 0});
            Transform* foreL = AddBone("ForeL", armL, {0, -0.3f, 0});
            AddBone("HandL", foreL, {0, -0.25f, 0});
            Transform* armR = AddBone("ArmR", chest, {0.35f, 0.05f, 0});
            Transform* foreR = AddBone("ForeR", armR, {0, -0.3f, 0});
            AddBone("HandR", foreR, {0, -0.25f, 0});
            Transform* thighL = AddBone("ThighL", hips, {-0.15f, -0.25f, 0});
            AddBone("ShinL", thighL, {0, -0.4f, 0});
            Transform* thighR = AddBone("ThighR", hips, {0.15f, -0.25f, 0});
            AddBone("ShinR", thighR, {0, -0.4f, 0});
            swingingBones.insert(swingingBones.end(), {armL, armR, thighL, thighR});

            GameObject* body = GameObject::Create("Body");
            body->transform()->SetParent(root->transform(), false);
            auto* smr = body->AddComponent<SkinnedMeshRenderer>();
            smr->sharedMesh = model;
            smr->materials = {Lit("Suit", Color(0.2f + 0.07f * f, 0.3f, 0.8f - 0.05f * f, 1)),
                              Lit("Skin", Color(0.9f, 0.75f, 0.6f, 1))};

            GameObject* shadow = GameObject::Create("BlobShadow");
            shadow->transform()->SetParent(root->transform(), false);
            shadow->transform()->SetLocalPosition({0, 0.02f, 0});
            shadow->transform()->SetLocalEulerAngles({90, 0, 0});
            shadow->transform()->SetLocalScale({1.2f, 1.2f, 1});
            auto* sr = shadow->AddComponent<MeshRenderer>();
            sr->mesh = Mesh::Primitive(PrimitiveType::Quad);
            sr->SetSharedMaterial(blob);
        }
        return true;
    }

    // Poses the limbs as a walk cycle would, so bone matrices change every frame.
    void Animate(int frame) {
        float t = frame / 60.0f;
        for (size_t i = 0; i < swingingBones.size(); ++i) {
            float swing = std::sin(t * 6.0f + static_cast<float>(i)) * 35.0f;
            swingingBones[i]->SetLocalEulerAngles({swing, 0, 0});
        }
    }
};

void BM_OffscreenFrame720p(benchmark::State& state) {
    Log::SetEcho(false);
    BenchScene scene;
    if (!scene.Build()) {
        state.SkipWithError("no offscreen OpenGL 3.3 context on this machine");
        return;
    }
    int frame = 0;
    // Warm-up: uploads and the first frames' shader compiles are not frame time.
    for (; frame < 10; ++frame) {
        scene.Animate(frame);
        scene.render->Render();
    }
    long allocationsBefore = gAllocations.load();
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) {
        scene.Animate(frame++);
        scene.render->Render();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counters["allocs/frame"] = static_cast<double>(gAllocations.load() - allocationsBefore) /
                                     static_cast<double>(state.iterations());
    const RenderStats& s = scene.render->device().stats();
    state.counters["draws"] = s.drawsSubmitted - s.drawsCulled;
    state.counters["triangles"] = s.triangles;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// CPU seconds of the whole process (every rasteriser thread), which a busy machine disturbs far
// less than the wall clock: quoted beside fps as ms of CPU a frame.
double ProcessCpuSeconds() {
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// What the shipped frame drew, for the floor to draw as much.
struct ShippedWork {
    int draws = 0;
    int triangles = 0;
    int quads2D = 0;
};
ShippedWork gShipped;

// Level 1 as the program starts it, played for 360 frames: the fighter has walked in and the first
// wave is on. Made once for every repetition; its context stays beside the floor's, so that the
// two may be measured in turns (--benchmark_enable_random_interleaving).
struct ShippedFight {
    std::string dataDir;
    std::unique_ptr<Engine> engine;
    RenderSystem* render = nullptr;
    std::string error;

    ShippedFight() {
        namespace app = kezo::app;
        app::RegisterGame();
        char dir[] = "/tmp/kezo-render-bench-XXXXXX";
        if (!mkdtemp(dir)) {
            error = "no scratch folder";
            return;
        }
        dataDir = dir;
        app::Options options;
        options.offscreen = true;
        options.level = 1;
        options.bot = true;
        options.dataDir = dataDir;
        options.assetsDir = KEZO_ASSETS;
        EngineConfig config;
        config.assetsDir = options.assetsDir;
        config.dataDir = options.dataDir;
        config.headless = true;
        engine = std::make_unique<Engine>(config);
        // The program's systems, in its order.
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        std::unique_ptr<RenderDevice> device = RenderDevice::Create(def);
        if (!device) {
            error = "no offscreen OpenGL 3.3 context on this machine";
            return;
        }
        InputSystem::Install(*engine, InputSystemDef{false, true});
        PhysicsSystem::Install(*engine);
        AnimationSystem::Install(*engine);
        AudioSystem::Install(*engine, AudioDeviceOptions{"null", "", 44100});
        engine->AddSystem(std::make_unique<UISystem>(device.get()))->SetPollInput(true);
        render = engine->AddSystem(std::make_unique<RenderSystem>(std::move(device)));
        InputSystem::Active()->SetScreen(&render->device());
        for (const app::GameStartup& startup : app::GameStartups())
            startup(*engine, options);
        if (app::FirstScene().empty() || !engine->scenes().LoadNow(app::FirstScene())) {
            error = "level 1 does not start";
            return;
        }
        engine->RunFrames(360);
        // What the floor draws as much of: the counts of the frame measured.
        render->Render();
        const RenderStats& s = render->device().stats();
        gShipped = {s.drawsSubmitted - s.drawsCulled, s.triangles, s.quads2D};
    }
    ~ShippedFight() {
        engine.reset();
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir);
    }
};
std::unique_ptr<ShippedFight> gFight;

void BM_ShippedStreetFight720p(benchmark::State& state) {
    Log::SetEcho(false);
    if (!gFight) gFight = std::make_unique<ShippedFight>();
    if (!gFight->error.empty()) {
        state.SkipWithError(gFight->error.c_str());
        return;
    }
    RenderSystem* render = gFight->render;
    // The world stands still from here: every iteration draws frame 360 again (cameras, culling,
    // submission, the UI overlay, the finish), so one change to the renderer can be judged against
    // another on the same picture. Logic, a few percent of a frame, is left out.
    // A read-back waits for the frames in flight, so that the CPU time and a count under callgrind
    // hold the measured frames whole.
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    render->device().ReadPixels(pixels, width, height);
    const double cpuBefore = ProcessCpuSeconds();
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state)
        render->Render();
    render->device().ReadPixels(pixels, width, height);
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counters["cpu_ms_per_frame"] =
        (ProcessCpuSeconds() - cpuBefore) * 1e3 / static_cast<double>(state.iterations());
    const RenderStats& s = render->device().stats();
    gShipped = {s.drawsSubmitted - s.drawsCulled, s.triangles, s.quads2D};
    state.counters["draws"] = gShipped.draws;
    state.counters["triangles"] = s.triangles;
    state.counters["quads2D"] = s.quads2D;
    state.counters["batches2D"] = s.batches2D;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- The floor: bare GL, nothing but the draws ------------------------------------------------

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

struct Floor {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program3D = 0, program2D = 0, fbo = 0, color = 0, depth = 0;
    GLuint cubeVao = 0, cubeVbo = 0, quadVao = 0, quadVbo = 0;
    GLint uMvp = -1, uModel = -1;
    GLsync fence = nullptr;
    int quadVertices = 0;

    bool Start() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("floor", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) return false;
        SDL_GL_MakeCurrent(window, context);
        const char* vs3 = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uModel;
out vec3 vColor;
void main() {
    vColor = vec3(0.3) + vec3(0.7) * max(dot(normalize(uModel * aNormal), vec3(0.3, 0.8, 0.5)), 0.0);
    gl_Position = uMvp * vec4(aPosition, 1.0);
})";
        const char* fs3 = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); })";
        const char* vs2 = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
void main() { gl_Position = vec4(aPosition, 0.0, 1.0); })";
        const char* fs2 = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 1.0, 1.0, 0.5); })";
        auto link = [](const char* v, const char* f) {
            GLuint p = glCreateProgram();
            glAttachShader(p, Compile(GL_VERTEX_SHADER, v));
            glAttachShader(p, Compile(GL_FRAGMENT_SHADER, f));
            glLinkProgram(p);
            return p;
        };
        program3D = link(vs3, fs3);
        program2D = link(vs2, fs2);
        uMvp = glGetUniformLocation(program3D, "uMvp");
        uModel = glGetUniformLocation(program3D, "uModel");

        // A unit cube, 12 triangles with face normals.
        std::vector<float> cube;
        const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& f : n) {
            glm::vec3 normal(f[0], f[1], f[2]);
            glm::vec3 u = std::abs(normal.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
            glm::vec3 v = glm::cross(normal, u);
            glm::vec3 c = normal * 0.5f;
            const glm::vec3 corners[4] = {c - u * 0.5f - v * 0.5f, c + u * 0.5f - v * 0.5f,
                                          c + u * 0.5f + v * 0.5f, c - u * 0.5f + v * 0.5f};
            for (int idx : {0, 1, 2, 0, 2, 3})
                cube.insert(cube.end(),
                            {corners[idx].x, corners[idx].y, corners[idx].z, normal.x, normal.y, normal.z});
        }
        glGenVertexArrays(1, &cubeVao);
        glGenBuffers(1, &cubeVbo);
        glBindVertexArray(cubeVao);
        glBindBuffer(GL_ARRAY_BUFFER, cubeVbo);
        glBufferData(GL_ARRAY_BUFFER, cube.size() * sizeof(float), cube.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));

        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1280, 720);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 1280, 720);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // The 2D layer: `quads` small quads across the screen, drawn as one batch.
    void MakeQuads(int quads) {
        std::vector<float> v;
        for (int q = 0; q < quads; ++q) {
            float x = -0.95f + 0.1f * static_cast<float>(q % 19),
                  y = 0.9f - 0.12f * static_cast<float>(q / 19 % 15);
            const float c[6][2] = {{x, y}, {x + 0.08f, y},        {x + 0.08f, y - 0.1f},
                                   {x, y}, {x + 0.08f, y - 0.1f}, {x, y - 0.1f}};
            for (const auto& p : c)
                v.insert(v.end(), {p[0], p[1]});
        }
        quadVertices = quads * 6;
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    }

    // One frame: the screen covered once by a wall of boxes behind, the rest of the draws as
    // boxes in front of it, then the 2D quads blended on top.
    void Frame(int draws, const glm::mat4& viewProj) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, 1280, 720);
        glClearColor(0.5f, 0.6f, 0.8f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glUseProgram(program3D);
        glBindVertexArray(cubeVao);
        for (int i = 0; i < draws; ++i) {
            glm::mat4 model;
            if (i == 0) {
                model = glm::scale(glm::translate(glm::mat4(1), glm::vec3(0, 4, -8)), glm::vec3(40, 20, 1));
            } else {
                const float x = -8.0f + 16.0f * static_cast<float>(i % 24) / 23.0f;
                const float y = 0.5f + 0.8f * static_cast<float>(i / 24 % 8);
                model = glm::scale(glm::translate(glm::mat4(1), glm::vec3(x, y, -2.0f - (i % 5))),
                                   glm::vec3(0.4f));
            }
            glm::mat4 mvp = viewProj * model;
            glm::mat3 normal(model);
            glUniformMatrix4fv(uMvp, 1, GL_FALSE, glm::value_ptr(mvp));
            glUniformMatrix3fv(uModel, 1, GL_FALSE, glm::value_ptr(normal));
            glDrawArrays(GL_TRIANGLES, 0, 36);
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program2D);
        glBindVertexArray(quadVao);
        glDrawArrays(GL_TRIANGLES, 0, quadVertices);
        glDisable(GL_BLEND);
        // One frame in flight, as the engine's device keeps.
        glFlush();
        if (fence) {
            glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 2'000'000'000ull);
            glDeleteSync(fence);
        }
        fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }

    ~Floor() {
        if (context) {
            if (fence) glDeleteSync(fence);
            SDL_GL_DeleteContext(context);
        }
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

void BM_FloorFrame720p(benchmark::State& state) {
    if (!gFight) gFight = std::make_unique<ShippedFight>();
    if (!gFight->error.empty()) {
        state.SkipWithError(gFight->error.c_str());
        return;
    }
    Floor floor;
    if (!floor.Start()) {
        state.SkipWithError("no offscreen OpenGL 3.3 context on this machine");
        return;
    }
    floor.MakeQuads(gShipped.quads2D);
    const glm::mat4 viewProj = glm::perspective(glm::radians(40.0f), 1280.0f / 720.0f, 0.3f, 100.0f) *
                               glm::lookAt(glm::vec3(0, 3, 12), glm::vec3(0, 2, 0), glm::vec3(0, 1, 0));
    for (int i = 0; i < 10; ++i)
        floor.Frame(gShipped.draws, viewProj);
    glFinish();
    const double cpuBefore = ProcessCpuSeconds();
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state)
        floor.Frame(gShipped.draws, viewProj);
    glFinish();
    CALLGRIND_STOP_INSTRUMENTATION;
    state.counters["cpu_ms_per_frame"] =
        (ProcessCpuSeconds() - cpuBefore) * 1e3 / static_cast<double>(state.iterations());
    state.counters["draws"] = gShipped.draws;
    state.counters["quads2D"] = gShipped.quads2D;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// --frames=N runs each benchmark for exactly N frames, once: for instructions a frame, e.g.
//   valgrind --tool=callgrind --instr-atstart=no render_bench --frames=20 --benchmark_filter=Floor
void Register(int frames) {
    struct Entry {
        const char* name;
        void (*run)(benchmark::State&);
        double minTime;
        int repetitions;
    };
    const Entry entries[] = {{"BM_OffscreenFrame720p", BM_OffscreenFrame720p, 2.0, 5},
                             {"BM_ShippedStreetFight720p", BM_ShippedStreetFight720p, 3.0, 3},
                             {"BM_FloorFrame720p", BM_FloorFrame720p, 3.0, 3}};
    for (const Entry& e : entries) {
        benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(e.name, e.run);
        b->Unit(benchmark::kMillisecond)->UseRealTime();
        if (frames > 0)
            b->Iterations(frames)->Repetitions(1);
        else
            b->MinTime(e.minTime)->Repetitions(e.repetitions);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The target is stated for two rasteriser threads; an explicit setting wins.
    setenv("LP_NUM_THREADS", "2", 0);
    int frames = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0)
            frames = std::atoi(argv[i] + 9);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    Register(frames);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    gFight.reset();  // before the statics its objects use go
    benchmark::Shutdown();
    return 0;
}
