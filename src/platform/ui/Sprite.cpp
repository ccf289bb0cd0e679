#include "platform/ui/Sprite.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Resources.h"
#include "platform/render/Texture.h"

namespace kezo::platform {

Sprite::Sprite(std::shared_ptr<Texture> texture, int x, int y, int w, int h) : texture_(std::move(texture)) {
    if (texture_) {
        name_ = texture_->name();
        uv_ = texture_->UvRectOfPixels(x, y, w, h);
    }
    pixelSize_ = Vec2(static_cast<float>(w), static_cast<float>(h));
}

Sprite::Sprite(std::shared_ptr<Texture> texture)
    : Sprite(texture, 0, 0, texture ? texture->width() : 1, texture ? texture->height() : 1) {}

// ---- Generated shapes ----------------------------------------------------------------------

namespace {

// Fills a white texture whose alpha is the coverage of a signed distance (negative inside),
// sampled at pixel centres, measured in pixels from the texture centre.
template <class Distance>
std::shared_ptr<Texture> CoverageTexture(const std::string& name, int w, int h, Distance distance) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vec2 p(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f);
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
    Vec2 q = glm::abs(p) - half + Vec2(r);
    return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

}  // namespace

namespace shapes {

SpritePtr RoundedRect(int width, int height, float radius, float thickness, float pixelsPerUnit) {
    radius = std::clamp(radius, 0.0f, std::min(width, height) * 0.5f);
    // Leave a pixel of clear margin so the anti-aliased edge is not cut by the texture edge.
    Vec2 half(width * 0.5f - 1.0f, height * 0.5f - 1.0f);
    auto tex = CoverageTexture("RoundedRect", width, height, [&](Vec2 p) {
        float d = RoundedBoxDistance(p, half, radius);
        return thickness > 0 ? std::max(d, -d - thickness) : d;
    });
    auto s = std::make_shared<Sprite>(tex);
    float b = std::ceil(std::max(radius, thickness) + 1.0f);
    b = std::min(b, std::floor(std::min(width, height) * 0.5f));
    s->SetBorder(Vec4(b, b, b, b));
    s->SetPixelsPerUnit(pixelsPerUnit);
    return s;
}

SpritePtr Circle(int size, float pixelsPerUnit) {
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
        return std::max(l - r, (r - thickness) - l);
    }));
    s->SetPixelsPerUnit(pixelsPerUnit);
    return s;
}

SpritePtr Gradient(const Color& from, const Color& to, bool vertical) {
    const int n = 256;
    int w = vertical ? 2 : n, h = vertical ? n : 2;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stored top first; the ramp runs from the bottom row (vertical) or left.
            float t = vertical ? 1.0f - (y + 0.5f) / h : (x + 0.5f) / w;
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

struct DefReader {
    JsonRef def;
    std::string where;
    std::string* error;

    bool Fail(const std::string& member, const std::string& message) {
        if (error) *error = where + (member.empty() ? "" : "." + member) + ": " + message;
        return false;
    }
    bool Allow(std::initializer_list<const char*> members) {
        for (const std::string& k : def.keys()) {
            bool ok = false;
            for (const char* m : members)
                ok |= k == m;
            if (!ok) return Fail(k, "unknown member");
        }
        return true;
    }
    bool Number(const char* member, float& out) {
        JsonRef v = def.find(member);
        if (!v.valid()) return true;
        if (!v.isNumber()) return Fail(member, std::string("expected a number, found ") + v.typeName());
        out = static_cast<float>(v.asDouble());
        return true;
    }
    // A number (square) or a pair [w, h].
    bool Size(const char* member, Vec2& out) {
        JsonRef v = def.find(member);
        if (!v.valid()) return true;
        if (v.isNumber()) {
            out = Vec2(static_cast<float>(v.asDouble()));
            return true;
        }
        if (v.isArray() && v.size() == 2 && v[0].isNumber() && v[1].isNumber()) {
            out = Vec2(static_cast<float>(v[0].asDouble()), static_cast<float>(v[1].asDouble()));
            return true;
        }
        return Fail(member, "expected a number or [width, height]");
    }
    bool Floats(const char* member, float* out, size_t count) {
        JsonRef v = def.find(member);
        if (!v.valid()) return true;
        if (!v.isArray() || v.size() != count)
            return Fail(member, "expected " + std::to_string(count) + " numbers");
        for (size_t i = 0; i < count; ++i) {
            if (!v[i].isNumber()) return Fail(member, "expected " + std::to_string(count) + " numbers");
            out[i] = static_cast<float>(v[i].asDouble());
        }
        return true;
    }
    bool ColorValue(const char* member, Color& out) {
        JsonRef v = def.find(member);
        if (!v.valid()) return true;
        LoadContext ctx;
        if (!FieldTraits<Color>::Read(out, v, ctx)) return Fail(member, ctx.error());
        return true;
    }
};

bool SafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

bool HasImageExtension(const std::string& name) {
    std::string ext = std::filesystem::path(name).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp";
}

std::mutex& CacheMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, SpritePtr>& Cache() {
    static std::map<std::string, SpritePtr> cache;
    return cache;
}

SpritePtr LoadTextureSprite(const std::string& relative, const std::string& where, std::string* error) {
    if (!SafeRelativePath(relative)) {
        if (error) *error = where + ": texture path '" + relative + "' must stay inside the assets directory";
        return nullptr;
    }
    std::string texError;
    auto tex = Texture::Load(Resources::AssetPath(relative), &texError);
    if (!tex) {
        if (error) *error = where + ": " + texError;
        return nullptr;
    }
    tex->SetWrap(TextureWrap::Clamp);
    return std::make_shared<Sprite>(tex);
}

SpritePtr Builtin(const std::string& name) {
    if (name == "builtin/White") return std::make_shared<Sprite>(Texture::White());
    if (name == "builtin/RoundedRect") return shapes::RoundedRect(96, 96, 32, 0, 200);
    if (name == "builtin/Frame") return shapes::RoundedRect(96, 96, 32, 6, 200);
    if (name == "builtin/Circle") return shapes::Circle(256, 200);
    if (name == "builtin/Ring") return shapes::Ring(256, 24, 200);
    if (name == "builtin/Gradient") return shapes::Gradient(Color(1, 1, 1, 1), Color(1, 1, 1, 0), true);
    return nullptr;
}

}  // namespace

SpritePtr Sprite::FromDefinition(JsonRef def, const std::string& where, std::string* error) {
    DefReader r{def, where, error};
    if (!def.isObject()) {
        r.Fail("", std::string("expected a sprite definition object, found ") + def.typeName());
        return nullptr;
    }
    if (JsonRef texture = def.find("texture"); texture.valid()) {
        if (!r.Allow({"texture", "rect", "border", "pixelsPerUnit", "filter"})) return nullptr;
        if (!texture.isString()) {
            r.Fail("texture", "expected a path under the assets directory");
            return nullptr;
        }
        SpritePtr whole = LoadTextureSprite(texture.asString(), where, error);
        if (!whole) return nullptr;
        float rect[4] = {0, 0, static_cast<float>(whole->texture()->width()),
                         static_cast<float>(whole->texture()->height())};
        float border[4] = {0, 0, 0, 0};
        float ppu = 100;
        if (!r.Floats("rect", rect, 4) || !r.Floats("border", border, 4) || !r.Number("pixelsPerUnit", ppu))
            return nullptr;
        const auto& tex = whole->texture();
        if (rect[2] <= 0 || rect[3] <= 0 || rect[0] < 0 || rect[1] < 0 || rect[0] + rect[2] > tex->width() ||
            rect[1] + rect[3] > tex->height()) {
            r.Fail("rect", "outside the " + std::to_string(tex->width()) + "x" +
                               std::to_string(tex->height()) + " texture");
            return nullptr;
        }
        if (ppu <= 0) {
            r.Fail("pixelsPerUnit", "must be above 0");
            return nullptr;
        }
        if (JsonRef f = def.find("filter"); f.valid()) {
            std::string name = f.isString() ? f.asString() : "";
            if (name == "nearest")
                tex->SetFilter(TextureFilter::Nearest);
            else if (name == "linear")
                tex->SetFilter(TextureFilter::Linear);
            else if (name != "mipmapped") {
                r.Fail("filter", "expected \"nearest\", \"linear\" or \"mipmapped\"");
                return nullptr;
            }
        }
        auto s = std::make_shared<Sprite>(tex, static_cast<int>(rect[0]), static_cast<int>(rect[1]),
                                          static_cast<int>(rect[2]), static_cast<int>(rect[3]));
        s->SetBorder(Vec4(border[0], border[1], border[2], border[3]));
        s->SetPixelsPerUnit(ppu);
        return s;
    }
    JsonRef shape = def.find("shape");
    if (!shape.valid() || !shape.isString()) {
        r.Fail("", "a sprite definition needs \"texture\" or \"shape\"");
        return nullptr;
    }
    std::string kind = shape.asString();
    float resolution = 2;
    if (!r.Number("resolution", resolution)) return nullptr;
    if (resolution <= 0 || resolution > 8) {
        r.Fail("resolution", "must be above 0 and at most 8");
        return nullptr;
    }
    auto texels = [&](float units) { return std::max(2, static_cast<int>(std::lround(units * resolution))); };
    const float ppu = 100.0f * resolution;
    SpritePtr s;
    if (kind == "roundedRect") {
        if (!r.Allow({"shape", "size", "radius", "thickness", "resolution"})) return nullptr;
        Vec2 size(48, 48);
        float radius = 12, thickness = 0;
        if (!r.Size("size", size) || !r.Number("radius", radius) || !r.Number("thickness", thickness))
            return nullptr;
        if (size.x <= 0 || size.y <= 0 || size.x * resolution > 4096 || size.y * resolution > 4096) {
            r.Fail("size", "must be above 0 and at most 4096 texture pixels");
            return nullptr;
        }
        s = shapes::RoundedRect(texels(size.x), texels(size.y), radius * resolution, thickness * resolution,
                                ppu);
    } else if (kind == "circle" || kind == "ring") {
        if (!r.Allow({"shape", "size", "thickness", "resolution"})) return nullptr;
        Vec2 size(64, 64);
        float thickness = 8;
        if (!r.Size("size", size) || !r.Number("thickness", thickness)) return nullptr;
        if (size.x <= 0 || size.x * resolution > 4096) {
            r.Fail("size", "must be above 0 and at most 4096 texture pixels");
            return nullptr;
        }
        s = kind == "circle" ? shapes::Circle(texels(size.x), ppu)
                             : shapes::Ring(texels(size.x), thickness * resolution, ppu);
    } else if (kind == "gradient") {
        if (!r.Allow({"shape", "from", "to", "direction"})) return nullptr;
        Color from(1, 1, 1, 1), to(0, 0, 0, 1);
        if (!r.ColorValue("from", from) || !r.ColorValue("to", to)) return nullptr;
        bool vertical = true;
        if (JsonRef d = def.find("direction"); d.valid()) {
            std::string dir = d.isString() ? d.asString() : "";
            if (dir != "vertical" && dir != "horizontal") {
                r.Fail("direction", "expected \"vertical\" or \"horizontal\"");
                return nullptr;
            }
            vertical = dir == "vertical";
        }
        s = shapes::Gradient(from, to, vertical);
    } else {
        r.Fail("shape", "unknown shape '" + kind + "' (roundedRect, circle, ring, gradient)");
        return nullptr;
    }
    return s;
}

SpritePtr Sprite::Load(const std::string& name, std::string* error) {
    std::string key = name.rfind("builtin/", 0) == 0 ? name : Resources::AssetPath(name);
    {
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
    } else if (HasImageExtension(name)) {
        s = LoadTextureSprite(name, where, error);
    } else {
        std::string file = Resources::AssetPath("ui/sprites/" + name + ".json");
        JsonDocument doc;
        std::string parseError;
        if (!doc.ParseFile(file, &parseError)) {
            if (error) *error = where + ": " + parseError;
        } else {
            s = FromDefinition(doc.root(), file, error);
        }
    }
    if (!s) return nullptr;
    s->SetName(name);
    std::lock_guard lock(CacheMutex());
    Cache()[key] = s;
    return s;
}

void Sprite::ClearCache() {
    std::lock_guard lock(CacheMutex());
    Cache().clear();
}

bool FieldTraits<std::shared_ptr<Sprite>>::Read(std::shared_ptr<Sprite>& out, JsonRef v, LoadContext& ctx) {
    if (v.isNull()) {
        out.reset();
        return true;
    }
    std::string error;
    if (v.isString()) {
        out = Sprite::Load(v.asString(), &error);
    } else if (v.isObject()) {
        std::string key = "inline:" + v.dump();
        {
            std::lock_guard lock(CacheMutex());
            auto it = Cache().find(key);
            if (it != Cache().end()) {
                out = it->second;
                return true;
            }
        }
        out = Sprite::FromDefinition(v, "inline sprite", &error);
        if (out) {
            out->SetName("inline");
            std::lock_guard lock(CacheMutex());
            Cache()[key] = out;
        }
    } else {
        return ctx.Fail(std::string("expected a sprite name or definition, found ") + v.typeName());
    }
    if (!out) return ctx.Fail(error);
    return true;
}

namespace {
[[maybe_unused]] const bool kSpriteLoaderRegistered = [] {
    AssetLoaders::Register(typeid(Sprite),
                           [](const std::string& name, std::string* error) -> std::shared_ptr<void> {
                               return Sprite::Load(name, error);
                           });
    return true;
}();
}  // namespace

}  // namespace kezo::platform
