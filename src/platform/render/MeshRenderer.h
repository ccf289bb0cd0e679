#pragma once
// Components that draw: MeshRenderer draws one mesh at its object's transform; SkinnedMeshRenderer
// draws an articulated model, each rigid part following its bone's transform. Both hold a list of
// shared materials; material() gives the renderer its own copy to change (a texture offset, a
// colour) without touching other users of the shared one.
//
// Scene fields: MeshRenderer { "mesh": "Box", "materials": ["Crate", {"color": "#ff0000"}] };
// SkinnedMeshRenderer { "sharedMesh": "Fighter", "materials": [...], "rootBone": "Model" }.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/RenderAssets.h"

namespace kezo::platform {

class Mesh;
class RenderDevice;

// What every drawing component shares. Not created by scene files itself.
class Renderer : public Component {
  public:
    // Shared materials, one per sub-mesh (or per part's material index).
    std::vector<std::shared_ptr<Material>> materials;

    Renderer() = default;
    // A copy uses the same materials, instances included, as shared ones.
    Renderer(const Renderer& other);
    ~Renderer() override;

    // Type of `Ref<Renderer>` fields; scene files cannot create a bare Renderer.
    static const TypeInfo& StaticType();

    // This renderer's own copy of its first material, made on first use; nullptr without any.
    Material* material() { return GetMaterialInstance(0); }
    // This renderer's own copy of material `index`, made on first use; nullptr when out of range.
    Material* GetMaterialInstance(int index);
    // The first shared material (nullptr without any).
    const std::shared_ptr<Material>& sharedMaterial() const;
    // Puts `material` in the first slot, shared as it is.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // Same as SetSharedMaterial: the renderer draws with `material` from now on.
    void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }

    // True when some camera drew part of it in the last rendered frame.
    bool isVisible() const { return visible_; }
    // World-space bounds of what it draws.
    virtual Bounds bounds() const = 0;

    // Engine use: queues its draws on the open view; true when any was inside it.
    virtual bool Submit(RenderDevice& device) = 0;
    // Engine use: every enabled renderer on an active object.
    static const std::vector<Renderer*>& enabledRenderers();
    void SetVisibleForFrame(bool visible) { visible_ = visible; }

    void OnEnable() override;
    void OnDisable() override;

  protected:
    // The material drawn for slot `index` (the last one for indices past the end; a magenta
    // stand-in when there is none, so a missing material shows).
    const Material& DrawMaterial(int index) const;

  private:
    void Unregister();

    // The copies material() made, per slot; held so that no other material can take an address
    // that would pass for one of them.
    std::vector<std::shared_ptr<Material>> instances_;
    bool visible_ = false;
    int registrySlot_ = -1;
};

class MeshRenderer : public Renderer {
    KEZO_COMPONENT(MeshRenderer)
  public:
    std::shared_ptr<Mesh> mesh;  // a primitive or mesh asset; nothing is drawn without one

    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other) = default;

    Bounds bounds() const override;
    bool Submit(RenderDevice& device) override;
};

class SkinnedMeshRenderer : public Renderer {
    KEZO_COMPONENT(SkinnedMeshRenderer)
  public:
    std::shared_ptr<ArticulatedMesh> sharedMesh;  // the parts; swapping it re-finds the bones
    Ref<Transform> rootBone;  // bones are found by name below it; empty = below this object's parent

    SkinnedMeshRenderer() = default;
    SkinnedMeshRenderer(const SkinnedMeshRenderer& other);

    // Finds the part bones again (after the model's hierarchy changed).
    void RebindBones() const;

    Bounds bounds() const override;
    bool Submit(RenderDevice& device) override;

  private:
    void BindIfNeeded() const;
    // Where part i sits in the world.
    Mat4 PartMatrix(size_t i) const;

    // Bones are found on first use after a mesh swap, from whichever call comes first.
    mutable const ArticulatedMesh* boundMesh_ = nullptr;
    mutable std::vector<Ref<Transform>> bones_;
};

}  // namespace kezo::platform
