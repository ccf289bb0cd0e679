#pragma once
// Text: a label in DejaVu Sans. `fontSize` is canvas units per em; the glyphs are rasterised at
// the pixel size they are shown at. Text is UTF-8 (Vietnamese included); "\n" breaks a line.
// With `horizontalOverflow` Wrap, lines break at blanks to stay inside the rectangle (a word
// wider than the line breaks inside); with `verticalOverflow` Truncate, lines that do not fit the
// height are dropped. Best fit picks the largest size between the two limits that fits.
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace kezo::platform {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
    KEZO_COMPONENT(Text)
  public:
    std::string text;
    int fontSize = 14;  // canvas units per em
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;  // multiple of the font's line height
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;  // canvas units per em
    int resizeTextMaxSize = 40;

    Text();
    Text(const Text& other);

    // Sets `text` (for authored actions).
    void SetText(std::string value) { text = std::move(value); }

    // The layout of the last draw or UpdateLayout, in pixels (lines as broken).
    const TextLayout& layout() const { return layout_; }
    // Lays the text out now for the rectangle's current size and screen scale.
    const TextLayout& UpdateLayout();
    // Screen pixels per canvas unit used by the current layout.
    float pixelScale() const { return key_.scale; }

    void Populate(std::vector<UIQuad>& out, const Color& finalColor) override;
    // Unwrapped width and height wrapped at the current width, canvas units.
    Vec2 PreferredSize() const override;

  private:
    struct Key {
        std::string text;
        int fontSize = 0;
        FontStyle style = FontStyle::Normal;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = true, truncate = true, bestFit = false;
        int bestMin = 0, bestMax = 0;
        float lineSpacing = 1, scale = 0;
        Vec2 box{0};
        uint32_t atlasGeneration = 0;
        bool operator==(const Key&) const = default;
    };
    Key CurrentKey() const;

    Key key_;
    TextLayout layout_;
};

}  // namespace kezo::platform
