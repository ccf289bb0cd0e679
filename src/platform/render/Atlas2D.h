#pragma once
// One page that the small images of the 2D layer share, so a HUD of panels, bars, buttons, a
// portrait and text is a few draws on one texture instead of a draw at every change of image.
// A mipmapped image keeps its smaller levels as images of their own in the page, and a quad
// samples the level its size on screen asks for with one bilinear fetch: trilinear sampling costs
// the software rasteriser about twice as much a pixel, and a 2D quad is affine, so the level it
// needs is one number for the whole quad. Knows nothing of GL: it places images, picks levels and
// makes the pixels to send; the renderer sends them. The page's pixels are premultiplied by their
// alpha (blended as one, one minus alpha, which the software rasteriser does for less than
// blending by the source's alpha): an image's own pixels are multiplied as they go in, unless the
// image is premultiplied already.
#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"

namespace kezo::platform {

class Texture;

class Atlas2D {
  public:
    static constexpr int kMaxLevels = 8;
    // Pixels around every image, copies of its edge, so bilinear sampling at an image's border
    // reads what clamping to its edge would.
    static constexpr int kPadding = 1;

    // Where an image (or one of its levels) sits in the page: its own pixels, without the
    // padding; (x, y) is the top-left pixel counted from the page's top row.
    struct Region {
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct Entry {
        uint32_t version = 0;  // the texture content the page holds
        int levels = 0;
        bool premultiplied = false;  // the image's own pixels are
        std::array<Region, kMaxLevels> level{};
    };
    // A block of pixels to send: (x, y) its top-left pixel in the page, RGBA rows top first.
    struct Block {
        int x = 0, y = 0, width = 0, height = 0;
        const uint8_t* rgba = nullptr;
    };

    explicit Atlas2D(int size);
    int size() const { return size_; }

    // Whether `texture` may live in a page: clamped at its edges (or a single pixel), sampled
    // smoothly (or a single pixel), and at most half the page on a side.
    bool Accepts(const Texture& texture) const;
    // The entry of `texture`, placed on first use and placed again when its filtering changed.
    // `upload` is set when the page does not hold its current pixels yet (Blocks then gives
    // them). nullptr when the page has no room left: Reset and try again, or draw it on its own.
    // `premultiplied`: the texture's own pixels are premultiplied by their alpha already.
    const Entry* Place(const Texture& texture, bool& upload, bool premultiplied = false);
    // Forgets every image; the page's pixels are free for new ones.
    void Reset();
    int entries() const { return static_cast<int>(entries_.size()); }

    // The blocks that bring the page up to date with `texture` (placed by Place): every level of
    // it, padded, or only the rows that changed when the page holds the version just before.
    // Valid until the next call.
    const std::vector<Block>& Blocks(const Texture& texture);

    // The level to sample for a quad with texture coordinates `uvs` (of the whole image, origin
    // bottom-left) over `corners` (pixels): the one nearest the level-of-detail GL would compute.
    static int LevelFor(const Entry& entry, const Texture& texture, const std::array<Vec2, 4>& corners,
                        const std::array<Vec2, 4>& uvs);
    // The same for an image not placed yet.
    static int LevelFor(const Texture& texture, const std::array<Vec2, 4>& corners,
                        const std::array<Vec2, 4>& uvs);
    // How many levels a page keeps of `texture`: a mipmapped image down to a few pixels, any other
    // one level.
    static int Levels(const Texture& texture);
    // The size of `texture`'s level `level`.
    static int LevelSize(int size, int level) { return size >> level > 1 ? size >> level : 1; }
    // The pixels of `texture`'s level `level` as a page holds them (RGBA rows, top first).
    static void LevelPixels(const Texture& texture, int level, std::vector<uint8_t>& out);
    // Whether every texel that bilinear sampling of `uvs` (texture coordinates of the whole image)
    // at `level` may read holds one value, as the page holds it (premultiplied); `rgba` gets it.
    // A quad over such texels needs no texture at all. Answers are kept by image and version.
    bool Uniform(const Texture& texture, int level, const std::array<Vec2, 4>& uvs,
                 std::array<uint8_t, 4>& rgba);

    // One image of `over` drawn on top of `under` (RGBA rows of `count` pixels each), each tinted by
    // its colour (the bytes a quad carries) and blended by its alpha. Its colour is premultiplied by
    // its alpha: drawn untinted and blended as premultiplied (one, one minus its alpha), it leaves
    // any background as the two did, up to rounding, and filtering it blends as theirs does.
    static void Stack(const uint8_t* under, const std::array<uint8_t, 4>& underTint, const uint8_t* over,
                      const std::array<uint8_t, 4>& overTint, int count, uint8_t* out);
    // A texture coordinate of the image (origin bottom-left) as a coordinate of the page in the
    // same convention (origin bottom-left, rows of the page top row first).
    Vec2 Map(const Region& region, Vec2 uv) const;

  private:
    struct Segment {
        int x = 0, y = 0, width = 0;
    };
    static int LevelOf(int levels, const Texture& texture, const std::array<Vec2, 4>& corners,
                       const std::array<Vec2, 4>& uvs);
    bool Allocate(int width, int height, int& x, int& y);
    void Pad(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out) const;
    static void Premultiply(std::span<uint8_t> rgba);

    int size_;
    std::vector<Segment> skyline_;
    std::unordered_map<uint64_t, Entry> entries_;
    struct UniformKey {
        uint64_t serial;
        uint32_t version;
        int level, x0, y0, x1, y1;
        bool operator==(const UniformKey&) const = default;
    };
    struct UniformHash {
        size_t operator()(const UniformKey& k) const;
    };
    struct UniformAnswer {
        bool uniform;
        std::array<uint8_t, 4> rgba;
    };
    std::unordered_map<UniformKey, UniformAnswer, UniformHash> uniform_;
    std::vector<Block> blocks_;
    std::array<std::vector<uint8_t>, kMaxLevels> levelPixels_;
    std::array<std::vector<uint8_t>, kMaxLevels> padded_;
};

}  // namespace kezo::platform
