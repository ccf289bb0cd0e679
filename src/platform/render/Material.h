#pragma once
// How a surface looks: a colour with alpha, textures in named slots each with an offset and
// scale, lighting and blending. Copying a material makes an independent instance (textures stay
// shared), which is what a renderer's own material is.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {

class Texture;

enum class BlendMode {
    Opaque,       // drawn first, writes depth
    Transparent,  // alpha-blended after the opaque pass, sorted back to front, no depth writes
    Additive,     // like Transparent but adds its colour (glows, sparks)
};

class Material {
  public:
    // The slot the shader samples; the others are kept for the game to read back.
    static constexpr std::string_view kMainTex = "_MainTex";

    Material() = default;
    explicit Material(std::string name, Color color = {}) : name(std::move(name)), color(color) {}

    std::string name;
    Color color;  // multiplies the main texture
    BlendMode blend = BlendMode::Opaque;
    bool lit = true;           // false: colour and texture as they are, no light or ambient
    bool doubleSided = false;  // draw back faces too
    int sortOrder = 0;         // among transparent draws: higher draws later (on top)

    // Texture of a slot; nullptr when the slot is empty or unknown.
    const std::shared_ptr<Texture>& GetTexture(std::string_view slot) const;
    // Puts a texture in a slot (created on first use); nullptr empties it.
    void SetTexture(std::string_view slot, std::shared_ptr<Texture> texture);
    // Offset added to texture coordinates of a slot, in texture units ((1, 0) is one image width).
    Vec2 GetTextureOffset(std::string_view slot) const;
    void SetTextureOffset(std::string_view slot, const Vec2& offset);
    // Scale applied to texture coordinates of a slot before the offset ((2, 2) repeats twice).
    Vec2 GetTextureScale(std::string_view slot) const;
    void SetTextureScale(std::string_view slot, const Vec2& scale);
    // True when the slot has been given a texture, offset or scale.
    bool HasSlot(std::string_view slot) const { return Find(slot) != nullptr; }

    // Shortcuts for "_MainTex".
    const std::shared_ptr<Texture>& mainTexture() const { return GetTexture(kMainTex); }
    void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture(kMainTex, std::move(texture)); }
    // (scale.x, scale.y, offset.x, offset.y) of "_MainTex", as the shader takes it.
    Vec4 mainTextureTransform() const;

  private:
    struct Slot {
        std::string name;
        std::shared_ptr<Texture> texture;
        Vec2 offset{0};
        Vec2 scale{1};
    };
    const Slot* Find(std::string_view slot) const;
    Slot& FindOrAdd(std::string_view slot);

    std::vector<Slot> slots_;
};

}  // namespace kezo::platform

KEZO_ENUM_NAMES(kezo::platform::BlendMode, {"Opaque", 0}, {"Transparent", 1}, {"Additive", 2})

namespace kezo::platform {
// Scene and template fields holding a material take a material asset name or, inline, a material
// description object (the material file format, see RenderAssets.h).
template <>
struct FieldTraits<std::shared_ptr<Material>> {
    static bool Read(std::shared_ptr<Material>& out, JsonRef v, LoadContext& ctx);
    static void Remap(std::shared_ptr<Material>&, const RefRemap&) {}
};
}  // namespace kezo::platform
