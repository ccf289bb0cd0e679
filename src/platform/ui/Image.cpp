/*
 * Turns an image's rectangle and sprite into textured quads for the canvas. Populate reads the
 * rectangle, matrix and active sprite, then picks one path: patches for a sliced sprite with
 * borders, one rectangle for a plain or completely filled image, or a strip or triangle fan for a
 * partial fill. Points stay in local units, y up, until PushRect or PushQuad sends them through
 * the matrix. Mapping ties local points to sprite uvs, so a partial fill crops the picture instead
 * of squeezing it.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/render/Texture.h"
#include "platform/ui/RectTransform.h"

KEZO_ENUM_NAMES(kezo::platform::ImageType, {"Simple", 0}, {"Sliced", 1}, {"Filled", 2})
KEZO_ENUM_NAMES(kezo::platform::FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2})

namespace kezo::platform {

KEZO_REGISTER(Image) {
    ReflectGraphic(t);
    t.Field("sprite", &Image::sprite);
    t.Field("imageType", &Image::type);  // "type" names the component in scene files
    t.Field("preserveAspect", &Image::preserveAspect);
    t.Field("fillCenter", &Image::fillCenter);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("fillOrigin", &Image::fillOrigin);
    t.Field("fillClockwise", &Image::fillClockwise);
    t.Method("SetFillAmount", &Image::SetFillAmount);
    t.Method("SetNativeSize", &Image::SetNativeSize);
}

namespace {

// Holds the matrix by reference, so it must not outlive the matrix it was built from; the
// rectangle and uvs are copies.
struct Mapping {
    const Mat4& m;
    UIRect rect;    // local rectangle the sprite covers
    ScreenRect uv;  // sprite uv rectangle
    Vec2 Uv(Vec2 local) const {
        float u = rect.width != 0 ? (local.x - rect.x) / rect.width : 0;
        float v = rect.height != 0 ? (local.y - rect.y) / rect.height : 0;
        return Vec2(uv.x + u * uv.width, uv.y + v * uv.height);
    }
    Vec2 Screen(Vec2 local) const {
        Vec4 p = m * Vec4(local.x, local.y, 0, 1);
        return Vec2(p.x, p.y);
    }
};

void PushQuad(std::vector<UIQuad>& out, const Mapping& map, Vec2 a, Vec2 b, Vec2 c, Vec2 d,
              const Texture* tex, const Color& color, const Graphic* source) {
    UIQuad q;
    q.corners = {map.Screen(a), map.Screen(b), map.Screen(c), map.Screen(d)};
    q.uvs = {map.Uv(a), map.Uv(b), map.Uv(c), map.Uv(d)};
    q.texture = tex;
    q.color = color;
    q.source = source;
    out.push_back(q);
}

void PushRect(std::vector<UIQuad>& out, const Mat4& m, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax,
              const Texture* tex, const Color& color, const Graphic* source) {
    // Empty and inverted patches are dropped here, which lets PopulateSliced pass cells without
    // checking for zero borders.
    if (max.x <= min.x || max.y <= min.y) return;
    UIQuad q;
    q.corners = ui_detail::ToScreen(m, min, max);
    q.uvs = {uvMin, Vec2(uvMax.x, uvMin.y), uvMax, Vec2(uvMin.x, uvMax.y)};
    q.texture = tex;
    q.color = color;
    q.source = source;
    out.push_back(q);
}

UIRect FitAspect(const UIRect& r, Vec2 spriteSize) {
    if (spriteSize.x <= 0 || spriteSize.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    float aspect = spriteSize.x / spriteSize.y;
    UIRect out = r;
    // The rectangle is wider than the sprite's shape, so height is kept and the sides are trimmed
    // evenly: a 50x50 sprite in 200x100 gives width 100 with x moved by 50.
    if (r.width / r.height > aspect) {
        out.width = r.height * aspect;
        out.x = r.x + (r.width - out.width) * 0.5f;
    } else {
        out.height = r.width / aspect;
        out.y = r.y + (r.height - out.height) * 0.5f;
    }
    return out;
}

void PopulateSliced(std::vector<UIQuad>& out, const Mat4& m, const UIRect& r, const Sprite& s,
                    const Texture* tex, const Color& color, bool fillCenter, const Graphic* source) {
    Vec4 b = s.borderUnits();  // left, bottom, right, top
    // Borders wider than the rectangle shrink together so the corners still meet.
    float sx = b.x + b.z > r.width && b.x + b.z > 0 ? r.width / (b.x + b.z) : 1.0f;
    float sy = b.y + b.w > r.height && b.y + b.w > 0 ? r.height / (b.y + b.w) : 1.0f;
    // Borders of 30 and 30 in a width of 40 give sx = 2/3, so both inner lines land at 20 and the
    // middle column has no width left.
    float xs[4] = {r.x, r.x + b.x * sx, r.x + r.width - b.z * sx, r.x + r.width};
    float ys[4] = {r.y, r.y + b.y * sy, r.y + r.height - b.w * sy, r.y + r.height};
    const ScreenRect& uv = s.uv();
    float tw = static_cast<float>(tex ? tex->width() : 1), th = static_cast<float>(tex ? tex->height() : 1);
    Vec4 bp = s.border();
    // The uvs use the unscaled border over the texture's size, so a shrunk corner still shows its
    // whole artwork.
    float us[4] = {uv.x, uv.x + bp.x / tw, uv.x + uv.width - bp.z / tw, uv.x + uv.width};
    float vs[4] = {uv.y, uv.y + bp.y / th, uv.y + uv.height - bp.w / th, uv.y + uv.height};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            PushRect(out, m, Vec2(xs[i], ys[j]), Vec2(xs[i + 1], ys[j + 1]), Vec2(us[i], vs[j]),
                     Vec2(us[i + 1], vs[j + 1]), tex, color, source);
        }
}

// A radial wipe of `amount` of a full turn from `origin`, as triangles from the centre out to the
// rectangle's edge, split at the corners so every triangle's outer side lies on one edge.
void PopulateRadial(std::vector<UIQuad>& out, const Mapping& map, int origin, bool clockwise, float amount,
                    const Texture* tex, const Color& color, const Graphic* source) {
    const UIRect& r = map.rect;
    Vec2 c = r.center();
    Vec2 half = r.size() * 0.5f;
    if (half.x <= 0 || half.y <= 0) return;
    static const float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    // Start angles count counter-clockwise from the right, and the clamp keeps an out-of-range
    // origin inside the table.
    float start = kStart[std::clamp(origin, 0, 3)] * kDeg2Rad;
    float sweep = amount * 2.0f * kPi;
    float dir = clockwise ? -1.0f : 1.0f;
    // Follows the ray from the centre to whichever edge line it meets first; the huge distance
    // stands in for an edge the ray is nearly parallel to.
    auto edgePoint = [&](float angle) {
        Vec2 d(std::cos(angle), std::sin(angle));
        float tx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f;
        float ty = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f;
        return c + d * std::min(tx, ty);
    };
    std::vector<float> steps = {0.0f};
    for (int k = 0; k < 4; ++k) {
        Vec2 corner(k == 0 || k == 3 ? half.x : -half.x, k < 2 ? half.y : -half.y);
        float a = std::atan2(corner.y, corner.x);
        // Angle from the start to this corner, measured the way the wipe runs; the added two turns
        // keep fmod's input positive. On a square with origin 2, clockwise, amount 0.25, the top
        // right corner gives 45 degrees and is kept, while the top left gives 315 and is dropped,
        // leaving two triangles.
        float rel = std::fmod((a - start) * dir + 4.0f * kPi, 2.0f * kPi);
        if (rel > 1e-5f && rel < sweep - 1e-5f) steps.push_back(rel);
    }
    steps.push_back(sweep);
    // Corners were collected in a fixed order, not in wipe order.
    std::sort(steps.begin(), steps.end());
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        Vec2 p0 = edgePoint(start + dir * steps[i]);
        Vec2 p1 = edgePoint(start + dir * steps[i + 1]);
        // Counter-clockwise winding whichever way the wipe runs.
        if (clockwise) std::swap(p0, p1);
        // Repeating the last point folds the quad into a triangle.
        PushQuad(out, map, c, p0, p1, p1, tex, color, source);
    }
}

}  // namespace

void Image::SetNativeSize() {
    const SpritePtr& s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    rt->SetSizeWithCurrentAnchors(0, s->size().x);
    rt->SetSizeWithCurrentAnchors(1, s->size().y);
}

Vec2 Image::PreferredSize() const {
    const SpritePtr& s = activeSprite();
    // Negative means no wish, so GetLayoutSizes can fall back to the element's current size.
    if (!s) return {-1, -1};
    if (type == ImageType::Sliced) {
        Vec4 b = s->borderUnits();
        return {b.x + b.z, b.y + b.w};
    }
    return s->size();
}

void Image::Populate(std::vector<UIQuad>& out, const Color& finalColor) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    UIRect r = rt->rect();
    if (r.width <= 0 || r.height <= 0) return;
    const Mat4& m = transform()->localToWorldMatrix();
    const SpritePtr& s = activeSprite();
    const Texture* tex = s ? s->texture().get() : nullptr;
    ScreenRect uv = s ? s->uv() : ScreenRect{0, 0, 1, 1};

    // A sliced image whose sprite has no border falls through to the plain rectangle below.
    if (type == ImageType::Sliced && s && s->border() != Vec4(0)) {
        PopulateSliced(out, m, r, *s, tex, finalColor, fillCenter, this);
        return;
    }
    // Must come before Mapping, which copies the rectangle; otherwise the uvs would be spread over
    // the unfitted one.
    if (preserveAspect && s && type != ImageType::Sliced) r = FitAspect(r, s->size());
    Mapping map{m, r, uv};
    if (type != ImageType::Filled) {
        PushRect(out, m, r.min(), r.max(), Vec2(uv.x, uv.y), Vec2(uv.x + uv.width, uv.y + uv.height), tex,
                 finalColor, this);
        return;
    }
    // SetFillAmount stores its argument unchecked, so the range is enforced here.
    float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return;
    if (fillMethod == FillMethod::Radial360) {
        if (amount >= 1) {
            PushRect(out, m, r.min(), r.max(), Vec2(uv.x, uv.y), Vec2(uv.x + uv.width, uv.y + uv.height), tex,
                     finalColor, this);
        } else {
            PopulateRadial(out, map, fillOrigin, fillClockwise, amount, tex, finalColor, this);
        }
        return;
    }
    Vec2 min = r.min(), max = r.max();
    int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    float length = (max[axis] - min[axis]) * amount;
    // Any origin other than 1 fills from the low end. With width 200, amount 0.25 and origin 1,
    // the strip is the last 50 units and its u runs over the last quarter of the sprite.
    if (fillOrigin == 1)
        min[axis] = max[axis] - length;
    else
        max[axis] = min[axis] + length;
    PushRect(out, m, min, max, map.Uv(min), map.Uv(max), tex, finalColor, this);
}

}  // namespace kezo::platform
