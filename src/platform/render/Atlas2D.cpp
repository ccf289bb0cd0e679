/*
 * Packs textures into one square page and works out how 2D quads sample them. Place reserves a
 * block for a texture and its smaller levels, Blocks then prepares the pixels to upload, and
 * LevelFor and Map turn a quad's corners and coordinates into a level and a spot on the page.
 * Place must come before Blocks, which records the texture version it handed out. Space is given
 * back only by Reset. Uniform and Stack need no place on the page: they find quads of a single
 * colour and merge two layers into one.
 */
#include "platform/render/Atlas2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/Texture.h"

namespace kezo::platform {

namespace {

// The next level of an image as glGenerateMipmap makes it: each pixel the mean of the 2x2 block
// under it (clamped at an odd edge).
void HalveImage(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst) {
    const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
    dst.resize(static_cast<size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y) {
        // The clamps act when a side is 1 and its only row or column is read twice. With 5 rows,
        // nh is 2 and rows 0 to 3 are read.
        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
        for (int x = 0; x < nw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const uint8_t* a = &src[(static_cast<size_t>(y0) * w + x0) * 4];
            const uint8_t* b = &src[(static_cast<size_t>(y0) * w + x1) * 4];
            const uint8_t* c = &src[(static_cast<size_t>(y1) * w + x0) * 4];
            const uint8_t* d = &src[(static_cast<size_t>(y1) * w + x1) * 4];
            uint8_t* o = &dst[(static_cast<size_t>(y) * nw + x) * 4];
            // Adding 2 rounds to the nearest value, halves up: 1, 2, 2, 2 sum to 7 and give 2.
            for (int k = 0; k < 4; ++k)
                o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
}

}  // namespace

int Atlas2D::Levels(const Texture& texture) {
    if (texture.filter() != TextureFilter::Mipmapped) return 1;
    int levels = 1;
    // A level is added while its longer side is at least 4 pixels. A 64x16 image gets sides of 64,
    // 32, 16, 8 and 4, so 5 levels if kMaxLevels allows; its short side is 1 by then.
    while (levels < kMaxLevels && std::max(texture.width() >> levels, texture.height() >> levels) >= 4)
        ++levels;
    return levels;
}

// Each level is halved from the one above it, as Blocks does, so both give the same bytes.
// Swapping lets the two buffers be reused from level to level.
void Atlas2D::LevelPixels(const Texture& texture, int level, std::vector<uint8_t>& out) {
    out = texture.pixels();
    std::vector<uint8_t> next;
    for (int l = 1; l <= level; ++l) {
        HalveImage(out, LevelSize(texture.width(), l - 1), LevelSize(texture.height(), l - 1), next);
        out.swap(next);
    }
}

void Atlas2D::Stack(const uint8_t* under, const std::array<uint8_t, 4>& underTint, const uint8_t* over,
                    const std::array<uint8_t, 4>& overTint, int count, uint8_t* out) {
    // What the GPU does with the two quads: each fragment is texel times tint, blended over what
    // is there by its alpha; the two in turn leave d * (1 - a) + p for any background d.
    const float k = 1.0f / 255.0f;
    float t1[4], t2[4];
    for (int c = 0; c < 4; ++c) {
        t1[c] = underTint[c] * k;
        t2[c] = overTint[c] * k;
    }
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int i = 0; i < count; ++i) {
        const uint8_t* u = under + static_cast<size_t>(i) * 4;
        const uint8_t* o = over + static_cast<size_t>(i) * 4;
        uint8_t* d = out + static_cast<size_t>(i) * 4;
        // The inputs have straight alpha and the output is premultiplied. With both alphas at 0.5,
        // the lower colour counts 0.25, the upper 0.5, and the result's alpha is 0.75, which
        // leaves 0.25 of the background.
        const float a1 = u[3] * k * t1[3], a2 = o[3] * k * t2[3];
        for (int c = 0; c < 3; ++c)
            d[c] = byte(u[c] * k * t1[c] * a1 * (1.0f - a2) + o[c] * k * t2[c] * a2);
        d[3] = byte(a1 + a2 - a1 * a2);
    }
}

Atlas2D::Atlas2D(int size) : size_(std::max(size, 16)) {
    Reset();
}

// A 1x1 image gives the same texel under any wrap or filter, so those tests skip it. Others must
// clamp, because past a region's padding lie other images. On a 1024 page a side of 512 passes and
// 513 does not.
bool Atlas2D::Accepts(const Texture& texture) const {
    const bool single = texture.width() == 1 && texture.height() == 1;
    if (!single && texture.wrap() != TextureWrap::Clamp) return false;
    if (!single && texture.filter() == TextureFilter::Nearest) return false;
    return texture.width() <= size_ / 2 && texture.height() <= size_ / 2;
}

// Example on a 100-wide page with runs (x 0, y 30, width 40) and (x 40, y 10, width 60): a 50x20
// block would rest at y 30 on the left but at y 10 from x 40, so it goes there. The second run
// shrinks to x 90, width 10, and the block's new run at y 30 joins the first into one of width 90.
// On failure the skyline and the outputs stay untouched.
bool Atlas2D::Allocate(int width, int height, int& outX, int& outY) {
    if (width > size_ || height > size_) return false;
    // Skyline, lowest fit first: the place whose top is nearest the page's top row, then the
    // leftmost; `skyline_` holds the first free row over each run of columns.
    int bestY = size_ + 1, bestX = 0;
    size_t bestIndex = 0;
    for (size_t i = 0; i < skyline_.size(); ++i) {
        const int x = skyline_[i].x;
        // Runs are kept from left to right, so once one starts too far right the later ones do
        // too.
        if (x + width > size_) break;
        int y = 0;
        // The block rests on the highest run beneath it. Runs together span the page, so the walk
        // reaches `width` before it runs out of them.
        for (size_t k = i, covered = 0; covered < static_cast<size_t>(width); ++k) {
            y = std::max(y, skyline_[k].y);
            covered = static_cast<size_t>(skyline_[k].x + skyline_[k].width - x);
        }
        // The strict comparison keeps the leftmost of equally good places.
        if (y + height <= size_ && y < bestY) {
            bestY = y;
            bestX = x;
            bestIndex = i;
        }
    }
    if (bestY > size_) return false;
    // The run it covers rises to its bottom; what it partly covers keeps the rest.
    Segment placed{bestX, bestY + height, width};
    size_t k = bestIndex;
    const int end = bestX + width;
    while (k < skyline_.size() && skyline_[k].x < end) {
        Segment& s = skyline_[k];
        if (s.x + s.width <= end) {
            // `k` stays put, as the next run has moved into this slot.
            skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            // The width is worked out first because it needs the old `x`.
            s.width = s.x + s.width - end;
            s.x = end;
            break;
        }
    }
    skyline_.insert(skyline_.begin() + static_cast<std::ptrdiff_t>(bestIndex), placed);
    // Neighbours at one height are one run.
    for (size_t m = 0; m + 1 < skyline_.size();) {
        // After a merge `m` does not advance, so a third run at the same height joins too.
        if (skyline_[m].y == skyline_[m + 1].y) {
            skyline_[m].width += skyline_[m + 1].width;
            skyline_.erase(skyline_.begin() + static_cast<std::ptrdiff_t>(m) + 1);
        } else {
            ++m;
        }
    }
    outX = bestX;
    outY = bestY;
    return true;
}

// Returns the texture's place, or nullptr when no room is left, in which case an older entry stays
// as it was. A known texture keeps its place and needs an upload only if its version has changed.
// A different level count or alpha form takes a new block, and the old one's space stays in use
// until Reset.
const Atlas2D::Entry* Atlas2D::Place(const Texture& texture, bool& upload, bool premultiplied) {
    upload = false;
    auto it = entries_.find(texture.serial());
    const int levels = Levels(texture);
    if (it != entries_.end() && it->second.levels == levels && it->second.premultiplied == premultiplied) {
        upload = it->second.version != texture.version();
        return &it->second;
    }
    // One block: the image on the left, its smaller levels stacked down its right side.
    const int p = kPadding, w = texture.width(), h = texture.height();
    // A 64x64 image with 5 levels needs a width of 64 + 32 + 4p. Its smaller levels stack to 60 +
    // 8p, which is more than the image's own 64 + 2p for any padding of at least 1, so the stack
    // sets the height.
    int blockW = w + 2 * p, blockH = h + 2 * p, stack = 0;
    for (int l = 1; l < levels; ++l)
        stack += LevelSize(h, l) + 2 * p;
    if (levels > 1) blockW += LevelSize(w, 1) + 2 * p;
    blockH = std::max(blockH, stack);
    int x = 0, y = 0;
    if (!Allocate(blockW, blockH, x, y)) return nullptr;
    Entry entry;
    entry.levels = levels;
    entry.premultiplied = premultiplied;
    entry.level[0] = {x + p, y + p, w, h};
    for (int l = 1, top = y; l < levels; ++l) {
        // The 3p are the image's left and right padding and this level's own left padding.
        entry.level[l] = {x + w + 3 * p, top + p, LevelSize(w, l), LevelSize(h, l)};
        top += LevelSize(h, l) + 2 * p;
    }
    upload = true;
    Entry& placed = entries_[texture.serial()];
    placed = entry;
    return &placed;
}

// Starts again with one free run across the whole page. Pointers returned by Place end here, and
// textures must be placed and uploaded anew.
void Atlas2D::Reset() {
    skyline_.assign(1, Segment{0, 0, size_});
    entries_.clear();
    uniform_.clear();
}

size_t Atlas2D::UniformHash::operator()(const UniformKey& k) const {
    uint64_t h = k.serial * 0x9E3779B97F4A7C15ull ^ k.version;
    for (const int v : {k.level, k.x0, k.y0, k.x1, k.y1})
        h = (h ^ static_cast<uint64_t>(static_cast<uint32_t>(v))) * 0x9E3779B97F4A7C15ull;
    // Multiplication carries only upwards, so the lowest bits are the least mixed and are dropped.
    return static_cast<size_t>(h >> 7);
}

// Tells whether the quad reads one single colour at this level and gives that colour
// premultiplied; otherwise `rgba` is set to zeros. Both answers are cached.
bool Atlas2D::Uniform(const Texture& texture, int level, const std::array<Vec2, 4>& uvs,
                      std::array<uint8_t, 4>& rgba) {
    const int lw = LevelSize(texture.width(), level), lh = LevelSize(texture.height(), level);
    Vec2 lo = uvs[0], hi = uvs[0];
    for (const Vec2& uv : uvs) {
        lo = glm::min(lo, uv);
        hi = glm::max(hi, uv);
    }
    // The texels a bilinear fetch at any point of the quad reads (rows from the top), a little more
    // for rounding, clamped at the image's edges as the page's padding is.
    constexpr float kSlack = 1.0f / 64.0f;
    auto texel = [](float t, int size, float slack) {
        // Texel centres lie at half positions. In a level 8 wide, a quad from 0.25 to 0.5 gives
        // 1.5 and 3.5, so with the extra neighbour on the right it reads texels 1 to 4.
        return static_cast<int>(std::floor(t * static_cast<float>(size) - 0.5f + slack));
    };
    const int x0 = std::clamp(texel(lo.x, lw, -kSlack), 0, lw - 1);
    const int x1 = std::clamp(texel(hi.x, lw, kSlack) + 1, 0, lw - 1);
    // Rows count from the top while v grows upwards, so the highest v gives the first row.
    const int y0 = std::clamp(texel(1.0f - hi.y, lh, -kSlack), 0, lh - 1);
    const int y1 = std::clamp(texel(1.0f - lo.y, lh, kSlack) + 1, 0, lh - 1);
    // The version is part of the key, so changed pixels never meet an old answer.
    const UniformKey key{texture.serial(), texture.version(), level, x0, y0, x1, y1};
    if (auto it = uniform_.find(key); it != uniform_.end()) {
        rgba = it->second.rgba;
        return it->second.uniform;
    }
    // A level's texel is the mean of the level-0 block under it: one value there makes one value
    // at every level.
    const int w = texture.width(), h = texture.height();
    // Scales the range back to level 0: texels 1 to 2 of level 2 cover columns 4 to 11.
    const int bx0 = std::min(x0 << level, w - 1), bx1 = std::min(((x1 + 1) << level) - 1, w - 1);
    const int by0 = std::min(y0 << level, h - 1), by1 = std::min(((y1 + 1) << level) - 1, h - 1);
    const uint8_t* px = texture.pixels().data();
    const uint8_t* first = px + (static_cast<size_t>(by0) * w + bx0) * 4;
    bool uniform = !texture.pixels().empty();
    for (int y = by0; y <= by1 && uniform; ++y)
        for (int x = bx0; x <= bx1 && uniform; ++x)
            uniform = std::memcmp(px + (static_cast<size_t>(y) * w + x) * 4, first, 4) == 0;
    UniformAnswer answer{uniform, {}};
    if (uniform) {
        std::copy(first, first + 4, answer.rgba.begin());
        Premultiply(answer.rgba);
    }
    // Limits memory by starting over, which also drops answers for versions that are gone.
    if (uniform_.size() >= 1024) uniform_.clear();
    uniform_[key] = answer;
    rgba = answer.rgba;
    return uniform;
}

// Adding 127 rounds to the nearest value: colour 3 at alpha 128 is about 1.5 and becomes 2. A
// second pass would darken the pixels again, so Blocks skips entries already marked premultiplied.
void Atlas2D::Premultiply(std::span<uint8_t> rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
}

// Repeats the image's outer pixels into a border, so that a bilinear fetch at the edge blends with
// the image's own colour and not a neighbour's. The clamped row fills the corners as well.
void Atlas2D::Pad(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out) const {
    const int pw = width + 2 * kPadding, ph = height + 2 * kPadding;
    out.resize(static_cast<size_t>(pw) * ph * 4);
    for (int y = 0; y < ph; ++y) {
        const int sy = std::clamp(y - kPadding, 0, height - 1);
        const uint8_t* src = rgba + static_cast<size_t>(sy) * width * 4;
        uint8_t* dst = &out[static_cast<size_t>(y) * pw * 4];
        for (int x = 0; x < kPadding; ++x) {
            std::memcpy(dst + x * 4, src, 4);
            std::memcpy(dst + (kPadding + width + x) * 4, src + (width - 1) * 4, 4);
        }
        std::memcpy(dst + kPadding * 4, src, static_cast<size_t>(width) * 4);
    }
}

// Returns the pixel blocks to upload, or none for a texture that has no place. The data lives in
// shared buffers and lasts until the next call. The version is marked as delivered here, so a
// caller that drops the blocks will not be told by Place to upload again.
const std::vector<Atlas2D::Block>& Atlas2D::Blocks(const Texture& texture) {
    blocks_.clear();
    auto it = entries_.find(texture.serial());
    if (it == entries_.end()) return blocks_;
    Entry& e = it->second;
    const int w = texture.width(), h = texture.height();
    // Blocks changed inside the image's border of a one-level image: only those pixels go.
    PixelRect change;
    // Edge pixels are repeated in the padding, so a change touching them needs the full block. In
    // a 64-wide image, a change at x 1 may be 62 wide but not 63. Smaller levels would have to be
    // remade, hence the one-level condition.
    if (e.version != 0 && e.levels == 1 && texture.ChangedSince(e.version, change) && change.x > 0 &&
        change.y > 0 && change.x + change.width < w && change.y + change.height < h && change.width > 0) {
        std::vector<uint8_t>& rows = padded_[0];
        rows.resize(static_cast<size_t>(change.width) * change.height * 4);
        for (int y = 0; y < change.height; ++y)
            std::memcpy(&rows[static_cast<size_t>(y) * change.width * 4],
                        &texture.pixels()[(static_cast<size_t>(change.y + y) * w + change.x) * 4],
                        static_cast<size_t>(change.width) * 4);
        if (!e.premultiplied) Premultiply(rows);
        blocks_.push_back(
            {e.level[0].x + change.x, e.level[0].y + change.y, change.width, change.height, rows.data()});
        e.version = texture.version();
        return blocks_;
    }
    for (int l = 0; l < e.levels; ++l) {
        const int lw = LevelSize(w, l), lh = LevelSize(h, l);
        const uint8_t* src = texture.pixels().data();
        if (l > 0) {
            // Levels must be made in ascending order, since each reads the one left by the
            // previous pass. Premultiplying is done on the padded copy, so the halving works on
            // the texture's pixels as stored.
            const std::vector<uint8_t>& above = l == 1 ? texture.pixels() : levelPixels_[l - 1];
            HalveImage(above, LevelSize(w, l - 1), LevelSize(h, l - 1), levelPixels_[l]);
            src = levelPixels_[l].data();
        }
        Pad(src, lw, lh, padded_[l]);
        if (!e.premultiplied) Premultiply(padded_[l]);
        blocks_.push_back({e.level[l].x - kPadding, e.level[l].y - kPadding, lw + 2 * kPadding,
                           lh + 2 * kPadding, padded_[l].data()});
    }
    e.version = texture.version();
    return blocks_;
}

// Uses the level count the texture was placed with, so the result is a level that has a region on
// the page.
int Atlas2D::LevelFor(const Entry& entry, const Texture& texture, const std::array<Vec2, 4>& corners,
                      const std::array<Vec2, 4>& uvs) {
    return LevelOf(entry.levels, texture, corners, uvs);
}

int Atlas2D::LevelFor(const Texture& texture, const std::array<Vec2, 4>& corners,
                      const std::array<Vec2, 4>& uvs) {
    return LevelOf(Levels(texture), texture, corners, uvs);
}

int Atlas2D::LevelOf(int levels, const Texture& texture, const std::array<Vec2, 4>& corners,
                     const std::array<Vec2, 4>& uvs) {
    if (levels <= 1) return 0;
    const Vec2 texels(static_cast<float>(texture.width()), static_cast<float>(texture.height()));
    // Texels a pixel along the quad's two sides; GL takes the larger.
    auto along = [&](int a, int b) {
        const float pixels = glm::length(corners[b] - corners[a]);
        // A side with no length on screen counts as 0 and leaves the choice to the other side.
        return pixels > 1e-6f ? glm::length((uvs[b] - uvs[a]) * texels) / pixels : 0.0f;
    };
    // The corners must run around the quad in order, so that 0-1 and 1-2 are adjacent sides.
    const float rho = std::max(along(0, 1), along(1, 2));
    if (rho <= 1.0f) return 0;
    // GL's nearest level: level-of-detail log2(rho), rounded.
    const int level = static_cast<int>(std::floor(std::log2(rho) + 0.5f));
    return std::clamp(level, 0, levels - 1);
}

// Regions count rows from the top but v runs from the bottom, so v is flipped on the way in and
// out. On a 1024 page, uv (0, 1) in a region at (256, 128) gives (0.25, 0.875). The uv is not
// clamped, so values outside 0 to 1 leave the region.
Vec2 Atlas2D::Map(const Region& region, Vec2 uv) const {
    const float s = static_cast<float>(size_);
    const float x = (static_cast<float>(region.x) + uv.x * static_cast<float>(region.width)) / s;
    const float fromTop =
        (static_cast<float>(region.y) + (1.0f - uv.y) * static_cast<float>(region.height)) / s;
    return {x, 1.0f - fromTop};
}

}  // namespace kezo::platform
