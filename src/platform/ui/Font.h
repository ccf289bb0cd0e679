#pragma once
// Fonts for UI text: DejaVu Sans (regular and bold) rasterised with stb_truetype into one shared
// glyph atlas texture, and the text layout (UTF-8, wrapping, alignment, line spacing, best fit)
// that Text uses. Everything here works in screen pixels: glyphs are rasterised at the size they
// are shown so that text stays sharp.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/CameraMath.h"

namespace kezo::platform {

class Texture;

enum class FontStyle { Normal, Bold };

// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// One rasterised glyph in the atlas.
struct GlyphInfo {
    int width = 0, height = 0;  // bitmap size in pixels (0 for blanks)
    float offsetX = 0;          // bitmap left edge relative to the pen, pixels
    float offsetY = 0;          // bitmap top edge above the baseline, pixels
    float advance = 0;          // pen movement, pixels
    ScreenRect uv;              // texture coordinates in the atlas
};

// The shared atlas all fonts rasterise into. It grows (1024, 2048, 4096 pixels square) when full
// and, at its largest, starts over; either way its generation changes and every glyph must be
// fetched again.
class GlyphAtlas {
  public:
    static GlyphAtlas& Get();
    const Texture* texture() const { return texture_.get(); }
    uint32_t generation() const { return generation_; }
    // Reserves a w x h block; returns its top-left pixel, or false when the atlas must be reset.
    bool Reserve(int w, int h, int& x, int& y);
    // Replaces the texture with an empty one of at least the current size (bigger when it can).
    void Reset();
    // Copies a coverage bitmap (w x h bytes) into the block at (x, y) as white with that alpha.
    void Write(int x, int y, int w, int h, const uint8_t* coverage);

  private:
    GlyphAtlas();
    std::shared_ptr<Texture> texture_;
    int size_ = 1024;
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    uint32_t generation_ = 1;
};

class Font {
  public:
    // The font of this style, loaded on first use; nullptr (and one error line) when its file
    // cannot be read.
    static Font* Get(FontStyle style);
    ~Font();

    // Vertical metrics at a size of `px` pixels per em: ascent above the baseline (positive),
    // descent below it (negative), the gap between lines.
    float Ascent(int px) const;
    float Descent(int px) const;
    float LineGap(int px) const;
    // Pen advance of a code point and the kerning between two, pixels.
    float Advance(uint32_t codepoint, int px);
    float Kerning(uint32_t left, uint32_t right, int px) const;
    // The glyph rasterised at `px` pixels per em (into the shared atlas on first use).
    const GlyphInfo& Glyph(uint32_t codepoint, int px);
    // True when the font has a glyph for this code point.
    bool HasGlyph(uint32_t codepoint) const;

    const std::string& path() const { return path_; }

  private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl, std::string path);
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

// Decodes UTF-8; broken sequences become U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

struct TextSettings {
    FontStyle style = FontStyle::Normal;
    float pixelSize = 14;  // pixels per em
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;                        // break lines at the box width
    bool truncate = true;                    // drop lines that do not fit the box height
    float lineSpacing = 1.0f;                // multiple of the font's line height
    Vec2 box{0, 0};                          // pixels
    bool bestFit = false;                    // shrink or grow the size between the two below to fit
    float bestFitMin = 10, bestFitMax = 40;  // pixels per em
};

// One glyph placed in the box: pixels from the box's bottom-left, y up.
struct PlacedGlyph {
    uint32_t codepoint = 0;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ScreenRect uv;
};

struct TextLine {
    int firstGlyph = 0;
    int glyphCount = 0;
    float width = 0;     // pixels, without trailing blanks
    float baseline = 0;  // pixels above the box bottom
    std::string text;    // the line's characters (UTF-8), as broken
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    int pixelSize = 0;             // size used (best fit may change it)
    Vec2 size{0, 0};               // extent of the laid-out lines, pixels
    uint32_t atlasGeneration = 0;  // glyph coordinates belong to this atlas generation
};

// Lays `text` out in `settings.box`. Without a font nothing is placed.
TextLayout LayoutText(std::string_view text, const TextSettings& settings);
// Width and height in pixels that `text` needs unwrapped (width) and wrapped at `wrapWidth`
// (height; <= 0: unwrapped).
Vec2 MeasureText(std::string_view text, FontStyle style, float pixelSize, float lineSpacing, float wrapWidth);

}  // namespace kezo::platform
