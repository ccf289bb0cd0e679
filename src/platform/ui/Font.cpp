/*
 * Turns UTF-8 text into positioned glyph rectangles backed by one atlas texture that both font
 * styles share. LayoutText decodes the text, settles on a size, breaks it into lines through
 * BuildBlock and then places the glyphs, while MeasureText stops after the line breaking. Both
 * measure through Font::Advance, which rasterises a glyph the first time a size needs it, so even
 * measuring can fill and reset the atlas. A reset raises the atlas generation, and a Font drops
 * its cached glyphs when it next sees a new number. The shared state has no lock, so calls must
 * not overlap between threads.
 */
#include "platform/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/core/Log.h"
#include "platform/render/Texture.h"

namespace kezo::platform {

// ---- Glyph atlas ---------------------------------------------------------------------------

GlyphAtlas& GlyphAtlas::Get() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas() {
    texture_ = std::make_shared<Texture>("GlyphAtlas", size_, size_);
    texture_->SetWrap(TextureWrap::Clamp);
    texture_->SetFilter(TextureFilter::Linear);
}

bool GlyphAtlas::Reserve(int w, int h, int& x, int& y) {
    // Shelf packing with a pixel of clear space around every glyph so that linear filtering never
    // reaches into a neighbour.
    const int pad = 1;
    // A block too big for even an empty atlas is refused before the cursor moves.
    if (w + 2 * pad > size_ || h + 2 * pad > size_) return false;
    // The row is full, so the next one starts below its tallest glyph: a row at y 1 with height 20
    // is followed by one at 1 + 20 + 1 = 22.
    if (shelfX_ + w + pad > size_) {
        shelfY_ += shelfHeight_ + pad;
        shelfX_ = pad;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h + pad > size_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + pad;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

// At 4096 the size stays and only the contents go. The generation has to change along with the
// texture, or fonts would keep uv rectangles for glyphs that are no longer there.
void GlyphAtlas::Reset() {
    if (size_ < 4096) size_ *= 2;
    texture_ = std::make_shared<Texture>("GlyphAtlas", size_, size_);
    texture_->SetWrap(TextureWrap::Clamp);
    texture_->SetFilter(TextureFilter::Linear);
    shelfX_ = shelfY_ = 1;
    shelfHeight_ = 0;
    ++generation_;
}

void GlyphAtlas::Write(int x, int y, int w, int h, const uint8_t* coverage) {
    // The colour bytes stay 255 and only every fourth byte takes coverage, so glyph edges fade
    // through alpha instead of turning dark.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    for (int i = 0; i < w * h; ++i)
        rgba[static_cast<size_t>(i) * 4 + 3] = coverage[i];
    texture_->SetRegion(x, y, w, h, rgba.data());
}

// ---- Fonts ---------------------------------------------------------------------------------

struct Font::Impl {
    // stb_truetype keeps a pointer to these bytes in `info` and makes no copy, so they must stay
    // in place and unchanged while the font is in use.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units
    std::unordered_map<uint32_t, int> glyphIndex;
    std::unordered_map<uint64_t, GlyphInfo> glyphs;  // (px << 32 | codepoint)
    // Starts at 0 while the atlas starts at 1, so the first Glyph call takes over the atlas's
    // number.
    uint32_t generation = 0;

    // Pixels per font unit: with 2048 units per em, px 16 gives 1/128, so an advance of 1280 units
    // becomes 10 pixels.
    float Scale(int px) const { return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px)); }
    // Caches the cmap lookup. Index 0, the font's missing-glyph entry, is cached like any other
    // result.
    int Index(uint32_t cp) {
        auto it = glyphIndex.find(cp);
        if (it != glyphIndex.end()) return it->second;
        int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        glyphIndex.emplace(cp, g);
        return g;
    }
};

Font::Font(std::unique_ptr<Impl> impl, std::string path) : impl_(std::move(impl)), path_(std::move(path)) {}
// Defined here because unique_ptr can only delete Impl where the type is complete.
Font::~Font() = default;

Font* Font::Get(FontStyle style) {
    static std::unique_ptr<Font> fonts[2];
    static bool tried[2] = {false, false};
    int i = style == FontStyle::Bold ? 1 : 0;
    // A failed load is remembered as well: later calls return nullptr without reading the file or
    // logging again.
    if (tried[i]) return fonts[i].get();
    tried[i] = true;
    std::string path = i == 1 ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                              : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto impl = std::make_unique<Impl>();
    std::ifstream in(path, std::ios::binary);
    if (in) impl->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (impl->data.empty()) {
        Log::Error("UI font '" + path + "' cannot be read (install fonts-dejavu-core); text is not drawn");
        return nullptr;
    }
    int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) {
        Log::Error("UI font '" + path + "' is not a TrueType font stb_truetype can read; text is not drawn");
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    // The constructor is private, which make_unique could not reach. The font then lives until the
    // program ends, so callers may keep the pointer.
    fonts[i].reset(new Font(std::move(impl), path));
    return fonts[i].get();
}

float Font::Ascent(int px) const {
    return impl_->ascent * impl_->Scale(px);
}
float Font::Descent(int px) const {
    return impl_->descent * impl_->Scale(px);
}
float Font::LineGap(int px) const {
    return impl_->lineGap * impl_->Scale(px);
}

bool Font::HasGlyph(uint32_t codepoint) const {
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

// Goes through Glyph, so asking for an advance also puts the bitmap in the atlas and may reset it.
float Font::Advance(uint32_t codepoint, int px) {
    return Glyph(codepoint, px).advance;
}

// Can stay const although Index fills a cache, because constness does not pass through unique_ptr.
// A pair with a missing glyph gets no kerning.
float Font::Kerning(uint32_t left, uint32_t right, int px) const {
    int a = impl_->Index(left), b = impl_->Index(right);
    if (!a || !b) return 0;
    return stbtt_GetGlyphKernAdvance(&impl_->info, a, b) * impl_->Scale(px);
}

// The returned reference points into the glyph cache and is valid only until that cache is
// cleared, which a later Glyph call may do after an atlas reset.
const GlyphInfo& Font::Glyph(uint32_t codepoint, int px) {
    GlyphAtlas& atlas = GlyphAtlas::Get();
    if (impl_->generation != atlas.generation()) {
        impl_->glyphs.clear();
        impl_->generation = atlas.generation();
    }
    // The size is part of the key because a bitmap serves one pixel size only.
    uint64_t key = (static_cast<uint64_t>(px) << 32) | codepoint;
    auto it = impl_->glyphs.find(key);
    if (it != impl_->glyphs.end()) return it->second;

    GlyphInfo g;
    int index = impl_->Index(codepoint);
    float scale = impl_->Scale(px);
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &advance, &bearing);
    g.advance = advance * scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box has y pointing down from the baseline: y0 = -12 and y1 = 3 give a height of 15 and,
    // negated below, an offsetY of 12.
    stbtt_GetGlyphBitmapBox(&impl_->info, index, scale, scale, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&impl_->info, index)) {
        int ax = 0, ay = 0;
        if (!atlas.Reserve(w, h, ax, ay)) {
            // Full: start a fresh (larger) atlas. Glyphs handed out before are stale now; callers
            // see the generation change and lay their text out again.
            atlas.Reset();
            // Entries cached since the check at the top carry uvs of the old texture. Other fonts
            // notice the reset at their own next Glyph call.
            impl_->glyphs.clear();
            impl_->generation = atlas.generation();
            // If the glyph does not fit the fresh atlas either, it is cached with its advance
            // alone, so text keeps its spacing and the glyph is not drawn.
            if (!atlas.Reserve(w, h, ax, ay)) w = h = 0;
        }
        if (w > 0) {
            std::vector<uint8_t> coverage(static_cast<size_t>(w) * h);
            stbtt_MakeGlyphBitmap(&impl_->info, coverage.data(), w, h, w, scale, scale, index);
            atlas.Write(ax, ay, w, h, coverage.data());
            g.width = w;
            g.height = h;
            g.offsetX = static_cast<float>(x0);
            g.offsetY = static_cast<float>(-y0);
            g.uv = atlas.texture()->UvRectOfPixels(ax, ay, w, h);
        }
    }
    return impl_->glyphs.emplace(key, g).first->second;
}

// ---- UTF-8 ---------------------------------------------------------------------------------

std::vector<uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    // Every code point takes at least one byte, so this is enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // The lead byte's high bits give the number of continuation bytes, and its low bits start
        // the value: E2 82 AC starts with 2, then becomes 0x82 and finally 0x20AC.
        if ((c >> 5) == 0x6) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text fails here, before its missing bytes are read.
        bool ok = i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest value that needs each length, which rejects overlong forms: C0 80 decodes to 0,
        // below 0x80.
        static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Skips one byte only, so a valid character after a broken sequence survives: E2 82 41
            // gives U+FFFD twice and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

namespace {

// Inverse of DecodeUtf8, whose output never exceeds 0x10FFFF, so four bytes are enough.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Blanks are where lines may break and what Width trims. 0x3000 is the ideographic space; a
// no-break space is not listed and so holds its words together.
bool IsBlank(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000;
}

struct LineRange {
    size_t begin, end;  // code point indices; `end` excludes the break
};

class Measurer {
  public:
    Measurer(Font& font, int px, const std::vector<uint32_t>& cps) : font_(font), px_(px), cps_(cps) {}
    float Advance(size_t i) {
        float a = font_.Advance(cps_[i], px_);
        return cps_[i] == '\t' ? font_.Advance(' ', px_) * 4 : a;
    }
    // Looks at the previous code point even when it belongs to another line, so callers skip the
    // first one of a line.
    float Kern(size_t i) { return i > 0 ? font_.Kerning(cps_[i - 1], cps_[i], px_) : 0; }
    // Width of [b, e) without trailing blanks.
    float Width(size_t b, size_t e) {
        while (e > b && IsBlank(cps_[e - 1]))
            --e;
        float w = 0;
        for (size_t i = b; i < e; ++i)
            w += Advance(i) + (i > b ? Kern(i) : 0);
        return w;
    }

  private:
    Font& font_;
    int px_;
    const std::vector<uint32_t>& cps_;
};

// Greedy breaking: at the last blank that keeps the line inside `maxWidth`, or inside a word
// that alone is wider than the line.
std::vector<LineRange> BreakLines(const std::vector<uint32_t>& cps, Measurer& m, bool wrap, float maxWidth) {
    // Example with 10 pixel characters, no kerning and maxWidth 35: in "aa bb" the first b would
    // reach 40, so the line ends at the blank as {0, 2} and the next starts at index 3.
    std::vector<LineRange> lines;
    size_t start = 0;
    float pen = 0;
    size_t lastBlank = SIZE_MAX;
    for (size_t i = 0; i < cps.size(); ++i) {
        uint32_t cp = cps[i];
        if (cp == '\n') {
            lines.push_back({start, i});
            start = i + 1;
            pen = 0;
            lastBlank = SIZE_MAX;
            continue;
        }
        if (cp == '\r') continue;
        float step = m.Advance(i) + (i > start ? m.Kern(i) : 0);
        // Blanks never force a break, so they may hang over the edge. `i > start` leaves at least
        // one code point on a line, which keeps the loop advancing even at width 0.
        if (wrap && !IsBlank(cp) && i > start && pen + step > maxWidth + 0.01f) {
            if (lastBlank != SIZE_MAX && lastBlank >= start) {
                lines.push_back({start, lastBlank});
                start = lastBlank + 1;
                while (start < i && IsBlank(cps[start]))
                    ++start;
            } else {
                lines.push_back({start, i});
                start = i;
            }
            lastBlank = SIZE_MAX;
            // The part of the word already passed moves to the new line, so the pen is measured
            // again from there, and the step loses its kerning if `i` now comes first.
            pen = start < i ? m.Width(start, i) : 0;
            step = m.Advance(i) + (i > start ? m.Kern(i) : 0);
        }
        if (IsBlank(cp)) lastBlank = i;
        pen += step;
    }
    // Added unconditionally: empty text yields one empty line, and so does a trailing newline.
    lines.push_back({start, cps.size()});
    return lines;
}

struct Block {
    std::vector<LineRange> lines;
    float ascent = 0, descent = 0, lineHeight = 0, maxWidth = 0;
    float Height(size_t count) const {
        // Descent is negative, so subtracting it adds. With ascent 15, descent -4 and line height
        // 20, three lines take 19 + 40 = 59.
        return count == 0 ? 0 : ascent - descent + lineHeight * static_cast<float>(count - 1);
    }
};

Block BuildBlock(Font& font, int px, const std::vector<uint32_t>& cps, const TextSettings& s) {
    Measurer m(font, px, cps);
    Block b;
    b.lines = BreakLines(cps, m, s.wrap, s.box.x);
    b.ascent = font.Ascent(px);
    b.descent = font.Descent(px);
    b.lineHeight = (b.ascent - b.descent + font.LineGap(px)) * s.lineSpacing;
    for (const auto& l : b.lines)
        b.maxWidth = std::max(b.maxWidth, m.Width(l.begin, l.end));
    return b;
}

bool Fits(const Block& b, const TextSettings& s) {
    // Width counts only without wrapping, since wrapped lines are broken to the box width. Half a
    // pixel of slack absorbs rounding.
    return b.Height(b.lines.size()) <= s.box.y + 0.5f && (s.wrap || b.maxWidth <= s.box.x + 0.5f);
}

}  // namespace

TextLayout LayoutText(std::string_view text, const TextSettings& settings) {
    TextLayout out;
    Font* font = Font::Get(settings.style);
    if (!font) return out;
    std::vector<uint32_t> cps = DecodeUtf8(text);

    int px = std::max(1, static_cast<int>(std::lround(settings.pixelSize)));
    if (settings.bestFit) {
        // The largest size in range whose lines fit the box; the smallest when none does.
        int lo = std::max(1, static_cast<int>(std::lround(settings.bestFitMin)));
        int hi = std::max(lo, static_cast<int>(std::lround(settings.bestFitMax)));
        px = lo;
        // Binary search, which assumes that a size fits whenever a larger one does. For 10 to 40
        // it tries 25 first, then 33 or 17. Each probe rasterises the text at that size.
        while (lo <= hi) {
            int mid = (lo + hi) / 2;
            if (Fits(BuildBlock(*font, mid, cps, settings), settings)) {
                px = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
    }
    // Taken after the search so that resets caused by its probes do not count. A reset from here
    // on makes the layout report 0, a number below any the atlas counts through from 1.
    uint32_t generation = GlyphAtlas::Get().generation();
    Block block = BuildBlock(*font, px, cps, settings);
    size_t shown = block.lines.size();
    if (settings.truncate)
        while (shown > 0 && block.Height(shown) > settings.box.y + 0.5f)
            --shown;

    float height = block.Height(shown);
    float top;  // y of the block's top edge above the box bottom
    // Relies on TextAnchor listing three columns per row from the top: MiddleRight is 5, so row 1
    // and column 2.
    int row = static_cast<int>(settings.alignment) / 3;
    int column = static_cast<int>(settings.alignment) % 3;
    if (row == 0)
        top = settings.box.y;
    else if (row == 1)
        top = settings.box.y - (settings.box.y - height) * 0.5f;
    else
        top = height;

    Measurer m(*font, px, cps);
    out.pixelSize = px;
    float widest = 0;
    for (size_t li = 0; li < shown; ++li) {
        const LineRange& range = block.lines[li];
        TextLine line;
        line.width = m.Width(range.begin, range.end);
        // With top 80, ascent 15 and line height 20 the baselines are 65 and 45. Rounding keeps
        // glyph rows on whole pixels.
        line.baseline = std::round(top - block.ascent - block.lineHeight * static_cast<float>(li));
        line.firstGlyph = static_cast<int>(out.glyphs.size());
        float pen = column == 0   ? 0
                    : column == 1 ? std::round((settings.box.x - line.width) * 0.5f)
                                  : std::round(settings.box.x - line.width);
        for (size_t i = range.begin; i < range.end; ++i) {
            uint32_t cp = cps[i];
            AppendUtf8(line.text, cp);
            if (cp == '\r') continue;
            if (i > range.begin) pen += m.Kern(i);
            const GlyphInfo& g = font->Glyph(cp, px);
            if (g.width > 0) {
                PlacedGlyph pg;
                pg.codepoint = cp;
                // Only the drawn position is rounded; the pen keeps its fraction, so rounding
                // errors do not add up along the line.
                pg.x0 = std::round(pen) + g.offsetX;
                pg.y1 = line.baseline + g.offsetY;
                pg.x1 = pg.x0 + static_cast<float>(g.width);
                pg.y0 = pg.y1 - static_cast<float>(g.height);
                pg.uv = g.uv;
                out.glyphs.push_back(pg);
            }
            pen += m.Advance(i);
        }
        // Blanks place no glyph, so this can be less than the number of characters in the line.
        line.glyphCount = static_cast<int>(out.glyphs.size()) - line.firstGlyph;
        widest = std::max(widest, line.width);
        out.lines.push_back(std::move(line));
    }
    out.size = Vec2(widest, height);
    // A glyph added above may have reset the atlas; coordinates from before the reset are stale.
    out.atlasGeneration = GlyphAtlas::Get().generation() == generation ? generation : 0;
    return out;
}

Vec2 MeasureText(std::string_view text, FontStyle style, float pixelSize, float lineSpacing,
                 float wrapWidth) {
    Font* font = Font::Get(style);
    if (!font) return Vec2(0);
    std::vector<uint32_t> cps = DecodeUtf8(text);
    int px = std::max(1, static_cast<int>(std::lround(pixelSize)));
    TextSettings s;
    s.style = style;
    s.lineSpacing = lineSpacing;
    s.wrap = wrapWidth > 0;
    // The height of 0 has no effect, because BuildBlock reads only the width of the box.
    s.box = Vec2(wrapWidth, 0);
    Block wrapped = BuildBlock(*font, px, cps, s);
    s.wrap = false;
    Block single = BuildBlock(*font, px, cps, s);
    return Vec2(single.maxWidth, wrapped.Height(wrapped.lines.size()));
}

}  // namespace kezo::platform
