/*
 * Renders a round head-and-shoulders portrait of a fighter on the CPU. CollectTriangles places the
 * model's parts on their bones and returns coloured triangles turned toward the viewer.
 * DrawFighterPortrait frames the head, rasterises the triangles against a depth buffer, lays the
 * figure over a disc with outline and ring, and averages the samples down into a texture. The
 * depth buffer also serves later as the mask of what the figure covers. A missing fighter or model
 * gives null, with the reason in `error` when the caller passes one.
 */
#include "ui/FighterPortrait.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {

kp::Vec4 Rgba(const kp::Color& c) {
    return {c.r, c.g, c.b, c.a};
}

// A triangle in portrait space: x to screen-right, y up, z toward the viewer.
struct Tri {
    kp::Vec3 p[3];
    kp::Vec3 n[3];
    kp::Vec4 color;
};

// The bone a part rides, as the skinned renderer finds it.
const kp::Transform* BoneOf(const kp::SkinnedMeshRenderer& renderer, const kp::Transform* root,
                            const std::string& bone) {
    // A part without a bone name, or with one that is not found, rides the renderer's own
    // transform, so it is still drawn.
    if (bone.empty()) return renderer.transform();
    if (root->gameObject()->name() == bone) return root;
    const kp::Transform* found = root->FindDeep(bone);
    return found ? found : renderer.transform();
}

std::vector<Tri> CollectTriangles(const kp::SkinnedMeshRenderer& renderer, float yawDegrees) {
    std::vector<Tri> out;
    const kp::ArticulatedMesh& model = *renderer.sharedMesh;
    const kp::Transform* root = renderer.rootBone.get();
    // Without a root bone the renderer's parent stands in, and without a parent the renderer
    // itself.
    if (!root) root = renderer.transform()->parent() ? renderer.transform()->parent() : renderer.transform();
    // Model space (faces +Z, right +X), turned by the yaw, then mirrored so that the model's
    // right shows on screen-left as it does for a figure facing the viewer.
    const kp::Mat4 toModel = root->worldToLocalMatrix();
    // Seen from a little above, so that the hair on top of the head shows.
    const kp::Mat4 yaw = glm::mat4_cast(kp::AngleAxis(10.0f, kp::Vec3(1, 0, 0)) *
                                        kp::AngleAxis(-yawDegrees, kp::Vec3(0, 1, 0)));
    kp::Mat4 mirror(1);
    mirror[0][0] = -1;
    // Applied from right to left: into model space, then the turn, then the mirror. Mirroring
    // before the turn would reverse the direction of the yaw.
    const kp::Mat4 view = mirror * yaw * toModel;
    // Stops at the shorter of the two lists, so each part drawn has its matrix.
    for (size_t i = 0; i < model.parts.size() && i < model.partMatrices.size(); ++i) {
        const kp::ModelPart& part = model.parts[i];
        if (!part.mesh) continue;
        const kp::Mat4 m =
            view * BoneOf(renderer, root, part.bone)->localToWorldMatrix() * model.partMatrices[i];
        // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
        // where the plain matrix would tilt them.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
        kp::Vec4 color{1, 1, 1, 1};
        // A material index out of range, or an empty slot, leaves the part white.
        if (part.material >= 0 && part.material < static_cast<int>(renderer.materials.size()) &&
            renderer.materials[static_cast<size_t>(part.material)])
            color = Rgba(renderer.materials[static_cast<size_t>(part.material)]->color);
        const kp::MeshData& data = part.mesh->data();
        for (size_t k = 0; k + 2 < data.indices.size(); k += 3) {
            Tri t;
            t.color = color;
            for (int c = 0; c < 3; ++c) {
                const kp::MeshVertex& v = data.vertices[data.indices[k + static_cast<size_t>(c)]];
                t.p[c] = kp::Vec3(m * kp::Vec4(v.position, 1));
                t.n[c] = glm::normalize(normalMatrix * v.normal);
            }
            out.push_back(t);
        }
    }
    return out;
}

kp::Vec4 Mix(const kp::Vec4& a, const kp::Vec4& b, float t) {
    return a + (b - a) * t;
}

}  // namespace

std::shared_ptr<kp::Texture> DrawFighterPortrait(const kp::GameObject* fighter, const PortraitLook& look,
                                                 std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<kp::Texture> {
        if (error) *error = why;
        return nullptr;
    };
    if (!fighter) return fail("no fighter to draw");
    const auto* renderer = fighter->GetComponentInChildren<kp::SkinnedMeshRenderer>(true);
    if (!renderer || !renderer->sharedMesh || renderer->sharedMesh->parts.empty())
        return fail("'" + fighter->name() + "' has no articulated model to draw a portrait from");
    const std::vector<Tri> tris = CollectTriangles(*renderer, look.yawDegrees);
    if (tris.empty()) return fail("the model of '" + fighter->name() + "' has no triangles");
    // The clamp bounds the work and memory below: at 1024 the sample buffers are 2048 by 2048.
    const int size = std::clamp(look.size, 8, 1024);
    const std::string name = "Portrait_" + fighter->name() + (look.silhouette ? "_Locked" : "");
    // Comes after the model checks, so a fighter without a usable model is reported even when no
    // drawing is wanted.
    if (!look.draw) {
        auto blank = std::make_shared<kp::Texture>(name, size, size);
        blank->SetWrap(kp::TextureWrap::Clamp);
        return blank;
    }

    // Frame the head and shoulders: the top of the figure down to its upper chest, centred on
    // the head.
    float top = -1e30f, bottom = 1e30f;
    for (const Tri& t : tris)
        for (const kp::Vec3& p : t.p) {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
    // The lower bound keeps `side`, a divisor in toPixel, above zero for a flat figure.
    const float height = std::max(top - bottom, 1e-3f);
    // Averages x over the vertices in the top 12% of the height, so an outstretched arm or weapon
    // lower down does not shift the centre.
    float headX = 0, headCount = 0;
    for (const Tri& t : tris)
        for (const kp::Vec3& p : t.p)
            if (p.y > top - 0.12f * height) {
                headX += p.x;
                headCount += 1;
            }
    headX = headCount > 0 ? headX / headCount : 0;
    // For a figure 2 units tall the window is a square of 0.6 that starts 0.05 above the head and
    // ends 0.55 below its top.
    const float side = 0.3f * height;
    const float windowTop = top + 0.025f * height;

    // Drawn at twice the size, then averaged down, for smooth edges.
    const int n = size * 2;
    std::vector<float> depth(static_cast<size_t>(n) * n, -1e30f);
    std::vector<kp::Vec4> figure(static_cast<size_t>(n) * n, kp::Vec4(0));
    const kp::Vec3 light = glm::normalize(kp::Vec3(-0.45f, 0.6f, 0.65f));
    auto toPixel = [&](const kp::Vec3& p) {
        // headX lands on the middle column, n / 2. The y term is turned round because rows count
        // downward while y points up.
        return kp::Vec2((p.x - headX) / side * static_cast<float>(n) + static_cast<float>(n) * 0.5f,
                        (windowTop - p.y) / side * static_cast<float>(n));
    };
    for (const Tri& t : tris) {
        const kp::Vec2 a = toPixel(t.p[0]), b = toPixel(t.p[1]), c = toPixel(t.p[2]);
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // Triangles seen edge-on cover no samples, and their tiny area would blow up the divisions
        // below.
        if (std::abs(area) < 1e-8f) continue;
        // The box is cut to the image, so parts of the figure outside the window never index the
        // buffers.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const kp::Vec2 q(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // Dividing by the signed area makes the weights positive inside a triangle of
                // either winding. This matters because the mirror in CollectTriangles reverses the
                // winding.
                const float w0 = ((b.x - q.x) * (c.y - q.y) - (b.y - q.y) * (c.x - q.x)) / area;
                const float w1 = ((c.x - q.x) * (a.y - q.y) - (c.y - q.y) * (a.x - q.x)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float z = w0 * t.p[0].z + w1 * t.p[1].z + w2 * t.p[2].z;
                const size_t at = static_cast<size_t>(y) * n + x;
                // Larger z is nearer the viewer; at equal depth the triangle drawn first stays.
                if (z <= depth[at]) continue;
                depth[at] = z;
                kp::Vec3 normal = w0 * t.n[0] + w1 * t.n[1] + w2 * t.n[2];
                const float len = glm::length(normal);
                // Blended normals that point opposite ways can cancel out; such a sample is lit as
                // if it faced the viewer.
                normal = len > 1e-6f ? normal / len : kp::Vec3(0, 0, 1);
                const float diffuse = std::max(0.0f, glm::dot(normal, light));
                // Brightens surfaces that turn away: normal.z of 1 adds nothing, 0.5 adds about
                // 0.03 and 0 adds the full 0.25.
                const float rim = std::pow(1 - std::max(0.0f, normal.z), 3.0f) * 0.25f;
                const float shade = 0.42f + 0.62f * diffuse;
                // Shade and rim together can pass 1, so the colour is capped.
                figure[at] = kp::Vec4(glm::min(kp::Vec3(t.color) * shade + rim, kp::Vec3(1)), 1);
            }
    }

    // A dark outline where the figure meets the backdrop.
    auto covered = [&](int x, int y) {
        // Depth starts at -1e30, so a value above -1e29 means a triangle was drawn there.
        // Positions outside the image count as uncovered; the edge this makes along the border
        // lies under the ring.
        return x >= 0 && y >= 0 && x < n && y < n && depth[static_cast<size_t>(y) * n + x] > -1e29f;
    };
    // A portrait of 256 has n = 512 and an outline of 5 samples, about 2.5 pixels of the final
    // image.
    const int outline = std::max(1, n / 96);
    const kp::Vec4 backdrop = Rgba(look.silhouette ? look.silhouetteBackground : look.background);
    const kp::Vec4 flat = Rgba(look.silhouetteColor);
    const kp::Vec4 ring = Rgba(look.ring);
    const float radius = static_cast<float>(n) * 0.5f;
    const float ringWidth = static_cast<float>(n) * 0.045f;
    // Starts fully transparent, and samples outside the disc are skipped, so the corners stay
    // clear.
    std::vector<kp::Vec4> big(static_cast<size_t>(n) * n, kp::Vec4(0));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - radius,
                        dy = static_cast<float>(y) + 0.5f - radius;
            const float r = std::sqrt(dx * dx + dy * dy);
            if (r > radius) continue;
            // A soft light from the top of the disc.
            kp::Vec4 c =
                Mix(backdrop * 1.15f, backdrop * 0.8f, static_cast<float>(y) / static_cast<float>(n));
            // Scaling the backdrop scaled its alpha as well, so it is set back to opaque.
            c.w = 1;
            const size_t at = static_cast<size_t>(y) * n + x;
            if (covered(x, y)) {
                bool edge = false;
                // A covered sample is an edge if any neighbour within `outline` steps is bare; the
                // search ends at the first one found.
                for (int oy = -outline; oy <= outline && !edge; ++oy)
                    for (int ox = -outline; ox <= outline && !edge; ++ox)
                        edge = !covered(x + ox, y + oy);
                c = look.silhouette ? flat : figure[at];
                if (edge)
                    c = look.silhouette ? Mix(flat, backdrop, 0.35f)
                                        : Mix(c, kp::Vec4(0.05f, 0.05f, 0.08f, 1), 0.75f);
                c.w = 1;
            }
            // Drawn last, so the ring lies over the figure where shoulders or hair reach the rim.
            if (r > radius - ringWidth) c = ring;
            big[at] = c;
        }

    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            kp::Vec4 sum(0);
            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx) {
                    const kp::Vec4& s = big[static_cast<size_t>(y * 2 + sy) * n + (x * 2 + sx)];
                    // Colours are weighted by alpha so that clear samples do not darken the rim.
                    // Two white and two clear samples sum to 2 in each channel, which gives white
                    // (2 / 2) at alpha 0.5, not grey.
                    sum += kp::Vec4(kp::Vec3(s) * s.w, s.w);
                }
            const float a = sum.w / 4;
            const size_t at = (static_cast<size_t>(y) * size + x) * 4;
            auto byte = [](float v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            rgba[at + 0] = byte(a > 0 ? sum.x / sum.w : 0);
            rgba[at + 1] = byte(a > 0 ? sum.y / sum.w : 0);
            rgba[at + 2] = byte(a > 0 ? sum.z / sum.w : 0);
            rgba[at + 3] = byte(a);
        }
    auto texture = kp::Texture::FromPixels(name, size, size, rgba.data());
    // Clamping keeps filtering at the border from blending in the opposite edge.
    if (texture) texture->SetWrap(kp::TextureWrap::Clamp);
    return texture;
}

}  // namespace KEZO
