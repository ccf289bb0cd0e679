#include "platform/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace kezo::platform {
namespace {

constexpr int kSegments = 20;  // around the Y axis
constexpr int kRings = 12;     // pole to pole; even, so a capsule splits at the equator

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
MeshData BuildRevolved(const std::vector<std::pair<float, float>>& rows, float radius, float totalHeight) {
    MeshData d;
    const int cols = kSegments + 1;
    for (const auto& [phi, yOffset] : rows) {
        for (int j = 0; j < cols; ++j) {
            float theta = 2.0f * kPi * static_cast<float>(j) / kSegments;
            Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            Vec3 p = n * radius + Vec3(0, yOffset, 0);
            d.vertices.push_back({p, n, {static_cast<float>(j) / kSegments, p.y / totalHeight + 0.5f}});
        }
    }
    const int rowCount = static_cast<int>(rows.size());
    for (int i = 0; i + 1 < rowCount; ++i) {
        bool topPole = rows[i].first <= 1e-6f;
        bool bottomPole = rows[i + 1].first >= kPi - 1e-6f;
        for (int j = 0; j < kSegments; ++j) {
            uint32_t a = i * cols + j, b = (i + 1) * cols + j, c = (i + 1) * cols + j + 1,
                     e = i * cols + j + 1;
            // Rows at a pole collapse to a point: one triangle per segment there.
            if (!bottomPole) d.indices.insert(d.indices.end(), {a, b, c});
            if (!topPole) d.indices.insert(d.indices.end(), {a, bottomPole ? b : c, e});
        }
    }
    return d;
}

MeshData BuildSphere() {
    std::vector<std::pair<float, float>> rows;
    for (int i = 0; i <= kRings; ++i)
        rows.emplace_back(kPi * static_cast<float>(i) / kRings, 0.0f);
    return BuildRevolved(rows, 0.5f, 1.0f);
}

MeshData BuildCapsule() {
    std::vector<std::pair<float, float>> rows;
    const int half = kRings / 2;
    for (int i = 0; i <= half; ++i)
        rows.emplace_back(kPi * static_cast<float>(i) / kRings, 0.5f);
    for (int i = half; i <= kRings; ++i)
        rows.emplace_back(kPi * static_cast<float>(i) / kRings, -0.5f);
    return BuildRevolved(rows, 0.5f, 2.0f);
}

MeshData BuildCylinder() {
    MeshData d;
    const float r = 0.5f;
    for (int j = 0; j < kSegments; ++j) {
        float t0 = 2.0f * kPi * static_cast<float>(j) / kSegments;
        float t1 = 2.0f * kPi * static_cast<float>(j + 1) / kSegments;
        Vec3 n0(std::cos(t0), 0, std::sin(t0)), n1(std::cos(t1), 0, std::sin(t1));
        float u0 = static_cast<float>(j) / kSegments, u1 = static_cast<float>(j + 1) / kSegments;
        d.AddQuad({n0 * r + Vec3(0, -1, 0), n0, {u0, 0}}, {n1 * r + Vec3(0, -1, 0), n1, {u1, 0}},
                  {n1 * r + Vec3(0, 1, 0), n1, {u1, 1}}, {n0 * r + Vec3(0, 1, 0), n0, {u0, 1}});
    }
    for (float side : {1.0f, -1.0f}) {
        Vec3 n(0, side, 0);
        uint32_t centre = static_cast<uint32_t>(d.vertices.size());
        d.vertices.push_back({Vec3(0, side, 0), n, {0.5f, 0.5f}});
        for (int j = 0; j <= kSegments; ++j) {
            float t = 2.0f * kPi * static_cast<float>(j) / kSegments;
            Vec2 c(std::cos(t), std::sin(t));
            d.vertices.push_back({Vec3(c.x * r, side, c.y * r), n, c * 0.5f + 0.5f});
        }
        for (int j = 0; j < kSegments; ++j)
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
}

Mesh::~Mesh() {
    if (gpu_.owner != 0) ReleaseGpuSlot(gpu_);
}

const std::shared_ptr<Mesh>& Mesh::Primitive(PrimitiveType type) {
    static std::array<std::shared_ptr<Mesh>, 6> cache;
    auto& slot = cache[static_cast<size_t>(type)];
    if (!slot) slot = std::make_shared<Mesh>(PrimitiveName(type), BuildPrimitive(type));
    return slot;
}

}  // namespace kezo::platform
