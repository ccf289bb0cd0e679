#include "platform/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace kezo::platform {
namespace {

constexpr int kSegments = 20;  // around the Y axis
constexpr int kRings = 12;     // pole to pole; even, so a capsule splits at the equator

// Coarser builds of the round primitives, for draws where they are small on screen (a fighter's
// limbs are a few pixels across, and a full build there is triangles of a pixel or two, which the
// software rasteriser pays for one by one). Segments around Y and rings pole to pole (a capsule's
// even, so that it splits at the equator).
struct Tessellation {
    int segments;
    int rings;
};
constexpr Tessellation kFull{kSegments, kRings};
// The segment counts of the builds; each comes with the rings that stray from a rounded end's
// outline as far as those segments stray from the cross-section (rings over half a turn, segments
// over a whole one), which a capsule rounds up to an even count.
constexpr int kSegmentSteps[] = {6, 8, 12, kSegments};
// How far a level's polygon may stray inside the true circle, in pixels.
constexpr float kOutlineTolerancePixels = 0.75f;

// How far inside a circle of radius 1 a polygon of `sides` sides over a whole turn lies at most:
// a chord over 2*pi/sides lies 1 - cos(pi/sides) inside it.
float Sag(int sides) {
    return 1.0f - std::cos(kPi / static_cast<float>(sides));
}

void AddBoxFace(MeshData& d, Vec3 n, Vec3 u, Vec3 v) {
    Vec3 c = n * 0.5f;
    u *= 0.5f;
    v *= 0.5f;
    d.AddQuad({c - u - v, n, {0, 0}}, {c + u - v, n, {1, 0}}, {c + u + v, n, {1, 1}}, {c - u + v, n, {0, 1}});
}

MeshData BuildBox() {
    MeshData d;
    AddBoxFace(d, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    AddBoxFace(d, {-1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    AddBoxFace(d, {0, 1, 0}, {1, 0, 0}, {0, 0, 1});
    AddBoxFace(d, {0, -1, 0}, {1, 0, 0}, {0, 0, -1});
    AddBoxFace(d, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0});
    AddBoxFace(d, {0, 0, -1}, {1, 0, 0}, {0, 1, 0});
    return d;
}

// A surface of revolution about Y from rows of (polar angle, height offset): rows at the same polar
// angle but different heights make the straight band of a capsule.
MeshData BuildRevolved(const std::vector<std::pair<float, float>>& rows, float radius, float totalHeight,
                       int segments) {
    MeshData d;
    const int cols = segments + 1;
    for (const auto& [phi, yOffset] : rows) {
        for (int j = 0; j < cols; ++j) {
            float theta = 2.0f * kPi * static_cast<float>(j) / segments;
            Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            Vec3 p = n * radius + Vec3(0, yOffset, 0);
            d.vertices.push_back({p, n, {static_cast<float>(j) / segments, p.y / totalHeight + 0.5f}});
        }
    }
    const int rowCount = static_cast<int>(rows.size());
    for (int i = 0; i + 1 < rowCount; ++i) {
        bool topPole = rows[i].first <= 1e-6f;
        bool bottomPole = rows[i + 1].first >= kPi - 1e-6f;
        for (int j = 0; j < segments; ++j) {
            uint32_t a = i * cols + j, b = (i + 1) * cols + j, c = (i + 1) * cols + j + 1,
                     e = i * cols + j + 1;
            // Rows at a pole collapse to a point: one triangle per segment there.
            if (!bottomPole) d.indices.insert(d.indices.end(), {a, b, c});
            if (!topPole) d.indices.insert(d.indices.end(), {a, bottomPole ? b : c, e});
        }
    }
    return d;
}

MeshData BuildSphere(Tessellation t = kFull) {
    std::vector<std::pair<float, float>> rows;
    for (int i = 0; i <= t.rings; ++i)
        rows.emplace_back(kPi * static_cast<float>(i) / t.rings, 0.0f);
    return BuildRevolved(rows, 0.5f, 1.0f, t.segments);
}

MeshData BuildCapsule(Tessellation t = kFull) {
    std::vector<std::pair<float, float>> rows;
    const int half = t.rings / 2;
    for (int i = 0; i <= half; ++i)
        rows.emplace_back(kPi * static_cast<float>(i) / t.rings, 0.5f);
    for (int i = half; i <= t.rings; ++i)
        rows.emplace_back(kPi * static_cast<float>(i) / t.rings, -0.5f);
    return BuildRevolved(rows, 0.5f, 2.0f, t.segments);
}

MeshData BuildCylinder(Tessellation t = kFull) {
    MeshData d;
    const int segments = t.segments;
    const float r = 0.5f;
    for (int j = 0; j < segments; ++j) {
        float t0 = 2.0f * kPi * static_cast<float>(j) / segments;
        float t1 = 2.0f * kPi * static_cast<float>(j + 1) / segments;
        Vec3 n0(std::cos(t0), 0, std::sin(t0)), n1(std::cos(t1), 0, std::sin(t1));
        float u0 = static_cast<float>(j) / segments, u1 = static_cast<float>(j + 1) / segments;
        d.AddQuad({n0 * r + Vec3(0, -1, 0), n0, {u0, 0}}, {n1 * r + Vec3(0, -1, 0), n1, {u1, 0}},
                  {n1 * r + Vec3(0, 1, 0), n1, {u1, 1}}, {n0 * r + Vec3(0, 1, 0), n0, {u0, 1}});
    }
    for (float side : {1.0f, -1.0f}) {
        Vec3 n(0, side, 0);
        uint32_t centre = static_cast<uint32_t>(d.vertices.size());
        d.vertices.push_back({Vec3(0, side, 0), n, {0.5f, 0.5f}});
        for (int j = 0; j <= segments; ++j) {
            float t = 2.0f * kPi * static_cast<float>(j) / segments;
            Vec2 c(std::cos(t), std::sin(t));
            d.vertices.push_back({Vec3(c.x * r, side, c.y * r), n, c * 0.5f + 0.5f});
        }
        for (int j = 0; j < segments; ++j)
            d.indices.insert(d.indices.end(), {centre, centre + 1 + j, centre + 2 + j});
    }
    return d;
}

MeshData BuildPlane() {
    MeshData d;
    Vec3 n(0, 1, 0);
    d.AddQuad({{-5, 0, -5}, n, {0, 0}}, {{5, 0, -5}, n, {1, 0}}, {{5, 0, 5}, n, {1, 1}},
              {{-5, 0, 5}, n, {0, 1}});
    return d;
}

MeshData BuildQuad() {
    MeshData d;
    Vec3 n(0, 0, -1);
    d.AddQuad({{-0.5f, -0.5f, 0}, n, {0, 0}}, {{0.5f, -0.5f, 0}, n, {1, 0}}, {{0.5f, 0.5f, 0}, n, {1, 1}},
              {{-0.5f, 0.5f, 0}, n, {0, 1}});
    return d;
}

}  // namespace

void MeshData::AddQuad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d) {
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshData::Finish() {
    if (subMeshes.empty()) subMeshes.push_back({0, static_cast<uint32_t>(indices.size())});
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const MeshVertex& a = vertices[indices[t]];
        const MeshVertex& b = vertices[indices[t + 1]];
        const MeshVertex& c = vertices[indices[t + 2]];
        Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(face, a.normal + b.normal + c.normal) > 0) std::swap(indices[t + 1], indices[t + 2]);
    }
}

std::string MeshData::Validate() const {
    if (indices.size() % 3 != 0)
        return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= vertices.size())
            return "index " + std::to_string(i) + " points at vertex " + std::to_string(indices[i]) + " of " +
                   std::to_string(vertices.size());
    }
    for (size_t i = 0; i < subMeshes.size(); ++i) {
        if (uint64_t(subMeshes[i].indexStart) + subMeshes[i].indexCount > indices.size())
            return "sub-mesh " + std::to_string(i) + " runs past the index list";
    }
    return {};
}

std::optional<PrimitiveType> ParsePrimitiveType(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "box" || lower == "cube") return PrimitiveType::Box;
    if (lower == "capsule") return PrimitiveType::Capsule;
    if (lower == "sphere") return PrimitiveType::Sphere;
    if (lower == "cylinder") return PrimitiveType::Cylinder;
    if (lower == "plane") return PrimitiveType::Plane;
    if (lower == "quad") return PrimitiveType::Quad;
    return std::nullopt;
}

const char* PrimitiveName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box:
            return "Box";
        case PrimitiveType::Capsule:
            return "Capsule";
        case PrimitiveType::Sphere:
            return "Sphere";
        case PrimitiveType::Cylinder:
            return "Cylinder";
        case PrimitiveType::Plane:
            return "Plane";
        case PrimitiveType::Quad:
            return "Quad";
    }
    return "Box";
}

MeshData BuildPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Box:
            return BuildBox();
        case PrimitiveType::Capsule:
            return BuildCapsule();
        case PrimitiveType::Sphere:
            return BuildSphere();
        case PrimitiveType::Cylinder:
            return BuildCylinder();
        case PrimitiveType::Plane:
            return BuildPlane();
        case PrimitiveType::Quad:
            return BuildQuad();
    }
    return BuildBox();
}

Mesh::Mesh(std::string name, MeshData data) : name_(std::move(name)), data_(std::move(data)) {
    data_.Finish();
    if (data_.vertices.empty()) return;
    Vec3 lo = data_.vertices[0].position, hi = lo;
    for (const MeshVertex& v : data_.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
    faceted_ = true;
    const auto& v = data_.vertices;
    const auto& i = data_.indices;
    for (size_t t = 0; t + 2 < i.size() && faceted_; t += 3) {
        // Indices out of range make no faceted mesh (Validate reports them).
        if (i[t] >= v.size() || i[t + 1] >= v.size() || i[t + 2] >= v.size())
            faceted_ = false;
        else
            faceted_ = v[i[t]].normal == v[i[t + 1]].normal && v[i[t]].normal == v[i[t + 2]].normal;
    }
}

Mesh::~Mesh() {
    if (gpu_.owner != 0) ReleaseGpuSlot(gpu_);
}

void Mesh::SetDetailLevels(std::vector<DetailLevel> cheapestFirst, float radius, bool roundEnds) {
    detail_ = std::move(cheapestFirst);
    roundRadius_ = radius;
    roundEnds_ = roundEnds;
}

float Mesh::AroundRadius(const Mat4& model) const {
    return roundRadius_ * std::max(glm::length(Vec3(model[0])), glm::length(Vec3(model[2])));
}

float Mesh::RoundRadius(const Mat4& model) const {
    const float around = AroundRadius(model);
    return roundEnds_ ? std::max(around, roundRadius_ * glm::length(Vec3(model[1]))) : around;
}

const Mesh& Mesh::ForScreenRadii(float aroundPixels, float outlinePixels) const {
    for (const DetailLevel& level : detail_)
        if (aroundPixels <= level.maxAroundPixels && outlinePixels <= level.maxEndPixels) return *level.mesh;
    return *this;
}

const std::shared_ptr<Mesh>& Mesh::Primitive(PrimitiveType type) {
    static std::array<std::shared_ptr<Mesh>, 6> cache;
    auto& slot = cache[static_cast<size_t>(type)];
    if (slot) return slot;
    slot = std::make_shared<Mesh>(PrimitiveName(type), BuildPrimitive(type));
    MeshData (*build)(Tessellation) = nullptr;
    bool evenRings = false;
    if (type == PrimitiveType::Sphere) {
        build = BuildSphere;
    } else if (type == PrimitiveType::Capsule) {
        build = BuildCapsule;
        evenRings = true;
    } else if (type == PrimitiveType::Cylinder) {
        build = BuildCylinder;
    }
    if (build) {
        // A cylinder has flat ends: its segments alone decide its outline.
        const bool roundEnds = type != PrimitiveType::Cylinder;
        std::vector<DetailLevel> levels;
        for (int segments : kSegmentSteps) {
            const float maxAround = kOutlineTolerancePixels / Sag(segments);
            if (!roundEnds) {
                if (segments != kSegments)
                    levels.push_back({std::make_shared<Mesh>(PrimitiveName(type), build({segments, 2})),
                                      maxAround, INFINITY});
                continue;
            }
            // Rings over half a turn stray as far as segments over a whole one when half as many;
            // the ends may be longer than the cross-section is wide, and take finer rings then.
            int lastRings = 0;
            for (int ringSegments : kSegmentSteps) {
                if (ringSegments < segments) continue;
                int rings = (ringSegments + 1) / 2;
                if (evenRings) rings += rings % 2;
                if (rings == lastRings || (segments == kFull.segments && rings >= kFull.rings)) continue;
                lastRings = rings;
                // Half a turn in `rings` steps: the chord of a whole turn in 2 * rings.
                const float maxEnd = kOutlineTolerancePixels / Sag(2 * rings);
                levels.push_back({std::make_shared<Mesh>(PrimitiveName(type), build({segments, rings})),
                                  maxAround, maxEnd});
            }
        }
        // The cheapest build that allows a draw is the first one that does.
        std::stable_sort(levels.begin(), levels.end(), [](const DetailLevel& a, const DetailLevel& b) {
            return a.mesh->triangleCount() < b.mesh->triangleCount();
        });
        slot->SetDetailLevels(std::move(levels), 0.5f, roundEnds);
    }
    return slot;
}

}  // namespace kezo::platform
