#pragma once
// Sprites: a part of a texture that an Image draws, with an optional nine-slice border.
//
// A sprite field in a scene file names a sprite or describes one inline:
//   "sprite": "ui/icons/lock.png"                      a texture file under assets/ (whole image)
//   "sprite": "ButtonRound"                            assets/ui/sprites/ButtonRound.json
//   "sprite": "builtin/RoundedRect"                    a built-in generated shape (see below)
//   "sprite": {"shape": "circle", "size": 48}          an inline definition
// Definitions (files or inline) are either a texture part
//   {"texture": "ui/atlas.png", "rect": [x, y, w, h], "border": [l, b, r, t], "pixelsPerUnit": 100}
// (rect and border in texture pixels, rect from the top-left; pixelsPerUnit 100 draws one texture
// pixel per canvas unit) or a generated shape, white so that the Image colour tints it:
//   {"shape": "roundedRect", "size": [w, h], "radius": r, "thickness": t}   t > 0: outline only
//   {"shape": "circle", "size": d}      {"shape": "ring", "size": d, "thickness": t}
//   {"shape": "gradient", "from": [r, g, b, a], "to": [r, g, b, a], "direction": "vertical"}
// Shape sizes are canvas units; "resolution" (default 2) sets texture pixels per canvas unit.
// Rounded rectangles carry their corner radius as a nine-slice border.
// Built-ins: builtin/White, builtin/RoundedRect, builtin/Frame, builtin/Circle, builtin/Ring,
// builtin/Gradient.
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"
#include "platform/render/CameraMath.h"

namespace kezo::platform {

class Texture;

class Sprite {
  public:
    // A sprite showing the block of `texture` whose top-left pixel is (x, y) and size w x h.
    Sprite(std::shared_ptr<Texture> texture, int x, int y, int w, int h);
    // A sprite showing the whole texture.
    explicit Sprite(std::shared_ptr<Texture> texture);

    const std::shared_ptr<Texture>& texture() const { return texture_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Texture coordinates of the sprite's block (origin bottom-left).
    const ScreenRect& uv() const { return uv_; }
    // Size of the block in texture pixels.
    Vec2 pixelSize() const { return pixelSize_; }
    // Nine-slice border in texture pixels: left, bottom, right, top.
    const Vec4& border() const { return border_; }
    void SetBorder(const Vec4& border) { border_ = border; }
    // Texture density: pixelsPerUnit / 100 texture pixels make one canvas unit (100: one pixel
    // per unit; 200: two, for sharper edges on large screens).
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    void SetPixelsPerUnit(float ppu) { pixelsPerUnit_ = ppu > 0 ? ppu : 100.0f; }
    // Natural size in canvas units.
    Vec2 size() const { return pixelSize_ * (100.0f / pixelsPerUnit_); }
    // Border in canvas units (left, bottom, right, top).
    Vec4 borderUnits() const { return border_ * (100.0f / pixelsPerUnit_); }

    // Loads a sprite by name (see the header comment), sharing loaded ones. On failure returns
    // nullptr and sets `error` to a message naming the sprite and the reason.
    static std::shared_ptr<Sprite> Load(const std::string& name, std::string* error);
    // Builds a sprite from a definition (see the header comment); on failure returns nullptr with
    // the error in `ctx`, at the definition's path.
    static std::shared_ptr<Sprite> FromDefinition(JsonRef definition, LoadContext& ctx);
    // Forgets every shared sprite (tests; assets directory changes).
    static void ClearCache();

  private:
    std::shared_ptr<Texture> texture_;
    std::string name_;
    ScreenRect uv_{0, 0, 1, 1};
    Vec2 pixelSize_{1, 1};
    Vec4 border_{0};
    float pixelsPerUnit_ = 100.0f;
};

using SpritePtr = std::shared_ptr<Sprite>;

// Generated shapes (white, anti-aliased, alpha in the coverage). Sizes in texture pixels.
namespace shapes {
// A rounded rectangle; `thickness` > 0 keeps only an outline of that width. Border = radius.
SpritePtr RoundedRect(int width, int height, float radius, float thickness, float pixelsPerUnit);
// A filled disc of diameter `size`.
SpritePtr Circle(int size, float pixelsPerUnit);
// A ring of outer diameter `size` and width `thickness`.
SpritePtr Ring(int size, float thickness, float pixelsPerUnit);
// A colour ramp from `from` to `to`, bottom to top (vertical) or left to right.
SpritePtr Gradient(const Color& from, const Color& to, bool vertical);
}  // namespace shapes

// Sprite fields read a name or an inline definition.
template <>
struct FieldTraits<std::shared_ptr<Sprite>> {
    static bool Read(std::shared_ptr<Sprite>& out, JsonRef v, LoadContext& ctx);
    static void Remap(std::shared_ptr<Sprite>&, const RefRemap&) {}
};

}  // namespace kezo::platform
