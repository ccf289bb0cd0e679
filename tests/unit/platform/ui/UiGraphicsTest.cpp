// What the canvases draw: group alpha, text layout, sliced and filled images, sprite definitions.
#include <cmath>

#include "UiFixture.h"
#include "platform/core/Json.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"

namespace kezo::testing {
namespace {

// Keeps the order of the draw list, so callers may index the result by position, as the sliced
// image test does. The pointers refer to elements of `quads` and are valid only while that vector
// is unchanged.
std::vector<const UIQuad*> QuadsOf(const std::vector<UIQuad>& quads, const Graphic* g) {
    std::vector<const UIQuad*> out;
    for (const UIQuad& q : quads)
        if (q.source == g) out.push_back(&q);
    return out;
}

// Signed area by the shoelace formula, positive when the corners run counter-clockwise with y up.
// The unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1. A quad with a repeated corner
// works too, because the doubled point adds nothing, so triangles can be measured.
float Area(const UIQuad& q) {
    float a = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2& p = q.corners[i];
        // The modulo closes the outline: corner 3 is paired with corner 0.
        const Vec2& n = q.corners[(i + 1) % 4];
        a += p.x * n.y - n.x * p.y;
    }
    return a * 0.5f;
}

// Alphas along the tree are chosen so that each product is distinct: Inside 0.8 x 0.5 = 0.4, Label
// 1 x 0.5, Nested 1 x 0.5 x 0.5 = 0.25, and Outside, under no group, stays at 1.
TEST_F(UiFixture, UiGraphicsCanvasGroupAlphaMultipliesChildren) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = MakeRect("Panel", canvas, Vec2(0), Vec2(800, 600));
    auto* group = panel->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    auto* inside = MakeRect("Inside", panel, Vec2(0), Vec2(100, 100))->AddComponent<Image>();
    inside->color = Color(1, 0, 0, 0.8f);
    auto* label = MakeRect("Label", panel, Vec2(0, 200), Vec2(300, 60))->AddComponent<Text>();
    label->text = "Fade";
    label->fontSize = 40;
    GameObject* nested = MakeRect("Nested", panel, Vec2(200, 0), Vec2(100, 100));
    nested->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto* deep = nested->AddComponent<Image>();
    auto* outside = MakeRect("Outside", canvas, Vec2(600, 0), Vec2(100, 100))->AddComponent<Image>();

    const auto& quads = ui->BuildDrawList();
    // Asserted rather than expected, since the lines below index element 0.
    ASSERT_EQ(QuadsOf(quads, inside).size(), 1u);
    EXPECT_FLOAT_EQ(QuadsOf(quads, inside)[0]->color.a, 0.4f);
    EXPECT_FLOAT_EQ(QuadsOf(quads, inside)[0]->color.r, 1.0f) << "only alpha fades";
    // One quad for each letter of "Fade".
    ASSERT_EQ(QuadsOf(quads, label).size(), 4u);
    for (const UIQuad* q : QuadsOf(quads, label))
        EXPECT_FLOAT_EQ(q->color.a, 0.5f);
    EXPECT_FLOAT_EQ(QuadsOf(quads, deep)[0]->color.a, 0.25f) << "groups multiply down the tree";
    EXPECT_FLOAT_EQ(QuadsOf(quads, outside)[0]->color.a, 1.0f);

    // Nested now stops taking its parents' alpha, so it must keep its own 0.5 even though the
    // panel's group goes to 0 on the next line.
    nested->GetComponent<CanvasGroup>()->ignoreParentGroups = true;
    group->alpha = 0;
    const auto& faded = ui->BuildDrawList();
    EXPECT_TRUE(QuadsOf(faded, inside).empty()) << "fully transparent graphics draw nothing";
    EXPECT_FLOAT_EQ(QuadsOf(faded, deep)[0]->color.a, 0.5f);
    // The point is the centre of the screen. Inside covers 910..1010 by 490..590 there, while
    // Nested starts at x 1110 and Label at y 710, so no other graphic can answer the raycast.
    EXPECT_EQ(ui->Raycast({960, 540}), inside->gameObject()) << "a transparent graphic still takes pointers";
}

TEST_F(UiFixture, UiGraphicsLongTextWrapsInsideItsRectangle) {
    GameObject* canvas = MakeCanvas();
    GameObject* box = MakeRect("Box", canvas, Vec2(0), Vec2(300, 400));  // x 810..1110, y 340..740
    auto* text = box->AddComponent<Text>();
    text->fontSize = 30;
    text->text = "The fighter walks through the level and fights waves of enemies with punch and kick combos";
    const auto& quads = ui->BuildDrawList();
    const TextLayout& layout = text->layout();
    ASSERT_GT(layout.lines.size(), 3u);
    std::string joined;
    for (const TextLine& line : layout.lines) {
        EXPECT_LE(line.width, 300.0f) << line.text;
        EXPECT_NE(line.text.back(), ' ') << "breaks drop the blank";
        // Puts back one blank for each break, so the comparison below holds only if wrapping took
        // exactly one blank per break and split no word.
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(joined, text->text) << "no character is lost";
    for (const UIQuad* q : QuadsOf(quads, text))
        for (const Vec2& c : q->corners) {
            // The sides leave 2 units for glyph quads that reach slightly past the line's own box;
            // top and bottom leave none.
            EXPECT_GE(c.x, 810 - 2.0f);
            EXPECT_LE(c.x, 1110 + 2.0f);
            EXPECT_LE(c.y, 740.0f);
            EXPECT_GE(c.y, 340.0f);
        }

    // Too little height: the lines that do not fit are dropped; Overflow keeps them.
    box->GetComponent<RectTransform>()->SetSizeDelta(Vec2(300, 80));
    // A changed rectangle or setting is applied by calling UpdateLayout directly, without building
    // a draw list. At this size two lines fit into 80 units and a third does not.
    text->UpdateLayout();
    EXPECT_EQ(text->layout().lines.size(), 2u);
    text->verticalOverflow = VerticalWrapMode::Overflow;
    text->UpdateLayout();
    EXPECT_EQ(text->layout().lines.size(), layout.lines.size());
    // Without wrapping, one line runs past the box.
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    text->UpdateLayout();
    // The text holds no line break of its own, so with wrapping off nothing can split it.
    EXPECT_EQ(text->layout().lines.size(), 1u);
    EXPECT_GT(text->layout().lines[0].width, 300.0f);
    // Best fit shrinks the size until the wrapped text fits.
    text->horizontalOverflow = HorizontalWrapMode::Wrap;
    text->verticalOverflow = VerticalWrapMode::Truncate;
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 8;
    text->resizeTextMaxSize = 60;
    text->UpdateLayout();
    // At 30 the box held only two of the lines, so a size that fits them all has to be smaller,
    // although the search may go up to 60.
    EXPECT_LT(text->layout().pixelSize, 30);
    EXPECT_LE(text->layout().size.y, 80.0f);
    // The text has 90 characters, 15 of them blanks, and blanks place no glyph. A smaller count
    // would mean that lines were still being cut off.
    EXPECT_EQ(text->layout().glyphs.size(), 75u) << "every visible character shows";
}

TEST_F(UiFixture, UiGraphicsTextDrawsVietnameseAndAlignsLines) {
    GameObject* canvas = MakeCanvas();
    auto* text = MakeRect("Note", canvas, Vec2(0), Vec2(1200, 200))->AddComponent<Text>();
    text->text = "[Data] Không tải được data -> dùng data đã lưu";
    text->fontSize = 36;
    text->alignment = TextAnchor::MiddleCenter;
    // Called for its layout pass, which fills text->layout(); the quads themselves are not looked
    // at.
    ui->BuildDrawList();
    const TextLayout& l = text->layout();
    ASSERT_EQ(l.lines.size(), 1u);
    size_t visible = 0;
    // Counts code points rather than bytes: a letter such as ợ takes three bytes in UTF-8 but must
    // give one glyph.
    for (uint32_t cp : DecodeUtf8(text->text))
        visible += cp != ' ';
    EXPECT_EQ(l.glyphs.size(), visible);
    Font* font = Font::Get(FontStyle::Normal);
    ASSERT_NE(font, nullptr);
    // The glyph count alone would also match if a substitute shape were placed for a letter, so
    // the font is asked directly about four accented letters from the text.
    for (uint32_t cp : {0x1EA3u /* ả */, 0x01B0u /* ư */, 0x1EE3u /* ợ */, 0x00F9u /* ù */})
        EXPECT_TRUE(font->HasGlyph(cp)) << std::hex << cp;
    // Centred: equal room left and right of the line (within a pixel of rounding).
    float left = 1e9f, right = -1e9f;
    for (const PlacedGlyph& g : l.glyphs) {
        left = std::min(left, g.x0);
        right = std::max(right, g.x1);
    }
    // Glyph positions are measured from the left edge of the 1200-unit rectangle, so the room on
    // the right is 1200 - right. The two may differ by 6 units: with left at 200, right may lie
    // between 994 and 1006.
    EXPECT_NEAR(left, 1200 - right, 6.0f);
    // C3 announces a two-byte sequence but 28 cannot continue it, so C3 becomes one replacement
    // and 28 is read again as '('. The sequence E2 82 is cut short by the end of the string and
    // gives one replacement per byte.
    EXPECT_EQ(DecodeUtf8("a\xC3\x28z\xE2\x82"),
              (std::vector<uint32_t>{'a', 0xFFFD, '(', 'z', 0xFFFD, 0xFFFD}))
        << "broken UTF-8 shows replacement characters";
}

TEST_F(UiFixture, UiGraphicsSlicedAndFilledImages) {
    GameObject* canvas = MakeCanvas();
    auto* sliced = MakeRect("Panel", canvas, Vec2(0), Vec2(300, 100))->AddComponent<Image>();
    std::string error;
    sliced->sprite = Sprite::Load("builtin/RoundedRect", &error);
    ASSERT_TRUE(sliced->sprite) << error;
    sliced->type = ImageType::Sliced;
    auto* bar = MakeRect("Bar", canvas, Vec2(0, 300), Vec2(400, 40))->AddComponent<Image>();
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.25f;
    auto* wheel = MakeRect("Wheel", canvas, Vec2(0, -300), Vec2(200, 100))->AddComponent<Image>();
    wheel->type = ImageType::Filled;
    wheel->fillMethod = FillMethod::Radial360;
    const auto& quads = ui->BuildDrawList();

    auto parts = QuadsOf(quads, sliced);
    // A 3 x 3 grid of quads. The checks below rely on their order: index 0 is a corner piece and
    // index 4 the centre.
    ASSERT_EQ(parts.size(), 9u);
    float border = sliced->sprite->borderUnits().x;
    EXPECT_GT(border, 0);
    EXPECT_NEAR(parts[0]->corners[1].x - parts[0]->corners[0].x, border, 1e-3f) << "corners keep their size";
    EXPECT_NEAR(parts[4]->corners[1].x - parts[4]->corners[0].x, 300 - 2 * border, 1e-3f)
        << "the middle stretches";
    float total = 0;
    for (const UIQuad* q : parts)
        total += Area(*q);
    // An overlap between parts would raise the sum and a gap would lower it, so matching the full
    // 30000 checks that the nine pieces tile the rectangle.
    EXPECT_NEAR(total, 300 * 100, 0.5f);

    auto fill = QuadsOf(quads, bar);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_NEAR(Area(*fill[0]), 100 * 40, 1e-2f);
    // The texture is cropped along with the shape: a quarter of the bar shows the first quarter of
    // the image instead of squeezing the whole image into it.
    EXPECT_NEAR(fill[0]->uvs[1].x, 0.25f, 1e-5f);

    for (float amount : {0.1f, 0.3f, 0.5f, 0.8f}) {
        wheel->fillAmount = amount;
        float area = 0;
        const auto& q = ui->BuildDrawList();
        for (const UIQuad* t : QuadsOf(q, wheel)) {
            // The small negative allowance lets through quads that collapse to zero area and come
            // out just below it by rounding.
            EXPECT_GE(Area(*t), -1e-3f) << "wound counter-clockwise";
            area += Area(*t);
        }
        // The wipe is by angle, so the covered area equals the fraction only at quarters and halves.
        if (amount == 0.5f) {
            // A half turn cuts the rectangle along a line through its centre, which halves it
            // whatever its proportions.
            EXPECT_NEAR(area, 200 * 100 * 0.5f, 1.0f);
        }
        EXPECT_GT(area, 0);
        EXPECT_LT(area, 200 * 100);
    }
}

TEST_F(UiFixture, UiGraphicsSpriteDefinitionsAndTheirErrors) {
    TempDir assets;
    assets.Write("ui/sprites/Pill.json", R"({"shape": "roundedRect", "size": [120, 40], "radius": 20})");
    assets.Write("ui/sprites/Broken.json", R"({"shape": "star", "size": 10})");
    assets.Write("ui/sprites/Typo.json", R"({"shape": "circle", "sise": 10})");
    assets.Write("ui/sprites/Sheet.json", R"({"texture": "ui/sheet.png", "rect": [0, 0, 64, 64]})");
    // The old engine is destroyed before the new one is built; assigning directly would construct
    // the second while the first still lived. The cache is emptied in between so that no sprite
    // loaded under the previous assets directory is returned. `ui` came from the old engine, so
    // the rest of this test leaves it alone.
    engine.reset();
    Sprite::ClearCache();
    engine = std::make_unique<TestEngine>(assets.str(), false);

    std::string error;
    SpritePtr pill = Sprite::Load("Pill", &error);
    ASSERT_TRUE(pill) << error;
    EXPECT_EQ(pill->size(), Vec2(120, 40));
    EXPECT_EQ(pill->texture()->width(), 240) << "two texture pixels per canvas unit by default";
    // Compares pointers, so an equal but separately built sprite would fail.
    EXPECT_EQ(Sprite::Load("Pill", &error), pill) << "sprites are shared";
    // The rounded corner is anti-aliased: partly covered pixels lie between clear and solid ones.
    const Texture& t = *pill->texture();
    EXPECT_EQ(t.GetPixel(0, 0).a, 0.0f);
    // The centre of the 240 x 80 texture, well inside the shape.
    EXPECT_EQ(t.GetPixel(120, 40).a, 1.0f);
    bool partial = false;
    // A radius of 20 units is 40 pixels at this density, so the scan covers the whole of one
    // rounded corner.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            float a = t.GetPixel(x, y).a;
            partial = partial || (a > 0.05f && a < 0.95f);
        }
    EXPECT_TRUE(partial);

    struct Case {
        // `message` is only a fragment that the reported error must contain, so any text around it
        // is free to vary.
        std::string name, message;
    } cases[] = {
        {"Broken",
         "ui/sprites/Broken.json: shape: unknown value 'star' (one of: roundedRect, circle, ring, gradient)"},
        {"Typo", "ui/sprites/Typo.json: sise: unknown member"},
        {"Sheet", "ui/sheet.png': file not found"},
        {"Missing", "ui/sprites/Missing.json"},
        {"../etc/passwd.png", "must be a path inside the assets directory"},
        {"builtin/Star", "no such built-in sprite"},
    };
    for (const Case& c : cases) {
        // Without this, the message of the previous case could satisfy the check of a load that
        // reported nothing.
        error.clear();
        EXPECT_EQ(Sprite::Load(c.name, &error), nullptr) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    // Sprites built from this test's temporary directory must not be handed to later tests.
    Sprite::ClearCache();
}

}  // namespace
}  // namespace kezo::testing
