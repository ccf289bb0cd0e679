/*
 * Turns asset names into shared materials, meshes, models and textures, reading JSON descriptions
 * or PNG files on the first request and serving later ones from a cache. Each loader checks the
 * name, looks up the path in its type's cache, then reads and builds, and stores the result only
 * once it is complete, so a failed load is tried again next time. Loads nest: a model pulls in
 * meshes and a material pulls in its texture. The loaders are also registered by type, so that
 * other code can request an asset knowing only its type.
 */
#include "platform/render/RenderAssets.h"

#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Texture.h"

namespace kezo::platform {
namespace {

// Each asset type gets its own map, created on first use. The keys are full paths, not bare names,
// and the maps own a reference that keeps an asset alive until Clear.
template <class T>
std::unordered_map<std::string, std::shared_ptr<T>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<T>> cache;
    return cache;
}

// A resource name stays inside its asset folder: relative, no parent steps, plain characters.
bool SafeName(const std::string& name) {
    // The ".." test is a plain substring search, so "a..b" is refused as well as "../a". Colons
    // and backslashes fail the character test below, which also rules out drive prefixes.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return false;
    // The unsigned type matters: std::isalnum has undefined behaviour for negative values, which a
    // plain char can hold for non-ASCII bytes.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == ' ' || c == '/' || c == '.' || c == '(' ||
              c == ')'))
            return false;
    return true;
}

// Sends the message to the caller's string if there is one and to the log otherwise, not to both.
// Returning false lets callers fail in a single statement; pointer-returning ones add ", nullptr"
// to it.
bool Report(const std::string& message, std::string* error) {
    if (error)
        *error = message;
    else
        Log::Error(message);
    return false;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports a file system failure as false instead of throwing, so an
    // unreadable path counts as missing.
    return std::filesystem::is_regular_file(path, ec);
}

// Reads a JSON asset file; the error names the file.
bool ParseAsset(const std::string& path, JsonDocument& doc, std::string* error) {
    std::string why;
    if (!doc.ParseFile(path, &why)) return Report(why, error);
    if (!doc.root().isObject()) return Report(path + ": expected a JSON object", error);
    return true;
}

// Plain landing place for the JSON members. The initialisers here are the defaults for members the
// file leaves out, so changing one changes existing assets that rely on it.
struct MaterialDesc {
    Color color;
    std::string texture;
    Vec2 offset{0};
    Vec2 scale{1};
    BlendMode blend = BlendMode::Opaque;
    bool lit = true;
    bool doubleSided = false;
    int sortOrder = 0;
    static void Reflect(RecordBuilder<MaterialDesc>& r) {
        r.Field("color", &MaterialDesc::color)
            .Field("texture", &MaterialDesc::texture)
            .Field("offset", &MaterialDesc::offset)
            .Field("scale", &MaterialDesc::scale)
            .Field("blend", &MaterialDesc::blend)
            .Field("lit", &MaterialDesc::lit)
            .Field("doubleSided", &MaterialDesc::doubleSided)
            .Field("sortOrder", &MaterialDesc::sortOrder);
    }
};

struct MeshDesc {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> triangles;
    std::vector<std::vector<uint32_t>> subMeshes;
    static void Reflect(RecordBuilder<MeshDesc>& r) {
        r.Field("vertices", &MeshDesc::vertices)
            .Field("normals", &MeshDesc::normals)
            .Field("uvs", &MeshDesc::uvs)
            .Field("triangles", &MeshDesc::triangles)
            .Field("subMeshes", &MeshDesc::subMeshes);
    }
};

struct ModelDesc {
    std::vector<ModelPart> parts;
    static void Reflect(RecordBuilder<ModelDesc>& r) { r.Field("parts", &ModelDesc::parts); }
};

// Converts the separate position, normal and uv lists into interleaved vertices. It consumes `d`,
// whose triangle list is moved out. Normals and uvs may be absent, but if present must match the
// vertex count, since they are read with the same index.
std::shared_ptr<Mesh> BuildMesh(MeshDesc& d, const std::string& name, LoadContext& ctx) {
    const size_t n = d.vertices.size();
    if (n == 0) return ctx.Fail("vertices: a mesh needs vertices"), nullptr;
    if (!d.normals.empty() && d.normals.size() != n)
        return ctx.Fail("normals: " + std::to_string(d.normals.size()) + " normals for " + std::to_string(n) +
                        " vertices"),
               nullptr;
    if (!d.uvs.empty() && d.uvs.size() != n)
        return ctx.Fail("uvs: " + std::to_string(d.uvs.size()) + " uvs for " + std::to_string(n) +
                        " vertices"),
               nullptr;
    MeshData data;
    data.vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        data.vertices[i].position = d.vertices[i];
        // Zero is the starting sum for the smoothing pass below, so the vertex type's default
        // normal of +Y must not remain here.
        data.vertices[i].normal = d.normals.empty() ? Vec3(0) : d.normals[i];
        data.vertices[i].uv = d.uvs.empty() ? Vec2(0) : d.uvs[i];
    }
    data.indices = std::move(d.triangles);
    for (size_t i = 0; i < d.subMeshes.size(); ++i) {
        if (d.subMeshes[i].size() != 2)
            return ctx.Fail("subMeshes[" + std::to_string(i) + "]: expected [firstIndex, indexCount]"),
                   nullptr;
        data.subMeshes.push_back({d.subMeshes[i][0], d.subMeshes[i][1]});
    }
    // Has to come before the normal pass, which uses the indices to address vertices without
    // checking them again.
    if (std::string why = data.Validate(); !why.empty()) return ctx.Fail(why), nullptr;
    if (d.normals.empty()) {
        // Counter-clockwise seen from outside: in this left-handed world the outward normal is
        // the negated cross product.
        for (size_t t = 0; t + 2 < data.indices.size(); t += 3) {
            MeshVertex& a = data.vertices[data.indices[t]];
            MeshVertex& b = data.vertices[data.indices[t + 1]];
            MeshVertex& c = data.vertices[data.indices[t + 2]];
            // The cross product is left unnormalised, so its length is twice the triangle's area
            // and larger triangles weigh more in the sum. For a = (0,0,0), b = (1,0,0), c =
            // (0,1,0) the cross product is (0,0,1) and the face normal (0,0,-1). Smoothing works
            // through shared indices only: two vertices at the same position keep separate normals
            // and form a hard edge.
            Vec3 face = -glm::cross(b.position - a.position, c.position - a.position);
            a.normal += face;
            b.normal += face;
            c.normal += face;
        }
        // A vertex that no triangle uses, or whose faces cancel out, keeps a zero normal instead
        // of dividing by zero.
        for (MeshVertex& v : data.vertices)
            v.normal = NormalizedOrZero(v.normal, 1e-12f);
    }
    return std::make_shared<Mesh>(name, std::move(data));
}

// The constant exists for its initialiser, which registers the loaders during static
// initialisation. Each lambda erases the type to shared_ptr<void>; the reference count is still
// shared with the cache, and whoever receives the pointer must cast it back to the type it was
// registered under.
const bool kLoadersRegistered = [] {
    AssetLoaders::Register(typeid(Material), [](const std::string& name, std::string* error) {
        return std::static_pointer_cast<void>(RenderAssets::LoadMaterial(name, error));
    });
    AssetLoaders::Register(typeid(Mesh), [](const std::string& name, std::string* error) {
        return std::static_pointer_cast<void>(RenderAssets::LoadMesh(name, error));
    });
    AssetLoaders::Register(typeid(ArticulatedMesh), [](const std::string& name, std::string* error) {
        return std::static_pointer_cast<void>(RenderAssets::LoadModel(name, error));
    });
    AssetLoaders::Register(typeid(Texture), [](const std::string& name, std::string* error) {
        return std::static_pointer_cast<void>(RenderAssets::LoadTexture(name, error));
    });
    return true;
}();

}  // namespace

void ModelPart::Reflect(RecordBuilder<ModelPart>& r) {
    r.Field("name", &ModelPart::name)
        .Field("bone", &ModelPart::bone)
        .Field("mesh", &ModelPart::mesh)
        .Field("position", &ModelPart::position)
        .Field("rotation", &ModelPart::rotation)
        .Field("scale", &ModelPart::scale)
        .Field("material", &ModelPart::material);
}

Mat4 ModelPart::LocalMatrix() const {
    // Applied right to left: scale, rotate, then move. With scale 2, no rotation and position
    // (0,1,0), the point (1,0,0) lands on (2,1,0), so the position itself is not scaled.
    return glm::translate(Mat4(1), position) * glm::mat4_cast(rotation) * glm::scale(Mat4(1), scale);
}

// Starts from an empty list, so it can be called again, and must be after any change to `parts`:
// the renderer reads partMatrices by part index.
void ArticulatedMesh::Finish() {
    partMatrices.clear();
    for (const ModelPart& p : parts)
        partMatrices.push_back(p.LocalMatrix());
}

// Builds a new material on each call and does not cache it; LoadMaterial adds the caching for
// named files.
std::shared_ptr<Material> RenderAssets::ReadMaterial(JsonRef v, LoadContext& ctx, const std::string& name) {
    if (!v.isObject())
        return ctx.Fail(std::string("expected a material description, found ") + v.typeName()), nullptr;
    MaterialDesc d;
    if (!ReadRecord(d, v, ctx)) return nullptr;
    auto m = std::make_shared<Material>(name, d.color);
    m->blend = d.blend;
    m->lit = d.lit;
    m->doubleSided = d.doubleSided;
    m->sortOrder = d.sortOrder;
    if (!d.texture.empty()) {
        std::string error;
        auto tex = LoadTexture(d.texture, &error);
        if (!tex) {
            // Adds the member to the context before failing, so that the message points at
            // "texture" and not just at the material. The loader's own reason arrives through
            // `error` and is not logged separately.
            ctx.Push("texture");
            ctx.Fail(error);
            return nullptr;
        }
        m->SetMainTexture(std::move(tex));
    }
    m->SetTextureOffset(Material::kMainTex, d.offset);
    m->SetTextureScale(Material::kMainTex, d.scale);
    return m;
}

std::shared_ptr<Material> RenderAssets::LoadMaterial(const std::string& name, std::string* error) {
    if (!SafeName(name)) return Report("\"" + name + "\" is not a material name", error), nullptr;
    std::string path = Resources::AssetPath("materials/" + name + ".json");
    auto& cache = Cache<Material>();
    // A hit returns before the disk is touched, so edits to the file show only after Clear.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (!FileExists(path)) return Report("Material '" + name + "' not found (" + path + ")", error), nullptr;
    JsonDocument doc;
    if (!ParseAsset(path, doc, error)) return nullptr;
    LoadContext ctx;
    ctx.file = path;
    auto m = ReadMaterial(doc.root(), ctx, name);
    if (!m) return Report(ctx.error(), error), nullptr;
    cache[path] = m;
    return m;
}

std::shared_ptr<Mesh> RenderAssets::LoadMesh(const std::string& name, std::string* error) {
    // Primitive names win over files: a meshes/Cube.json could not be loaded by name, since "Cube"
    // already means the box.
    if (auto type = ParsePrimitiveType(name)) return Mesh::Primitive(*type);
    if (!SafeName(name)) return Report("\"" + name + "\" is not a mesh name", error), nullptr;
    std::string path = Resources::AssetPath("meshes/" + name + ".json");
    auto& cache = Cache<Mesh>();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (!FileExists(path))
        return Report("Mesh '" + name + "' not found: not a primitive and no " + path, error), nullptr;
    JsonDocument doc;
    if (!ParseAsset(path, doc, error)) return nullptr;
    LoadContext ctx;
    ctx.file = path;
    MeshDesc d;
    std::shared_ptr<Mesh> mesh;
    if (ReadRecord(d, doc.root(), ctx)) mesh = BuildMesh(d, name, ctx);
    if (!mesh) return Report(ctx.error(), error), nullptr;
    cache[path] = mesh;
    return mesh;
}

std::shared_ptr<ArticulatedMesh> RenderAssets::LoadModel(const std::string& name, std::string* error) {
    if (!SafeName(name)) return Report("\"" + name + "\" is not a model name", error), nullptr;
    std::string path = Resources::AssetPath("models/" + name + ".json");
    auto& cache = Cache<ArticulatedMesh>();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    // Stays local until every check has passed, so an early return leaves no partial model in the
    // cache.
    auto model = std::make_shared<ArticulatedMesh>();
    model->name = name;
    if (FileExists(path)) {
        JsonDocument doc;
        if (!ParseAsset(path, doc, error)) return nullptr;
        LoadContext ctx;
        ctx.file = path;
        ModelDesc d;
        if (!ReadRecord(d, doc.root(), ctx)) return Report(ctx.error(), error), nullptr;
        for (size_t i = 0; i < d.parts.size(); ++i) {
            // The skinned renderer dereferences each part's mesh without a test, so a part lacking
            // one is refused here.
            if (!d.parts[i].mesh)
                return Report(path + ": parts[" + std::to_string(i) + "].mesh: a part needs a mesh", error),
                       nullptr;
            // There is no upper limit because a model does not know the renderer's material list;
            // the renderer clamps larger indices to its last material.
            if (d.parts[i].material < 0)
                return Report(path + ": parts[" + std::to_string(i) + "].material: must not be negative",
                              error),
                       nullptr;
        }
        model->parts = std::move(d.parts);
    } else {
        std::string why;
        auto mesh = LoadMesh(name, &why);
        if (!mesh)
            return Report("Model '" + name + "' not found: no " + path + " and no mesh of that name", error),
                   nullptr;
        // The bone name stays empty, so this single part follows the renderer's own transform,
        // with an identity offset and material 0.
        ModelPart part;
        part.name = name;
        part.mesh = std::move(mesh);
        model->parts.push_back(std::move(part));
    }
    model->Finish();
    // Stored under the model path even when the model came from a mesh, so a model file added
    // later is not seen until Clear.
    cache[path] = model;
    return model;
}

std::shared_ptr<Texture> RenderAssets::LoadTexture(const std::string& name, std::string* error) {
    // Tested before the name check, which would refuse the colon. Built-in textures do not enter
    // this cache.
    if (name == "builtin:white") return Texture::White();
    if (name == "builtin:checker") return Texture::Checker();
    if (name == "builtin:blob") return Texture::BlobShadow();
    if (!SafeName(name)) return Report("\"" + name + "\" is not a texture name", error), nullptr;
    std::string path = Resources::AssetPath("textures/" + name + ".png");
    auto& cache = Cache<Texture>();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (!FileExists(path)) return Report("Texture '" + name + "' not found (" + path + ")", error), nullptr;
    std::string why;
    auto tex = Texture::Load(path, &why);
    if (!tex) return Report(why, error), nullptr;
    cache[path] = tex;
    return tex;
}

// Drops only the cache's own references. Assets still held elsewhere live on, and loading the same
// name afterwards creates a second, separate object.
void RenderAssets::Clear() {
    Cache<Material>().clear();
    Cache<Mesh>().clear();
    Cache<ArticulatedMesh>().clear();
    Cache<Texture>().clear();
}

// A string yields the shared cached asset, so changes to it reach its other users, while an object
// yields a material built for this field alone. Null clears the field and counts as success. On
// failure `out` keeps its previous value.
bool FieldTraits<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& out, JsonRef v,
                                                  LoadContext& ctx) {
    if (v.isNull()) {
        out.reset();
        return true;
    }
    if (v.isString()) {
        std::string error;
        auto m = RenderAssets::LoadMaterial(v.asString(), &error);
        if (!m) return ctx.Fail(error);
        out = std::move(m);
        return true;
    }
    if (!v.isObject())
        return ctx.Fail(std::string("expected a material name or description, found ") + v.typeName());
    auto m = RenderAssets::ReadMaterial(v, ctx, "Inline material");
    if (!m) return false;
    out = std::move(m);
    return true;
}

}  // namespace kezo::platform
