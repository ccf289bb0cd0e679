#pragma once
// Triangle meshes: vertex data on the CPU, uploaded once by the GL renderer and shared by every
// draw. The primitives (box, capsule, sphere, cylinder, plane, quad) are built once per process.
//
// Winding: a triangle whose outward face looks at the camera runs counter-clockwise on screen.
// In the left-handed world that means cross(b - a, c - a) points INTO the solid; MeshData::Finish
// fixes any triangle that disagrees with its vertex normals.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/GpuSlot.h"

namespace kezo::platform {

struct MeshVertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
};

// A range of the index list drawn with one material.
struct SubMesh {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;   // three per triangle
    std::vector<SubMesh> subMeshes;  // empty = one sub-mesh over all indices

    // Appends a quad with corners a, b, c, d (in order around it) facing `normal`.
    void AddQuad(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d);
    // Fills in the default sub-mesh and makes every triangle's winding face its vertex normals.
    void Finish();
    // Checks that indices are in range and come in threes; returns an error text or empty.
    std::string Validate() const;
};

enum class PrimitiveType { Box, Capsule, Sphere, Cylinder, Plane, Quad };

// Parses a primitive name, case-insensitively ("Cube" is read as a box).
std::optional<PrimitiveType> ParsePrimitiveType(std::string_view name);
const char* PrimitiveName(PrimitiveType type);

// Builds a primitive with the usual sizes: box 1x1x1; sphere diameter 1; capsule height 2 and
// radius 0.5 along Y; cylinder height 2 and diameter 1 along Y; plane 10x10 in XZ facing +Y;
// quad 1x1 in XY facing -Z. All are centred on the origin.
MeshData BuildPrimitive(PrimitiveType type);

class Mesh {
  public:
    // Takes the data (Finish is called) under a name used in messages and lookups.
    Mesh(std::string name, MeshData data);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // The shared primitive mesh of a type, built on first use.
    static const std::shared_ptr<Mesh>& Primitive(PrimitiveType type);

    // Name given at creation (primitive name or asset name).
    const std::string& name() const { return name_; }
    // Vertex and index data as uploaded.
    const MeshData& data() const { return data_; }
    // Local-space bounds of all vertices.
    const Bounds& bounds() const { return bounds_; }
    int subMeshCount() const { return static_cast<int>(data_.subMeshes.size()); }
    size_t triangleCount() const { return data_.indices.size() / 3; }
    // Every triangle has one normal at its three corners (a box, a plane): lit the same across.
    bool faceted() const { return faceted_; }

    // For the GL renderer only.
    GpuSlot& gpuSlot() const { return gpu_; }

    // A round mesh (the sphere, capsule and cylinder primitives, each turned about its local y) may
    // carry coarser builds of itself for draws where it is small on screen. Its segments go round
    // a cross-section of `radius` in local x and z; a sphere's and a capsule's rings (`roundEnds`)
    // go over its rounded ends, whose outline is that circle stretched by y as well. A build is
    // used while the cross-section, on screen, is at most maxAroundPixels across half and the
    // rounded ends' longest radius at most maxEndPixels, chosen so that neither its segments nor
    // its rings stray from the true outline by more than a fraction of a pixel.
    struct DetailLevel {
        std::shared_ptr<Mesh> mesh;
        float maxAroundPixels = 0;
        float maxEndPixels = 0;
    };
    void SetDetailLevels(std::vector<DetailLevel> cheapestFirst, float radius, bool roundEnds);
    bool hasDetailLevels() const { return !detail_.empty(); }
    // The radius of the outline in world units under `model`: the longest of the rounded axes (x
    // and z, and y where the ends are round).
    float RoundRadius(const Mat4& model) const;
    // The radius of the cross-section in world units under `model` (the longer of x and z).
    float AroundRadius(const Mat4& model) const;
    // The build to draw when the cross-section's radius on screen is `aroundPixels` and the
    // outline's `outlinePixels`: the cheapest level that allows both, else this mesh.
    const Mesh& ForScreenRadii(float aroundPixels, float outlinePixels) const;

  private:
    std::string name_;
    MeshData data_;
    Bounds bounds_;
    bool faceted_ = false;
    mutable GpuSlot gpu_;
    std::vector<DetailLevel> detail_;
    float roundRadius_ = 0;
    bool roundEnds_ = false;
};

}  // namespace kezo::platform
