// Offscreen frame time at 1280x720 on Mesa's software rasteriser (llvmpipe, LP_NUM_THREADS=2
// unless set otherwise): a level-like scene of 10 articulated fighters of 15 parts, each with a
// blob shadow, 60 static boxes and a floor, lit, fogged, drawn through the render components.
// Target: 120 frames per second or more (a median frame under 8.3 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Texture.h"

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
    for (auto _ : state) {
        scene.Animate(frame++);
        scene.render->Render();
    }
    state.counters["allocs/frame"] = static_cast<double>(gAllocations.load() - allocationsBefore) /
                                     static_cast<double>(state.iterations());
    const RenderStats& s = scene.render->device().stats();
    state.counters["draws"] = s.drawsSubmitted - s.drawsCulled;
    state.counters["triangles"] = s.triangles;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OffscreenFrame720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // The target is stated for two rasteriser threads; an explicit setting wins.
    setenv("LP_NUM_THREADS", "2", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
