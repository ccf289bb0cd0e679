/*
 * Checks a page that packs many 2D images, along with their smaller mip levels, into one texture.
 * Place finds or makes room for an image and reports through its out flag whether pixels must be
 * sent; Blocks then gives the padded pixels for that upload, so the tests read it after Place.
 * LevelFor, Map and Uniform answer what a quad drawn from the page needs: which level, which
 * coordinates, and whether one plain colour would do. Stack is compared with blending two images
 * in turn.
 */
#include "platform/render/Atlas2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "platform/render/Texture.h"

namespace kezo::platform {
namespace {

// Clamp is set because the page turns down images that repeat across their edges, apart from the
// one-pixel case below. The default Linear filter gives an image a single level; Mipmapped asks
// for the smaller ones too.
std::shared_ptr<Texture> Image(int w, int h, TextureFilter filter = TextureFilter::Linear) {
    auto t = std::make_shared<Texture>("Image", w, h);
    t->SetWrap(TextureWrap::Clamp);
    t->SetFilter(filter);
    return t;
}

// Both regions are grown by the padding before the usual rectangle test, and the strict
// comparisons let the grown rectangles touch. With a padding of 1, a region 10 wide at x = 1
// allows a neighbour at x = 13 (12 < 12 fails) but not at x = 12.
bool Overlap(const Atlas2D::Region& a, const Atlas2D::Region& b) {
    const int p = Atlas2D::kPadding;
    return a.x - p < b.x + b.width + p && b.x - p < a.x + a.width + p && a.y - p < b.y + b.height + p &&
           b.y - p < a.y + a.height + p;
}

TEST(Atlas2D, PlacesImagesAndTheirLevelsApartInsideThePage) {
    Atlas2D atlas(512);
    std::vector<std::shared_ptr<Texture>> images = {
        Image(200, 120), Image(64, 64, TextureFilter::Mipmapped),  Image(1, 1),
        Image(30, 250),  Image(128, 96, TextureFilter::Mipmapped), Image(17, 5)};
    std::vector<Atlas2D::Region> placed;
    for (const auto& t : images) {
        bool upload = false;
        const Atlas2D::Entry* e = atlas.Place(*t, upload);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(upload) << "new to the page";
        // A first placement yields one block per level, since nothing of the image is in the page
        // yet.
        EXPECT_EQ(atlas.Blocks(*t).size(), static_cast<size_t>(e->levels));
        EXPECT_EQ(e->level[0].width, t->width());
        EXPECT_EQ(e->level[0].height, t->height());
        for (int l = 0; l < e->levels; ++l) {
            const Atlas2D::Region& r = e->level[l];
            // The padding around a region has to lie on the page as well, so a region's own pixels
            // start at least that far from each edge.
            EXPECT_GE(r.x, Atlas2D::kPadding);
            EXPECT_GE(r.y, Atlas2D::kPadding);
            EXPECT_LE(r.x + r.width + Atlas2D::kPadding, 512);
            EXPECT_LE(r.y + r.height + Atlas2D::kPadding, 512);
            // Earlier levels of the same image are in this list too, so a level must keep clear of
            // its siblings and not only of other images.
            for (const Atlas2D::Region& other : placed)
                EXPECT_FALSE(Overlap(r, other))
                    << "level " << l << " of a " << t->width() << "x" << t->height();
            placed.push_back(r);
        }
    }
    // Mipmapped images keep their levels down to a few pixels; others one.
    bool upload = false;
    EXPECT_EQ(atlas.Place(*images[0], upload)->levels, 1);
    EXPECT_FALSE(upload) << "already there, pixels sent";
    const Atlas2D::Entry* mipped = atlas.Place(*images[1], upload);
    ASSERT_EQ(mipped->levels, 5);  // 64, 32, 16, 8, 4
    EXPECT_EQ(mipped->level[4].width, 4);
}

TEST(Atlas2D, AFullPageRefusesUntilResetAndTakesOnlyWhatSuitsIt) {
    Atlas2D atlas(256);
    std::vector<std::shared_ptr<Texture>> quarters;
    bool upload = false;
    for (int i = 0; i < 4; ++i) {
        // With padding each image takes 122 x 122. Two across use 244 of 256 and the 12 left over
        // hold no third, so two rows of two fill the page.
        quarters.push_back(Image(120, 120));
        ASSERT_NE(atlas.Place(*quarters.back(), upload), nullptr) << i;
    }
    auto fifth = Image(120, 120);
    EXPECT_EQ(atlas.Place(*fifth, upload), nullptr) << "four fill it";
    // The refused image must leave no entry behind, or the count would be 5.
    EXPECT_EQ(atlas.entries(), 4);
    atlas.Reset();
    EXPECT_EQ(atlas.entries(), 0);
    ASSERT_NE(atlas.Place(*fifth, upload), nullptr);
    EXPECT_TRUE(upload);

    auto tiled = Image(16, 16);
    tiled->SetWrap(TextureWrap::Repeat);
    auto pixelArt = Image(16, 16, TextureFilter::Nearest);
    // This one breaks both rules that turn away the two images above, Nearest and Repeat, and is
    // still accepted because of its size.
    auto white = Image(1, 1, TextureFilter::Nearest);
    white->SetWrap(TextureWrap::Repeat);
    EXPECT_FALSE(atlas.Accepts(*tiled)) << "repeats across its edges";
    EXPECT_FALSE(atlas.Accepts(*pixelArt)) << "sampled without filtering";
    EXPECT_TRUE(atlas.Accepts(*white)) << "one pixel samples the same either way";
    // The limit here is 256 / 2 = 128, and one side over it is enough to refuse the image.
    EXPECT_FALSE(atlas.Accepts(*Image(129, 8))) << "more than half the page";
}

TEST(Atlas2D, PixelsArePaddedWithTheEdgeAndLevelsAreHalvedMeans) {
    Atlas2D atlas(64);
    auto t = Image(4, 4, TextureFilter::Mipmapped);
    std::vector<uint8_t> px(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) {
        // The pixel at column x, row y holds (y * 4 + x) * 10, so a red value read back tells
        // which pixel it was copied from. The largest, 150, still fits a byte.
        px[i * 4] = static_cast<uint8_t>(i * 10);  // red counts the pixels, row by row
        // Opaque alpha keeps the premultiplying from changing the red values compared below.
        px[i * 4 + 3] = 255;
    }
    t->SetPixels(px.data());
    bool upload = false;
    const Atlas2D::Entry* e = atlas.Place(*t, upload);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->levels, 1) << "4 is the smallest level kept";
    const auto& blocks = atlas.Blocks(*t);
    ASSERT_EQ(blocks.size(), 1u);
    const Atlas2D::Block& b = blocks[0];
    // 4 pixels of image plus one of padding on either side.
    EXPECT_EQ(b.width, 6);
    EXPECT_EQ(b.height, 6);
    EXPECT_EQ(b.x, e->level[0].x - 1);
    // Coordinates count from the padded corner, so image pixel (x, y) is found at (x + 1, y + 1).
    // For example red(3, 3) is image pixel (2, 2), number 2 * 4 + 2 = 10, hence 100.
    auto red = [&](int x, int y) { return b.rgba[(y * b.width + x) * 4]; };
    EXPECT_EQ(red(0, 0), 0) << "corner copies the corner";
    EXPECT_EQ(red(5, 0), 30);
    EXPECT_EQ(red(2, 0), 10) << "top row copies the first row";
    EXPECT_EQ(red(5, 5), 150);
    EXPECT_EQ(red(3, 3), 100) << "inside: the image itself";

    auto big = Image(8, 8, TextureFilter::Mipmapped);
    std::vector<uint8_t> checker(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Each 2x2 block holds two pixels of 255 and two of 0, so its rounded mean is (510 +
            // 2) / 4 = 128.
            checker[(y * 8 + x) * 4] = ((x + y) & 1) ? 255 : 0;
            checker[(y * 8 + x) * 4 + 3] = 255;
        }
    big->SetPixels(checker.data());
    ASSERT_NE(atlas.Place(*big, upload), nullptr);
    const auto& levels = atlas.Blocks(*big);
    ASSERT_EQ(levels.size(), 2u);  // 8 and 4
    EXPECT_EQ(levels[1].width, 6);
    // Position (2, 2) in the padded block is the level's own pixel (1, 1), well away from the
    // copied edge.
    EXPECT_EQ(levels[1].rgba[(2 * 6 + 2) * 4], 128) << "a checker halves to its mean grey";
}

TEST(Atlas2D, ABlockChangedInsideTheImageIsAllThatIsSentAgain) {
    Atlas2D atlas(128);
    auto glyphs = Image(32, 32);
    bool upload = false;
    const Atlas2D::Entry* e = atlas.Place(*glyphs, upload);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(atlas.Blocks(*glyphs).size(), 1u);
    const std::vector<uint8_t> ink(3 * 2 * 4, 200);
    glyphs->SetRegion(5, 6, 3, 2, ink.data());
    // The two regions cover columns 5 to 7 and 10 to 12. Their union runs from 5 to 12, which is
    // the width of 8 expected below; the untouched columns 8 and 9 are sent along.
    glyphs->SetRegion(10, 6, 3, 2, ink.data());
    atlas.Place(*glyphs, upload);
    EXPECT_TRUE(upload);
    const auto& changed = atlas.Blocks(*glyphs);
    ASSERT_EQ(changed.size(), 1u);
    // The entry from the first Place still gives the right position: an image whose pixels change
    // stays where it was. No padding is added to the block, because the change does not reach the
    // image's border.
    EXPECT_EQ(changed[0].x, e->level[0].x + 5);
    EXPECT_EQ(changed[0].y, e->level[0].y + 6);
    EXPECT_EQ(changed[0].width, 8) << "both glyphs' columns";
    EXPECT_EQ(changed[0].height, 2);
    EXPECT_EQ(changed[0].rgba[0], 157) << "premultiplied: 200 x 200 / 255";
    EXPECT_EQ(changed[0].rgba[3], 200);
    atlas.Place(*glyphs, upload);
    // The flag was true before this call, so this also shows that Place clears it and does not
    // merely set it.
    EXPECT_FALSE(upload);

    // At the border the padding changes too, and a whole new image changes everything.
    glyphs->SetRegion(0, 0, 3, 2, ink.data());
    atlas.Place(*glyphs, upload);
    // 32 + 2: the block spans the full padded width, although only 3 columns were written.
    EXPECT_EQ(atlas.Blocks(*glyphs)[0].width, 34);
    std::vector<uint8_t> all(32 * 32 * 4, 9);
    glyphs->SetPixels(all.data());
    glyphs->SetRegion(5, 6, 3, 2, ink.data());
    atlas.Place(*glyphs, upload);
    // If only the latest change counted, the block would be 3 wide and the rest of the page would
    // keep the pixels from before SetPixels.
    EXPECT_EQ(atlas.Blocks(*glyphs)[0].width, 34) << "two changes behind, one of them whole";
}

TEST(Atlas2D, QuadsSampleTheLevelTheirSizeAsksForAtTheirPlaceInThePage) {
    Atlas2D atlas(1024);
    auto t = Image(256, 128, TextureFilter::Mipmapped);
    bool upload = false;
    const Atlas2D::Entry* e = atlas.Place(*t, upload);
    ASSERT_NE(e, nullptr);
    // The corners run in the same order as the UV corners below, so that each position pairs with
    // its own UV.
    auto quad = [](float w, float h) {
        return std::array<Vec2, 4>{Vec2(10, 10), Vec2(10 + w, 10), Vec2(10 + w, 10 + h), Vec2(10, 10 + h)};
    };
    const std::array<Vec2, 4> whole = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
    struct Case {
        float w, h;
        int level;
    };
    // The level follows log2 of texels per pixel, to the nearest whole level: 256 / 100 = 2.56
    // gives 1.36, so 1, while 256 / 80 = 3.2 gives 1.68, so 2. The axis shrunk most decides, as
    // 128 / 30 does for 256 x 30. Enlarging stays at level 0, and 2 x 1 would ask for 7 but stops
    // at 6, the 4 x 2 level.
    for (const Case& c : {Case{256, 128, 0}, Case{512, 256, 0}, Case{128, 64, 1}, Case{100, 50, 1},
                          Case{80, 40, 2}, Case{256, 30, 2}, Case{2, 1, 6}})
        EXPECT_EQ(Atlas2D::LevelFor(*e, *t, quad(c.w, c.h), whole), c.level) << c.w << "x" << c.h;
    // Half the image over half the size is the image's own scale.
    const std::array<Vec2, 4> half = {Vec2(0.5f, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0.5f, 1)};
    // Half of 256 texels over 128 pixels, and 128 over 128: one texel per pixel on both axes.
    EXPECT_EQ(Atlas2D::LevelFor(*e, *t, quad(128, 128), half), 0);

    const Atlas2D::Region& r = e->level[0];
    // Region rows count down from the top of the page while v counts up from the bottom, so Map
    // has to flip y. A region 128 high at y = 1 would have its bottom at 1 - 129 / 1024.
    const Vec2 bottomLeft = atlas.Map(r, {0, 0}), topRight = atlas.Map(r, {1, 1});
    EXPECT_FLOAT_EQ(bottomLeft.x, r.x / 1024.0f);
    EXPECT_FLOAT_EQ(bottomLeft.y, 1.0f - (r.y + r.height) / 1024.0f) << "the image's bottom row";
    EXPECT_FLOAT_EQ(topRight.x, (r.x + r.width) / 1024.0f);
    EXPECT_FLOAT_EQ(topRight.y, 1.0f - r.y / 1024.0f) << "the image's top row";
}

TEST(Atlas2D, AStackBlendsIntoAnyBackgroundAsItsTwoImagesDoOneAfterTheOther) {
    // One pixel each: under and over texels, their tints; against backgrounds dark, mid and light.
    struct Case {
        std::array<uint8_t, 4> under, underTint, over, overTint;
    };
    // In the first case the disc's alpha is 107 / 255 = 0.42 and the ring's 153 / 255 squared =
    // 0.36, so together they cover 0.36 + 0.42 * 0.64 = 0.63 of the background.
    const Case cases[] = {
        {{255, 255, 255, 255},
         {214, 69, 69, 107},
         {255, 255, 255, 153},
         {255, 255, 255, 153}},  // ring on a disc
        {{255, 255, 255, 0}, {214, 69, 69, 230}, {255, 255, 255, 255}, {255, 255, 255, 153}},  // ring alone
        {{255, 255, 255, 200}, {40, 200, 90, 255}, {255, 255, 255, 0}, {255, 255, 255, 153}},  // disc alone
        {{10, 20, 30, 0}, {255, 255, 255, 255}, {200, 100, 50, 0}, {255, 255, 255, 255}},      // clear
        {{120, 60, 250, 90}, {200, 255, 128, 180}, {30, 240, 10, 60}, {255, 90, 255, 200}},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 4> stacked{};
        Atlas2D::Stack(c.under.data(), c.underTint, c.over.data(), c.overTint, 1, stacked.data());
        // A premultiplied colour is at most its alpha, so a larger channel would mean the colour
        // was left straight or rounded past it.
        EXPECT_LE(std::max({stacked[0], stacked[1], stacked[2]}), stacked[3]) << "premultiplied";
        // Over black only the stacked colour shows; the lighter backgrounds bring in its alpha
        // through 1 - a, so an error in either one is seen.
        for (const float back : {0.0f, 0.4f, 1.0f}) {
            // Straight blending of each tinted texel in turn, as the two quads draw.
            float layered[4] = {back, back, back, 1.0f};
            for (const auto& [texel, tint] :
                 {std::pair{c.under, c.underTint}, std::pair{c.over, c.overTint}}) {
                const float a = texel[3] / 255.0f * tint[3] / 255.0f;
                for (int k = 0; k < 3; ++k)
                    layered[k] = texel[k] / 255.0f * tint[k] / 255.0f * a + layered[k] * (1 - a);
            }
            // The stack blended as premultiplied.
            const float a = stacked[3] / 255.0f;
            // One step of 8 bits is allowed, since the stacked result is rounded to bytes and the
            // layered one is not.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR((stacked[k] / 255.0f + back * (1 - a)) * 255.0f, layered[k] * 255.0f, 1.0f)
                    << "channel " << k << " over " << back;
        }
    }
}

TEST(Atlas2D, ThePageHoldsLevelsPremultipliedUnlessTheImageIsAlready) {
    auto t = Image(8, 4, TextureFilter::Mipmapped);
    std::vector<uint8_t> px(8 * 4 * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i * 7);
    t->SetPixels(px.data());
    std::vector<uint8_t> level;
    Atlas2D::LevelPixels(*t, 0, level);
    EXPECT_EQ(level, px);
    Atlas2D::LevelPixels(*t, 1, level);
    ASSERT_EQ(level.size(), 4u * 2 * 4);
    // The first pixel of level 1: the mean of the 2x2 block at the top-left.
    EXPECT_EQ(level[0], (px[0] + px[4] + px[32] + px[36] + 2) / 4);
    EXPECT_EQ(level[3], (px[3] + px[7] + px[35] + px[39] + 2) / 4);

    Atlas2D page(256);
    bool upload = false;
    const Atlas2D::Entry* e = page.Place(*t, upload);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Atlas2D::Levels(*t), e->levels);
    // A copy, so the blocks in hand do not depend on what the page does in the second Place.
    std::vector<Atlas2D::Block> blocks = page.Blocks(*t);
    ASSERT_GE(blocks.size(), 2u);
    // The page's level 1 (padded by one pixel): its first own pixel is the one above, its colour
    // times its alpha.
    auto first = [](const Atlas2D::Block& b) { return &b.rgba[(static_cast<size_t>(1) * b.width + 1) * 4]; };
    // For red that is 126 * 83 / 255, about 41. The halving comes first and the multiplying after
    // it, on the level's own mean alpha.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(first(blocks[1])[c], level[c] * level[3] / 255.0, 0.5) << "channel " << c;
    EXPECT_EQ(first(blocks[1])[3], level[3]);

    // Placed as premultiplied already, it goes in as it is.
    e = page.Place(*t, upload, true);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(upload) << "placed again";
    blocks = page.Blocks(*t);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(first(blocks[1])[c], level[c]) << "channel " << c;
}

TEST(Atlas2D, AQuadIsUniformWhereEveryTexelItsFetchesReachHoldsOneValue) {
    // 32 x 32: clear two texels round an opaque white middle.
    auto t = Image(32, 32, TextureFilter::Mipmapped);
    std::vector<uint8_t> px(32 * 32 * 4, 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (x < 2 || y < 2 || x >= 30 || y >= 30) px[(static_cast<size_t>(y) * 32 + x) * 4 + 3] = 0;
    t->SetPixels(px.data());
    auto uvs = [](float u0, float v0, float u1, float v1) {
        return std::array<Vec2, 4>{Vec2(u0, v0), Vec2(u1, v0), Vec2(u1, v1), Vec2(u0, v1)};
    };
    struct Case {
        int level;
        float u0, v0, u1, v1;
        bool uniform;
        const char* what;
    };
    // A filtered fetch blends the texels whose centres lie on either side of it. Texel 2, the
    // first opaque one, has its centre at 2.5, so a fetch at 2.6 mixes texels 2 and 3, and one at
    // 2.4 mixes 1 and 2, of which 1 is clear. At level 2, 5 / 32 falls at 1.25 and reaches texel
    // 0, whose mean takes in the border.
    const Case cases[] = {
        {0, 0.25f, 0.25f, 0.75f, 0.75f, true, "the middle"},
        {0, 0, 0, 1, 1, false, "the whole image"},
        {0, 2.6f / 32, 0.25f, 0.75f, 0.75f, true, "from just right of the first opaque texel's centre"},
        {0, 2.4f / 32, 0.25f, 0.75f, 0.75f, false, "a fetch left of it reaches the clear border"},
        {0, 0.25f, 0.25f, 0.75f, 29.4f / 32, true, "up to just under the top opaque row's centre"},
        {0, 0.25f, 0.25f, 0.75f, 29.6f / 32, false, "a fetch over it reaches the clear border"},
        {1, 0.25f, 0.25f, 0.75f, 0.75f, true, "the middle a level down"},
        {2, 5.0f / 32, 0.25f, 0.75f, 0.75f, false, "a level whose texels take in the border"},
    };
    // The image is not placed here first: Uniform needs no entry for it.
    Atlas2D page(256);
    for (const Case& c : cases) {
        std::array<uint8_t, 4> rgba{};
        EXPECT_EQ(page.Uniform(*t, c.level, uvs(c.u0, c.v0, c.u1, c.v1), rgba), c.uniform) << c.what;
        // The colour is only looked at after a true result.
        if (c.uniform) {
            EXPECT_EQ(rgba, (std::array<uint8_t, 4>{255, 255, 255, 255})) << c.what;
        }
    }
    // The value is the page's: premultiplied. A new version is asked again.
    std::vector<uint8_t> half(32 * 32 * 4);
    // Premultiplied, the red becomes 200 * 128 / 255 = 100.4, hence the 100 expected below.
    for (size_t i = 0; i < half.size(); i += 4) {
        half[i] = 200;
        half[i + 3] = 128;
    }
    t->SetPixels(half.data());
    std::array<uint8_t, 4> rgba{};
    ASSERT_TRUE(page.Uniform(*t, 0, uvs(0, 0, 1, 1), rgba)) << "one value everywhere";
    EXPECT_EQ(rgba, (std::array<uint8_t, 4>{100, 0, 0, 128}));
}

}  // namespace
}  // namespace kezo::platform
