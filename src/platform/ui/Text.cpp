/*
 * Turns a string into textured glyph quads for the UI. CurrentKey gathers what the layout depends
 * on, and UpdateLayout calls LayoutText again only when that key or the glyph atlas generation has
 * changed. Populate goes through UpdateLayout and places the glyphs on screen, while PreferredSize
 * measures on its own and leaves the cached layout alone. Layout works in screen pixels, the
 * component's settings in canvas units, and the vertical world scale converts between them.
 */
#include "platform/ui/Text.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

KEZO_ENUM_NAMES(kezo::platform::FontStyle, {"Normal", 0}, {"Bold", 1})
KEZO_ENUM_NAMES(kezo::platform::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
                {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6},
                {"LowerCenter", 7}, {"LowerRight", 8})
KEZO_ENUM_NAMES(kezo::platform::HorizontalWrapMode, {"Wrap", 0}, {"Overflow", 1})
KEZO_ENUM_NAMES(kezo::platform::VerticalWrapMode, {"Truncate", 0}, {"Overflow", 1})

namespace kezo::platform {

KEZO_REGISTER(Text) {
    ReflectGraphic(t);
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("fontStyle", &Text::fontStyle);
    t.Field("alignment", &Text::alignment);
    t.Field("horizontalOverflow", &Text::horizontalOverflow);
    t.Field("verticalOverflow", &Text::verticalOverflow);
    t.Field("lineSpacing", &Text::lineSpacing);
    t.Field("resizeTextForBestFit", &Text::resizeTextForBestFit);
    t.Field("resizeTextMinSize", &Text::resizeTextMinSize);
    t.Field("resizeTextMaxSize", &Text::resizeTextMaxSize);
    t.Method("SetText", &Text::SetText);
}

Text::Text() {
    color = Color(0.196f, 0.196f, 0.196f, 1);
}

// The cached key_ and layout_ are copied too, so a copy whose own key still matches need not lay
// out again.
Text::Text(const Text& other) = default;

// A setting that affects the layout has to be copied here and be a member of Key; otherwise
// changing it leaves the old layout on screen.
Text::Key Text::CurrentKey() const {
    Key k;
    k.text = text;
    k.fontSize = fontSize;
    k.style = fontStyle;
    k.alignment = alignment;
    k.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    k.truncate = verticalOverflow == VerticalWrapMode::Truncate;
    k.bestFit = resizeTextForBestFit;
    k.bestMin = resizeTextMinSize;
    k.bestMax = resizeTextMaxSize;
    k.lineSpacing = lineSpacing;
    k.scale = transform() ? std::abs(transform()->lossyScale().y) : 1.0f;
    // Never zero, because Populate divides by it. It also differs from the zero scale of a fresh
    // Key, so the first UpdateLayout cannot match and does the work.
    if (k.scale <= 0) k.scale = 1.0f;
    RectTransform* rt = rectTransform();
    k.box = rt ? rt->rect().size() * k.scale : Vec2(0);
    k.atlasGeneration = GlyphAtlas::Get().generation();
    return k;
}

const TextLayout& Text::UpdateLayout() {
    Key k = CurrentKey();
    if (k == key_ && layout_.atlasGeneration == k.atlasGeneration) return layout_;
    TextSettings s;
    s.style = k.style;
    // Canvas units to pixels: fontSize 14 at scale 2 is laid out at 28 pixels, in a box that
    // CurrentKey has already scaled.
    s.pixelSize = static_cast<float>(k.fontSize) * k.scale;
    s.alignment = k.alignment;
    s.wrap = k.wrap;
    s.truncate = k.truncate;
    s.lineSpacing = k.lineSpacing;
    s.box = k.box;
    s.bestFit = k.bestFit;
    s.bestFitMin = static_cast<float>(k.bestMin) * k.scale;
    s.bestFitMax = static_cast<float>(k.bestMax) * k.scale;
    layout_ = LayoutText(k.text, s);
    // Laying out may have reset the atlas (then the layout is marked stale and redone next time).
    k.atlasGeneration = layout_.atlasGeneration;
    key_ = k;
    return layout_;
}

void Text::Populate(std::vector<UIQuad>& out, const Color& finalColor) {
    RectTransform* rt = rectTransform();
    if (!rt || text.empty()) return;
    // Has to come before the atlas texture and key_.scale are read, since it can reset the first
    // and replace the second.
    const TextLayout& l = UpdateLayout();
    if (l.glyphs.empty()) return;
    const Texture* atlas = GlyphAtlas::Get().texture();
    UIRect r = rt->rect();
    const Mat4& m = transform()->localToWorldMatrix();
    float scale = key_.scale;
    // Unrotated text is placed on whole pixels so the glyphs keep the sharpness they were
    // rasterised with.
    bool axisAligned = std::abs(m[0][1]) < 1e-6f && std::abs(m[1][0]) < 1e-6f && m[0][0] > 0 && m[1][1] > 0;
    Vec4 o4 = m * Vec4(r.x, r.y, 0, 1);
    // Only the corner is rounded, (10.4, 20.6) to (10, 21); the glyph offsets are already pixels
    // and are added unscaled.
    Vec2 origin(std::round(o4.x), std::round(o4.y));
    for (const PlacedGlyph& g : l.glyphs) {
        UIQuad q;
        if (axisAligned) {
            q.corners = {origin + Vec2(g.x0, g.y0), origin + Vec2(g.x1, g.y0), origin + Vec2(g.x1, g.y1),
                         origin + Vec2(g.x0, g.y1)};
        } else {
            // ToScreen applies the matrix with its scale, so pixel offsets go back to canvas units
            // first: 30 pixels at scale 2 is 15 units.
            Vec2 min = r.min() + Vec2(g.x0, g.y0) / scale;
            Vec2 max = r.min() + Vec2(g.x1, g.y1) / scale;
            q.corners = ui_detail::ToScreen(m, min, max);
        }
        q.uvs = {Vec2(g.uv.x, g.uv.y), Vec2(g.uv.x + g.uv.width, g.uv.y),
                 Vec2(g.uv.x + g.uv.width, g.uv.y + g.uv.height), Vec2(g.uv.x, g.uv.y + g.uv.height)};
        q.texture = atlas;
        q.color = finalColor;
        q.source = this;
        out.push_back(q);
    }
}

Vec2 Text::PreferredSize() const {
    float scale = transform() ? std::abs(transform()->lossyScale().y) : 1.0f;
    if (scale <= 0) scale = 1.0f;
    RectTransform* rt = rectTransform();
    // Zero stands for no wrapping. Best fit plays no part here: the measure uses fontSize.
    float wrapWidth = rt && horizontalOverflow == HorizontalWrapMode::Wrap ? rt->rect().width * scale : 0;
    Vec2 px = MeasureText(text, fontStyle, static_cast<float>(fontSize) * scale, lineSpacing, wrapWidth);
    return px / scale;
}

}  // namespace kezo::platform
