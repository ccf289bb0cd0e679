/*
 * Makes sprites from image files, from shapes drawn in memory and from JSON definitions.
 * Sprite::Load sorts a name into built-in, image file or definition file, while the field reader
 * at the end also accepts a definition written inline; both definition routes meet in
 * FromDefinition. Finished sprites go into one mutex-guarded cache, keyed by name, path or inline
 * text, so equal requests share an object. Drawn shapes are white with the outline in alpha,
 * computed from a distance function. Failures are reported through the LoadContext or the error
 * string, and the result is null.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Resources.h"
#include "platform/render/Texture.h"

namespace kezo::platform {

Sprite::Sprite(std::shared_ptr<Texture> texture, int x, int y, int w, int h) : texture_(std::move(texture)) {
    // The parameter has been moved from, so the member is used. Without a texture the name and UV
    // rectangle keep their defaults, but the size is still set.
    if (texture_) {
        name_ = texture_->name();
        uv_ = texture_->UvRectOfPixels(x, y, w, h);
    }
    pixelSize_ = Vec2(static_cast<float>(w), static_cast<float>(h));
}

// A null texture counts as one pixel by one.
Sprite::Sprite(std::shared_ptr<Texture> texture)
    : Sprite(texture, 0, 0, texture ? texture->width() : 1, texture ? texture->height() : 1) {}

// ---- Generated shapes ----------------------------------------------------------------------

namespace {

// Fills a white texture whose alpha is the coverage of a signed distance (negative inside),
// sampled at pixel centres, measured in pixels from the texture centre.
template <class Distance>
std::shared_ptr<Texture> CoverageTexture(const std::string& name, int w, int h, Distance distance) {
    // At least one pixel, so a size of zero still makes a valid buffer.
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Every byte starts at 255 and only alpha is overwritten, so colour stays white where the edge
    // fades out and filtering does not darken it.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For a width of 4 the pixel centres lie at -1.5, -0.5, 0.5 and 1.5.
            Vec2 p(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f);
            // Spreads the edge over one pixel: distance -0.5 is fully covered, 0 is half covered
            // and 0.5 is clear.
            float coverage = std::clamp(0.5f - distance(p), 0.0f, 1.0f);
            px[(static_cast<size_t>(y) * w + x) * 4 + 3] =
                static_cast<uint8_t>(std::lround(coverage * 255.0f));
        }
    auto t = Texture::FromPixels(name, w, h, px.data());
    t->SetWrap(TextureWrap::Clamp);
    t->SetFilter(TextureFilter::Mipmapped);
    return t;
}

float RoundedBoxDistance(Vec2 p, Vec2 half, float r) {
    // Shrinks the box by the radius and measures from that inner box. With half size 47 and radius
    // 32, the point (47, 0) gives q = (32, -15), a length of 32, and 32 - 32 = 0, exactly on the
    // edge. The min term counts only inside the inner box, where both parts of q are negative.
    Vec2 q = glm::abs(p) - half + Vec2(r);
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

}  // namespace

namespace shapes {

SpritePtr RoundedRect(int width, int height, float radius, float thickness, float pixelsPerUnit) {
    // A radius above half the shorter side would make the corner arcs overlap.
    radius = std::clamp(radius, 0.0f, std::min(width, height) * 0.5f);
    // Leave a pixel of clear margin so the anti-aliased edge is not cut by the texture edge.
    Vec2 half(width * 0.5f - 1.0f, height * 0.5f - 1.0f);
    auto tex = CoverageTexture("RoundedRect", width, height, [&](Vec2 p) {
        float d = RoundedBoxDistance(p, half, radius);
        // For a frame, the second term cuts out everything deeper than the thickness: with 6, a
        // depth of 3 gives -3 and is drawn, while a depth of 10 gives 4 and is clear.
        return thickness > 0 ? std::max(d, -d - thickness) : d;
    });
    auto s = std::make_shared<Sprite>(tex);
    // The border must hold the whole corner or frame plus the clear margin pixel, so that
    // stretching the middle does not distort them: radius 32 gives 33.
    float b = std::ceil(std::max(radius, thickness) + 1.0f);
    // Opposite borders may at most meet in the middle.
    b = std::min(b, std::floor(std::min(width, height) * 0.5f));
    s->SetBorder(Vec4(b, b, b, b));
    s->SetPixelsPerUnit(pixelsPerUnit);
    return s;
}

SpritePtr Circle(int size, float pixelsPerUnit) {
    // Leaves the same clear margin pixel as RoundedRect.
    float r = size * 0.5f - 1.0f;
    auto s = std::make_shared<Sprite>(
        CoverageTexture("Circle", size, size, [&](Vec2 p) { return glm::length(p) - r; }));
    s->SetPixelsPerUnit(pixelsPerUnit);
    return s;
}

SpritePtr Ring(int size, float thickness, float pixelsPerUnit) {
    float r = size * 0.5f - 1.0f;
    auto s = std::make_shared<Sprite>(CoverageTexture("Ring", size, size, [&](Vec2 p) {
        float l = glm::length(p);
        // Inside the ring both terms are negative. With r 127 and thickness 24, a distance of 115
        // gives -12, while 100 lies in the hole and gives 3.
        return std::max(l - r, (r - thickness) - l);
    }));
    s->SetPixelsPerUnit(pixelsPerUnit);
    return s;
}

SpritePtr Gradient(const Color& from, const Color& to, bool vertical) {
    const int n = 256;
    // The ramp needs resolution only along its direction; across it all texels are equal, so two
    // are enough.
    int w = vertical ? 2 : n, h = vertical ? n : 2;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stored top first; the ramp runs from the bottom row (vertical) or left.
            float t = vertical ? 1.0f - (y + 0.5f) / h : (x + 0.5f) / w;
            // Alpha is blended like the colour channels, without premultiplying. Sampling at texel
            // centres still reaches both ends: a channel going from 0 to 1 starts at 0.5 / 256,
            // which rounds to 0, and ends at 255.5 / 256, which rounds to 255.
            float c[4] = {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                          from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
            for (int k = 0; k < 4; ++k)
                px[(static_cast<size_t>(y) * w + x) * 4 + k] =
                    static_cast<uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
        }
    auto tex = Texture::FromPixels("Gradient", w, h, px.data());
    tex->SetWrap(TextureWrap::Clamp);
    tex->SetFilter(TextureFilter::Linear);
    // Sample the middle of the texels across the ramp so that stretching never blends the edge.
    auto s = std::make_shared<Sprite>(tex);
    return s;
}

}  // namespace shapes

// ---- Definitions ---------------------------------------------------------------------------

namespace {

// A texture part: {"texture", "rect", "border", "pixelsPerUnit", "filter"}.
struct TexturePart {
    std::string texture;
    std::optional<std::array<float, 4>> rect;  // the whole texture when absent
    std::array<float, 4> border{0, 0, 0, 0};
    float pixelsPerUnit = 100;
    std::optional<TextureFilter> filter;  // "mipmapped", the default, leaves the texture as loaded

    static void Reflect(RecordBuilder<TexturePart>& r) {
        // The choice "mipmapped" maps to an empty optional, so it reads the same as leaving the
        // filter out.
        r.Field("texture", &TexturePart::texture)
            .Required()
            .Field("rect", &TexturePart::rect)
            .Field("border", &TexturePart::border)
            .Field("pixelsPerUnit", &TexturePart::pixelsPerUnit)
            .Choice(
                "filter", &TexturePart::filter,
                {{"nearest", TextureFilter::Nearest}, {"linear", TextureFilter::Linear}, {"mipmapped", {}}})
            .Check([](TexturePart& t, JsonRef, LoadContext& ctx) {
                return t.pixelsPerUnit > 0 || ctx.FailAt("pixelsPerUnit", "must be above 0");
            });
    }
};

// A shape's size: a number (square) or [width, height], in canvas units.
struct ShapeSize {
    // Wrapped in a type of its own so that the reading rule below applies to shape sizes and not
    // to other Vec2 fields.
    Vec2 value;
};

bool CheckResolution(float resolution, LoadContext& ctx) {
    // Resolution is texture pixels per canvas unit; the upper bound limits how far a small size
    // can grow.
    return (resolution > 0 && resolution <= 8) || ctx.FailAt("resolution", "must be above 0 and at most 8");
}

bool CheckSize(Vec2 size, float resolution, LoadContext& ctx) {
    // Each side is checked in texture pixels, since those decide the memory used: 1024 units pass
    // at resolution 4 but not at 8, which would need 8192.
    return (size.x > 0 && size.y > 0 && size.x * resolution <= 4096 && size.y * resolution <= 4096) ||
           ctx.FailAt("size", "must be above 0 and at most 4096 texture pixels");
}

// The members of the shapes drawn at a size: "shape", "size", "thickness", "resolution".
template <class T>
void SizedShapeMembers(RecordBuilder<T>& r) {
    r.Field("shape", &T::shape)
        .Required()
        .Field("size", &T::size)
        .Field("thickness", &T::thickness)
        .Field("resolution", &T::resolution)
        .Check([](T& s, JsonRef, LoadContext& ctx) {
            // Round shapes use the width for both sides, so a height that is never used cannot
            // fail the check.
            const Vec2 size = T::kRound ? Vec2(s.size.value.x) : s.size.value;
            return CheckResolution(s.resolution, ctx) && CheckSize(size, s.resolution, ctx);
        });
}

struct RoundedRectShape {
    static constexpr bool kRound = false;
    // Repeats the key by which FromDefinition has already chosen this record.
    std::string shape;
    ShapeSize size{Vec2(48, 48)};
    // Zero means a filled shape; anything above it draws a frame of that width. Like size and
    // radius it is in canvas units and is scaled by the resolution later.
    float thickness = 0;
    float resolution = 2;
    float radius = 12;

    static void Reflect(RecordBuilder<RoundedRectShape>& r) {
        SizedShapeMembers(r);
        r.Field("radius", &RoundedRectShape::radius);
    }
};

// A circle or a ring; only the width of the size counts.
struct DiscShape {
    static constexpr bool kRound = true;
    std::string shape;
    ShapeSize size{Vec2(64, 64)};
    // Read for circles too, but only rings use it.
    float thickness = 8;
    float resolution = 2;

    static void Reflect(RecordBuilder<DiscShape>& r) { SizedShapeMembers(r); }
};

struct GradientShape {
    std::string shape;
    Color from{1, 1, 1, 1};
    Color to{0, 0, 0, 1};
    // Written as "direction" in the definition; the words map straight to this flag.
    bool vertical = true;

    static void Reflect(RecordBuilder<GradientShape>& r) {
        r.Field("shape", &GradientShape::shape)
            .Required()
            .Field("from", &GradientShape::from)
            .Field("to", &GradientShape::to)
            .Choice("direction", &GradientShape::vertical, {{"vertical", true}, {"horizontal", false}});
    }
};

}  // namespace

template <>
struct FieldTraits<ShapeSize> {
    static bool Read(ShapeSize& out, JsonRef v, LoadContext& ctx) {
        if (v.isNumber()) {
            float side = 0;
            if (!FieldTraits<float>::Read(side, v, ctx)) return false;
            // One number is a square: 64 becomes (64, 64).
            out.value = Vec2(side);
            return true;
        }
        std::array<float, 2> pair{};
        if (!v.isArray())
            return ctx.Fail(std::string("expected a number or [width, height], found ") + v.typeName());
        if (!FieldTraits<std::array<float, 2>>::Read(pair, v, ctx)) return false;
        out.value = Vec2(pair[0], pair[1]);
        return true;
    }
    // A size holds no object references, so there is nothing to remap.
    static void Remap(ShapeSize&, const RefRemap&) {}
};

namespace {

bool SafeRelativePath(const std::string& path) {
    // Empty names, absolute paths and backslashes are refused before the path is split into parts.
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

bool HasImageExtension(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    // Lower-casing lets ".PNG" match. The unsigned char parameter matters because std::tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp";
}

std::mutex& CacheMutex() {
    // A local static is built on first use, so the cache and its lock also work during static
    // initialisation. Every access to Cache() must hold this mutex.
    static std::mutex m;
    return m;
}
std::map<std::string, SpritePtr>& Cache() {
    static std::map<std::string, SpritePtr> cache;
    return cache;
}

SpritePtr LoadTextureSprite(const std::string& relative, LoadContext& ctx) {
    // The comma reports the failure and then yields the null result; the same form is used in
    // FromDefinition.
    if (!SafeRelativePath(relative))
        return ctx.Fail("texture path '" + relative + "' must stay inside the assets directory"), nullptr;
    std::string texError;
    auto tex = Texture::Load(Resources::AssetPath(relative), &texError);
    if (!tex) return ctx.Fail(texError), nullptr;
    tex->SetWrap(TextureWrap::Clamp);
    return std::make_shared<Sprite>(tex);
}

SpritePtr Builtin(const std::string& name) {
    // Sizes here are texture pixels already, and 200 pixels per unit is what a definition with
    // resolution 2 gets. An unknown name gives null, which Load turns into a message.
    if (name == "builtin/White") return std::make_shared<Sprite>(Texture::White());
    if (name == "builtin/RoundedRect") return shapes::RoundedRect(96, 96, 32, 0, 200);
    if (name == "builtin/Frame") return shapes::RoundedRect(96, 96, 32, 6, 200);
    if (name == "builtin/Circle") return shapes::Circle(256, 200);
    if (name == "builtin/Ring") return shapes::Ring(256, 24, 200);
    if (name == "builtin/Gradient") return shapes::Gradient(Color(1, 1, 1, 1), Color(1, 1, 1, 0), true);
    return nullptr;
}

}  // namespace

SpritePtr Sprite::FromDefinition(JsonRef def, LoadContext& ctx) {
    if (!def.isObject())
        return ctx.Fail(std::string("expected a sprite definition object, found ") + def.typeName()), nullptr;
    // A definition with both "texture" and "shape" is treated as a texture.
    if (def.has("texture")) {
        TexturePart part;
        if (!ReadRecord(part, def, ctx)) return nullptr;
        SpritePtr whole;
        {
            // Puts errors from loading the file under the "texture" member.
            LoadScope at(ctx, "texture");
            whole = LoadTextureSprite(part.texture, ctx);
        }
        if (!whole) return nullptr;
        const auto& tex = whole->texture();
        const std::array<float, 4> rect = part.rect.value_or(
            std::array<float, 4>{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())});
        // The part must have an area and lie within the image: in a 64 pixel wide texture, x 32
        // with width 40 ends at 72 and is refused.
        if (rect[2] <= 0 || rect[3] <= 0 || rect[0] < 0 || rect[1] < 0 || rect[0] + rect[2] > tex->width() ||
            rect[1] + rect[3] > tex->height()) {
            return ctx.FailAt("rect", "outside the " + std::to_string(tex->width()) + "x" +
                                          std::to_string(tex->height()) + " texture"),
                   nullptr;
        }
        if (part.filter) tex->SetFilter(*part.filter);
        auto s = std::make_shared<Sprite>(tex, static_cast<int>(rect[0]), static_cast<int>(rect[1]),
                                          static_cast<int>(rect[2]), static_cast<int>(rect[3]));
        s->SetBorder(Vec4(part.border[0], part.border[1], part.border[2], part.border[3]));
        s->SetPixelsPerUnit(part.pixelsPerUnit);
        return s;
    }
    if (!def.has("shape")) return ctx.Fail("a sprite definition needs \"texture\" or \"shape\""), nullptr;
    size_t kind = 0;
    {
        LoadScope at(ctx, "shape");
        // kind becomes the position in this list, so its order must match the branches below.
        if (!ReadChoice(kind, def.find("shape"), ctx, {"roundedRect", "circle", "ring", "gradient"}))
            return nullptr;
    }
    auto texels = [](float units, float resolution) {
        // At least two texels per side, however small the size: 0.3 units at resolution 2 would
        // round to 1.
        return std::max(2, static_cast<int>(std::lround(units * resolution)));
    };
    if (kind == 0) {
        RoundedRectShape r;
        if (!ReadRecord(r, def, ctx)) return nullptr;
        // Lengths and pixels per unit grow by the same factor, so resolution adds detail without
        // changing the size on the canvas: 48 units at resolution 2 are 96 texels at 200 per unit,
        // the same ratio as 48 at 100.
        return shapes::RoundedRect(texels(r.size.value.x, r.resolution), texels(r.size.value.y, r.resolution),
                                   r.radius * r.resolution, r.thickness * r.resolution,
                                   100.0f * r.resolution);
    }
    if (kind == 1 || kind == 2) {
        DiscShape d;
        if (!ReadRecord(d, def, ctx)) return nullptr;
        const int size = texels(d.size.value.x, d.resolution);
        return kind == 1 ? shapes::Circle(size, 100.0f * d.resolution)
                         : shapes::Ring(size, d.thickness * d.resolution, 100.0f * d.resolution);
    }
    GradientShape g;
    if (!ReadRecord(g, def, ctx)) return nullptr;
    // Gradients have no size or resolution and keep the sprite's default pixels per unit.
    return shapes::Gradient(g.from, g.to, g.vertical);
}

SpritePtr Sprite::Load(const std::string& name, std::string* error) {
    // Built-in names are not files, so they serve as their own key; other names use their asset
    // path.
    std::string key = name.rfind("builtin/", 0) == 0 ? name : Resources::AssetPath(name);
    {
        // Held for the lookup only, so that slow file work and drawing do not block other threads.
        std::lock_guard lock(CacheMutex());
        auto it = Cache().find(key);
        if (it != Cache().end()) return it->second;
    }
    SpritePtr s;
    std::string where = "sprite '" + name + "'";
    if (name.rfind("builtin/", 0) == 0) {
        s = Builtin(name);
        if (!s && error)
            *error = where +
                     ": no such built-in sprite (builtin/White, builtin/RoundedRect, builtin/Frame, "
                     "builtin/Circle, builtin/Ring, builtin/Gradient)";
    } else if (!SafeRelativePath(name)) {
        if (error) *error = where + ": the name must be a path inside the assets directory";
    } else {
        LoadContext ctx;
        // The extension decides the route: with one of the image types the name is the file
        // itself, otherwise "hud/button" means ui/sprites/hud/button.json.
        if (HasImageExtension(name)) {
            ctx.file = where;
            s = LoadTextureSprite(name, ctx);
        } else {
            ctx.file = Resources::AssetPath("ui/sprites/" + name + ".json");
            JsonDocument doc;
            if (ParseDocumentFile(doc, ctx)) s = FromDefinition(doc.root(), ctx);
        }
        if (!s && error) *error = ctx.error();
    }
    // Failures are not cached, so a later call tries again.
    if (!s) return nullptr;
    // Named before it enters the cache, where other threads can reach it.
    s->SetName(name);
    std::lock_guard lock(CacheMutex());
    Cache()[key] = s;
    return s;
}

void Sprite::ClearCache() {
    std::lock_guard lock(CacheMutex());
    // Sprites still held elsewhere live on through their shared pointers; only later loads build
    // new ones.
    Cache().clear();
}

bool FieldTraits<std::shared_ptr<Sprite>>::Read(std::shared_ptr<Sprite>& out, JsonRef v, LoadContext& ctx) {
    // An explicit null clears the field and counts as success.
    if (v.isNull()) {
        out.reset();
        return true;
    }
    std::string error;
    if (v.isString()) {
        out = Sprite::Load(v.asString(), &error);
    } else if (v.isObject()) {
        // The definition's text is the key, so identical inline definitions share one sprite. The
        // prefix marks them off from named entries.
        std::string key = "inline:" + v.dump();
        {
            std::lock_guard lock(CacheMutex());
            auto it = Cache().find(key);
            if (it != Cache().end()) {
                out = it->second;
                return true;
            }
        }
        out = Sprite::FromDefinition(v, ctx);
        // FromDefinition has already reported to ctx, so nothing is added here.
        if (!out) return false;
        out->SetName("inline");
        std::lock_guard lock(CacheMutex());
        Cache()[key] = out;
    } else {
        return ctx.Fail(std::string("expected a sprite name or definition, found ") + v.typeName());
    }
    // Reached with null only from a named load, whose message came back in error rather than in
    // ctx.
    if (!out) return ctx.Fail(error);
    return true;
}

namespace {
// The initialiser runs for its side effect, registering Load as the loader for Sprite before main;
// the value itself is not read.
[[maybe_unused]] const bool kSpriteLoaderRegistered = [] {
    AssetLoaders::Register(typeid(Sprite),
                           [](const std::string& name, std::string* error) -> std::shared_ptr<void> {
                               return Sprite::Load(name, error);
                           });
    return true;
}();
}  // namespace

}  // namespace kezo::platform
