/*
 * Keeps the list of enabled renderers and turns a renderer into draw calls: Submit walks the
 * sub-meshes or parts, picks a material through DrawMaterial and queues each draw on the device.
 * Enabling adds a renderer to a process-wide list, and disabling or destruction takes it out, with
 * the renderer remembering its own position there. The skinned variant resolves bone names to
 * transforms lazily, so bounds and Submit both check the binding before they compute part
 * matrices.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {
namespace {

std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

const Material& MissingMaterial() {
    static const Material missing = [] {
        Material m("Missing material", Color(1, 0, 1, 1));
        m.lit = false;
        return m;
    }();
    return missing;
}

}  // namespace

// ---- Renderer ----

Renderer::Renderer(const Renderer& other) : Component(other), materials(other.materials) {}

Renderer::~Renderer() {
    Unregister();
}

const TypeInfo& Renderer::StaticType() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = "Renderer";
        return i;
    }();
    return info;
}

void Renderer::OnEnable() {
    if (registrySlot_ >= 0) return;
    registrySlot_ = static_cast<int>(Registry().size());
    Registry().push_back(this);
}

void Renderer::OnDisable() {
    Unregister();
}

// Removes in constant time by moving the last entry into the gap: with [A, B, C] and A leaving, C
// takes slot 0 and the list becomes [C, B], so its order is not stable. If this renderer is itself
// the last, the move writes its own slot back, so registrySlot_ must be set to -1 afterwards. A
// repeated call returns at once, which lets the destructor follow OnDisable.
void Renderer::Unregister() {
    if (registrySlot_ < 0) return;
    auto& all = Registry();
    Renderer* last = all.back();
    all[registrySlot_] = last;
    last->registrySlot_ = registrySlot_;
    all.pop_back();
    registrySlot_ = -1;
    visible_ = false;
}

const std::vector<Renderer*>& Renderer::enabledRenderers() {
    return Registry();
}

// Copies belong to slots, so one material listed in two slots yields two instances. Putting
// another material into a slot breaks the pointer match below, and the next call copies that one.
Material* Renderer::GetMaterialInstance(int index) {
    if (index < 0 || index >= static_cast<int>(materials.size()) || !materials[index]) return nullptr;
    if (instances_.size() < materials.size()) instances_.resize(materials.size(), nullptr);
    // A slot counts as this renderer's own only while it still holds the copy made here.
    if (instances_[index] != materials[index]) {
        auto copy = std::make_shared<Material>(*materials[index]);
        copy->name = materials[index]->name + " (Instance)";
        materials[index] = copy;
        instances_[index] = std::move(copy);
    }
    return materials[index].get();
}

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
    static const std::shared_ptr<Material> none;
    return materials.empty() ? none : materials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials.empty())
        materials.push_back(std::move(material));
    else
        materials.front() = std::move(material);
}

const Material& Renderer::DrawMaterial(int index) const {
    if (materials.empty()) return MissingMaterial();
    // With two materials, index 5 gives slot 1 and a negative index gives slot 0. The empty list
    // is handled first because its upper bound would be -1.
    const auto& m = materials[std::clamp(index, 0, static_cast<int>(materials.size()) - 1)];
    return m ? *m : MissingMaterial();
}

// ---- MeshRenderer ----

KEZO_REGISTER(MeshRenderer) {
    t.Field("mesh", &MeshRenderer::mesh).Field("materials", &MeshRenderer::materials);
}

Bounds MeshRenderer::bounds() const {
    if (!mesh) return {transform()->position(), Vec3(0)};
    return TransformBounds(mesh->bounds(), transform()->localToWorldMatrix());
}

bool MeshRenderer::Submit(RenderDevice& device) {
    if (!mesh) return false;
    const Mat4& model = transform()->localToWorldMatrix();
    const int subMeshes = std::max(mesh->subMeshCount(), 1);
    // Materials past the sub-meshes draw the last sub-mesh again, one pass each.
    const int passes = std::max(subMeshes, static_cast<int>(materials.size()));
    bool any = false;
    // The |= does not short-circuit, so later passes are still queued after one returns true. Two
    // sub-meshes with three materials draw sub-meshes 0, 1, 1; three sub-meshes with one material
    // reuse that material.
    for (int i = 0; i < passes; ++i)
        any |= device.Draw(*mesh, DrawMaterial(i), model, std::min(i, subMeshes - 1));
    return any;
}

// ---- SkinnedMeshRenderer ----

KEZO_REGISTER(SkinnedMeshRenderer) {
    t.Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh)
        .Field("materials", &SkinnedMeshRenderer::materials)
        .Field("rootBone", &SkinnedMeshRenderer::rootBone);
}

// The bone binding is left out, so a copy looks up bones in its own hierarchy on first use.
SkinnedMeshRenderer::SkinnedMeshRenderer(const SkinnedMeshRenderer& other)
    : Renderer(other), sharedMesh(other.sharedMesh), rootBone(other.rootBone) {}

// Leaves exactly one entry in bones_ per part, in part order, because PartMatrix indexes by part.
// A missing bone therefore gets a substitute instead of being skipped.
void SkinnedMeshRenderer::RebindBones() const {
    boundMesh_ = sharedMesh.get();
    bones_.clear();
    if (!sharedMesh) return;
    Transform* self = transform();
    Transform* root = rootBone.get();
    if (!root) root = self->parent() ? self->parent() : self;
    for (const ModelPart& part : sharedMesh->parts) {
        Transform* bone = nullptr;
        if (part.bone.empty()) {
            bone = self;
        } else if (root->gameObject()->name() == part.bone) {
            bone = root;
        } else {
            bone = root->FindDeep(part.bone);
        }
        if (!bone) {
            Log::Warning("SkinnedMeshRenderer on '" + name() + "': model '" + sharedMesh->name +
                         "' has no bone '" + part.bone + "' under '" + root->gameObject()->name() +
                         "'; the part follows the renderer");
            bone = self;
        }
        bones_.emplace_back(bone);
    }
}

// Compares only the mesh pointer and the part count, so renamed or re-parented bones need an
// explicit RebindBones.
void SkinnedMeshRenderer::BindIfNeeded() const {
    if (boundMesh_ != sharedMesh.get() || bones_.size() != (sharedMesh ? sharedMesh->parts.size() : 0))
        RebindBones();
}

Mat4 SkinnedMeshRenderer::PartMatrix(size_t i) const {
    Transform* bone = bones_[i].get();
    // A bone that has gone since binding falls back to the renderer's own transform.
    if (!bone) bone = transform();
    return bone->localToWorldMatrix() * sharedMesh->partMatrices[i];
}

Bounds SkinnedMeshRenderer::bounds() const {
    BindIfNeeded();
    if (!sharedMesh || sharedMesh->parts.empty()) return {transform()->position(), Vec3(0)};
    // Inverted start values let the first part set both corners. Parts spanning 0..1 and 2..4 on x
    // end as centre 2, half-size 2.
    Vec3 lo(1e30f), hi(-1e30f);
    for (size_t i = 0; i < bones_.size(); ++i) {
        Bounds b = TransformBounds(sharedMesh->parts[i].mesh->bounds(), PartMatrix(i));
        lo = glm::min(lo, b.min());
        hi = glm::max(hi, b.max());
    }
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

bool SkinnedMeshRenderer::Submit(RenderDevice& device) {
    if (!sharedMesh) return false;
    BindIfNeeded();
    bool any = false;
    const auto& parts = sharedMesh->parts;
    for (size_t i = 0; i < parts.size(); ++i)
        any |= device.Draw(*parts[i].mesh, DrawMaterial(parts[i].material), PartMatrix(i));
    return any;
}

}  // namespace kezo::platform
