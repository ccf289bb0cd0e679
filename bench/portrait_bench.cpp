// Roster portraits drawn from a fighter's model on the CPU (what the menu does for each roster
// button when it opens, and the HUD once a level): a shipped fighter at the HUD's 160 px and the
// roster's 128 px, open and locked, beside a floor: the same triangles only depth-tested into a
// buffer of the same size, with no shading, outline, disc or averaging.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Transform.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "ui/FighterPortrait.h"

using namespace kezo::platform;

namespace {

// Times how long one fighter template takes to become a portrait, and how long a bare depth pass
// over the same model takes. The first benchmark to call World() builds a headless engine without
// a store, then loads the template; both benchmarks reuse that one instance, so loading stays out
// of the timed loops. The depth pass flattens the model into a triangle list once, then projects
// and rasterises that list in each iteration.
struct Shipped {
    std::unique_ptr<Engine> engine;
    GameObject* fighter = nullptr;
    Shipped() {
        Log::SetEcho(false);
        EngineConfig config;
        config.openStore = false;
        config.headless = true;
        config.assetsDir = std::string(KEZO_SOURCE_DIR) + "/assets";
        engine = std::make_unique<Engine>(config);
        fighter = Resources::LoadTemplate("Player/Fighter1");
    }
};

Shipped& World() {
    static Shipped shipped;
    return shipped;
}

void BM_FighterPortrait(benchmark::State& state) {
    GameObject* fighter = World().fighter;
    KEZO::PortraitLook look;
    look.size = static_cast<int>(state.range(0));
    look.silhouette = state.range(1) != 0;
    for (auto _ : state) {
        std::shared_ptr<Texture> t = KEZO::DrawFighterPortrait(fighter, look);
        benchmark::DoNotOptimize(t);
    }
}
// Each pair is the size in pixels and the silhouette flag, so {128, 1} is the roster's locked
// portrait.
BENCHMARK(BM_FighterPortrait)->Args({128, 0})->Args({128, 1})->Args({160, 0})->Unit(benchmark::kMillisecond);

// The floor: every part's triangles, transformed and depth-tested at twice the size.
void BM_FloorDepthOnly(benchmark::State& state) {
    GameObject* fighter = World().fighter;
    const auto* renderer = fighter->GetComponentInChildren<SkinnedMeshRenderer>(true);
    const int n = static_cast<int>(state.range(0)) * 2;
    std::vector<Vec3> tris;
    const ArticulatedMesh& model = *renderer->sharedMesh;
    const Transform* root = renderer->rootBone.get();
    for (size_t i = 0; i < model.parts.size(); ++i) {
        const ModelPart& part = model.parts[i];
        // A part with no bone name, or with one not found under the root bone, follows the
        // renderer's own transform.
        const Transform* bone = part.bone.empty() ? renderer->transform() : root->FindDeep(part.bone);
        if (!bone) bone = renderer->transform();
        // Read right to left: part to bone, bone to world, world to the root bone's space, so
        // where the fighter stands in the world cancels out.
        const Mat4 m = root->worldToLocalMatrix() * bone->localToWorldMatrix() * model.partMatrices[i];
        // Indices are expanded here, so every three successive entries of tris form one triangle.
        for (uint32_t index : part.mesh->data().indices)
            tris.push_back(Vec3(m * Vec4(part.mesh->data().vertices[index].position, 1)));
    }
    std::vector<float> depth(static_cast<size_t>(n) * n);
    for (auto _ : state) {
        // The clear is part of the timed work; larger z wins below, so the buffer starts far below
        // any model depth.
        std::fill(depth.begin(), depth.end(), -1e30f);
        for (size_t k = 0; k + 2 < tris.size(); k += 3) {
            Vec2 p[3];
            // Frames a 0.6-unit square, x from -0.3 to 0.3 and y from 1.9 down to 1.3: with n =
            // 320, the point (0, 1.6) lands on (160, 160).
            for (int c = 0; c < 3; ++c)
                p[c] = Vec2((tris[k + c].x + 0.3f) / 0.6f * n, (1.9f - tris[k + c].y) / 0.6f * n);
            // Twice the signed area; dividing by it makes the weights positive inside for either
            // winding, so back faces are drawn too.
            const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
            if (std::abs(area) < 1e-8f) continue;
            // Clamping leaves an empty range for a triangle wholly off the buffer.
            const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
            const int x1 = std::min(n - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
            const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
            const int y1 = std::min(n - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const float qx = x + 0.5f, qy = y + 0.5f;
                    const float w0 = ((p[1].x - qx) * (p[2].y - qy) - (p[1].y - qy) * (p[2].x - qx)) / area;
                    const float w1 = ((p[2].x - qx) * (p[0].y - qy) - (p[2].y - qy) * (p[0].x - qx)) / area;
                    const float w2 = 1 - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    const float z = w0 * tris[k].z + w1 * tris[k + 1].z + w2 * tris[k + 2].z;
                    float& d = depth[static_cast<size_t>(y) * n + x];
                    if (z > d) d = z;
                }
        }
        benchmark::DoNotOptimize(depth.data());
    }
}
BENCHMARK(BM_FloorDepthOnly)->Arg(128)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
