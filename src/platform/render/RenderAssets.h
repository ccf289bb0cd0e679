#pragma once
// Render assets by resource name, loaded once and shared:
//   materials  assets/materials/<name>.json
//   meshes     a primitive name ("Box", "Capsule", "Sphere", "Cylinder", "Plane", "Quad") or
//              assets/meshes/<name>.json
//   models     assets/models/<name>.json: an articulated model, rigid parts on named bones; a mesh
//              name also serves as a model of one part on the root
//   textures   "builtin:white", "builtin:checker", "builtin:blob" or assets/textures/<name>.png
// Failures name the file and the member and return nullptr; nothing is half-loaded. Loaded assets
// are cached by file path, so another assets directory loads its own.
//
// Material file (every member optional):
//   { "color": [r, g, b, a] | "#rrggbbaa", "texture": "Conveyor", "offset": [u, v], "scale": [u, v],
//     "blend": "Opaque" | "Transparent" | "Additive", "lit": true, "doubleSided": false, "sortOrder": 0 }
// Mesh file: { "vertices": [[x, y, z], ...], "normals": [[x, y, z], ...], "uvs": [[u, v], ...],
//   "triangles": [i0, i1, i2, ...], "subMeshes": [[firstIndex, indexCount], ...] }; without normals,
//   triangles must run counter-clockwise seen from outside and normals are made smooth.
// Model file: { "parts": [ { "name": "Torso", "bone": "Spine", "mesh": "Box", "position": [x, y, z],
//   "rotation": [ex, ey, ez], "scale": [x, y, z], "material": 0 }, ... ] }
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

class Material;
class Mesh;
class Texture;

// One rigid part of an articulated model: a mesh posed relative to a bone.
struct ModelPart {
    std::string name;
    std::string bone;  // bone (transform) name; empty = the renderer's own transform
    std::shared_ptr<Mesh> mesh;
    Vec3 position{0};  // in the bone's space, world units
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
    int material = 0;  // index into the renderer's material list

    static void Reflect(RecordBuilder<ModelPart>& r);
    // Part-to-bone transform from position, rotation and scale.
    Mat4 LocalMatrix() const;
};

// The shared "mesh" of an articulated model: what a skinned mesh renderer draws and swaps.
class ArticulatedMesh {
  public:
    std::string name;
    std::vector<ModelPart> parts;
    // Part-to-bone matrices, one per part (kept in step with `parts` by Finish).
    std::vector<Mat4> partMatrices;
    // Computes partMatrices after the parts were set.
    void Finish();
};

class RenderAssets {
  public:
    // The material asset of this name; nullptr with the reason in `error` (or the log).
    static std::shared_ptr<Material> LoadMaterial(const std::string& name, std::string* error = nullptr);
    // A primitive by name, or the mesh asset of this name.
    static std::shared_ptr<Mesh> LoadMesh(const std::string& name, std::string* error = nullptr);
    // The model asset of this name, or a one-part model of the mesh of this name.
    static std::shared_ptr<ArticulatedMesh> LoadModel(const std::string& name, std::string* error = nullptr);
    // A built-in or PNG texture by name.
    static std::shared_ptr<Texture> LoadTexture(const std::string& name, std::string* error = nullptr);
    // Reads a material description (the material file format) from `v`; nullptr when it fails,
    // with the member named through `ctx`.
    static std::shared_ptr<Material> ReadMaterial(JsonRef v, LoadContext& ctx, const std::string& name);
    // Forgets every cached render asset (tests, engine shutdown).
    static void Clear();
};

}  // namespace kezo::platform
