/*
 * Stores a material's textures, offsets and scales in named slots, found by a linear search.
 * Getters return defaults for an unknown name and add nothing, while setters go through FindOrAdd.
 */
#include "platform/render/Material.h"

#include "platform/render/Texture.h"

namespace kezo::platform {

const Material::Slot* Material::Find(std::string_view slot) const {
    for (const Slot& s : slots_)
        if (s.name == slot) return &s;
    return nullptr;
}

Material::Slot& Material::FindOrAdd(std::string_view slot) {
    for (Slot& s : slots_)
        if (s.name == slot) return s;
    // Growing the vector can move the slots, so references into them, including those from
    // GetTexture, may dangle after this.
    slots_.push_back({std::string(slot), nullptr, Vec2(0), Vec2(1)});
    return slots_.back();
}

const std::shared_ptr<Texture>& Material::GetTexture(std::string_view slot) const {
    // Static because the caller receives a reference that must outlive this call.
    static const std::shared_ptr<Texture> none;
    const Slot* s = Find(slot);
    return s ? s->texture : none;
}

void Material::SetTexture(std::string_view slot, std::shared_ptr<Texture> texture) {
    FindOrAdd(slot).texture = std::move(texture);
}

Vec2 Material::GetTextureOffset(std::string_view slot) const {
    const Slot* s = Find(slot);
    return s ? s->offset : Vec2(0);
}

void Material::SetTextureOffset(std::string_view slot, const Vec2& offset) {
    FindOrAdd(slot).offset = offset;
}

Vec2 Material::GetTextureScale(std::string_view slot) const {
    const Slot* s = Find(slot);
    return s ? s->scale : Vec2(1);
}

void Material::SetTextureScale(std::string_view slot, const Vec2& scale) {
    FindOrAdd(slot).scale = scale;
}

Vec4 Material::mainTextureTransform() const {
    const Slot* s = Find(kMainTex);
    // Scale (2, 2) with offset (0.5, 0) gives (2, 2, 0.5, 0); the fallback leaves coordinates
    // unchanged.
    return s ? Vec4(s->scale, s->offset) : Vec4(1, 1, 0, 0);
}

}  // namespace kezo::platform
