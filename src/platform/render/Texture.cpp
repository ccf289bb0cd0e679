/*
 * Builds RGBA images in CPU memory and tracks what changed in them, so a renderer can tell a full
 * upload from a partial one. Decoded files and the built-in images go through FromPixels, which
 * copies the caller's bytes into a new texture. Later edits raise a version number: whole-image
 * and sampling changes restart the region history, while block writes extend one bounding
 * rectangle that ChangedSince hands out.
 */
#include "platform/render/Texture.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace kezo::platform {

namespace {
// Relaxed ordering is enough because only the uniqueness of each number matters; no other data is
// published through the counter.
std::atomic<uint64_t> gNextTextureSerial{1};
}

// Sizes below 1 are raised to 1, so the pixel buffer is never empty and the edge clamp in GetPixel
// has a valid range.
Texture::Texture(std::string name, int width, int height)
    : name_(std::move(name)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      serial_(gNextTextureSerial.fetch_add(1, std::memory_order_relaxed)) {
    pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
}

Texture::~Texture() {
    if (gpu_.owner != 0) ReleaseGpuSlot(gpu_);
}

std::shared_ptr<Texture> Texture::FromPixels(std::string name, int width, int height, const uint8_t* rgba) {
    auto t = std::make_shared<Texture>(std::move(name), width, height);
    // Tests the requested size, not the clamped one: a 0x0 request yields a 1x1 transparent
    // texture, and `rgba` is not read.
    if (rgba && width > 0 && height > 0) t->SetPixels(rgba);
    return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& message) -> std::shared_ptr<Texture> {
        if (error)
            *error = message;
        else
            Log::Error(message);
        return nullptr;
    };
    std::error_code ec;
    // The error_code overload reports file system errors as "not found" instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return fail("Texture '" + path + "': file not found");
    int w = 0, h = 0, channels = 0;
    // The final 4 forces four channels whatever the file holds, matching the buffer layout
    // SetPixels copies.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        return fail("Texture '" + path + "': cannot decode image (" + (reason ? reason : "unknown reason") +
                    ")");
    }
    auto t = FromPixels(std::filesystem::path(path).stem().string(), w, h, data);
    stbi_image_free(data);
    t->SetFilter(TextureFilter::Mipmapped);
    return t;
}

const std::shared_ptr<Texture>& Texture::White() {
    static std::shared_ptr<Texture> white = [] {
        const uint8_t px[4] = {255, 255, 255, 255};
        auto t = FromPixels("White", 1, 1, px);
        t->SetFilter(TextureFilter::Nearest);
        return t;
    }();
    return white;
}

const std::shared_ptr<Texture>& Texture::Checker() {
    static std::shared_ptr<Texture> checker = [] {
        std::vector<uint8_t> px(8 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t v = ((x + y) & 1) ? 200 : 140;
                uint8_t* p = &px[(y * 8 + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        auto t = FromPixels("Checker", 8, 8, px.data());
        t->SetFilter(TextureFilter::Nearest);
        return t;
    }();
    return checker;
}

const std::shared_ptr<Texture>& Texture::BlobShadow() {
    static std::shared_ptr<Texture> blob = [] {
        const int n = 64;
        std::vector<uint8_t> px(n * n * 4, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Samples at pixel centres, mapped to -1..1 across the image.
                float dx = (x + 0.5f) / n * 2.0f - 1.0f, dy = (y + 0.5f) / n * 2.0f - 1.0f;
                float r = std::sqrt(dx * dx + dy * dy);
                // A dense core that fades out over the outer half reads as contact shadow.
                float a = std::clamp((1.0f - r) * 1.8f, 0.0f, 1.0f);
                // Smoothstep softens both ends of the ramp. At r = 0.75, a is 0.45 and the stored
                // alpha is 108; within r of about 0.44 it is 255.
                px[(y * n + x) * 4 + 3] =
                    static_cast<uint8_t>(std::lround(255.0f * a * a * (3.0f - 2.0f * a)));
            }
        auto t = FromPixels("BlobShadow", n, n, px.data());
        t->SetWrap(TextureWrap::Clamp);
        return t;
    }();
    return blob;
}

void Texture::SetPixels(const uint8_t* rgba) {
    // Copies the texture's full byte size, so `rgba` must be non-null and at least that long.
    std::memcpy(pixels_.data(), rgba, pixels_.size());
    Changed();
}

void Texture::SetRegion(int x, int y, int w, int h, const uint8_t* rgba) {
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
    // A block wholly outside leaves the version alone, so it triggers no upload.
    if (x0 >= x1 || y0 >= y1) return;
    for (int row = y0; row < y1; ++row) {
        // Source rows keep the unclipped stride `w`. With x = -2 and w = 5, each row skips 2
        // source pixels and copies 3 to column 0.
        const uint8_t* src = rgba + (static_cast<size_t>(row - y) * w + (x0 - x)) * 4;
        std::memcpy(&pixels_[(static_cast<size_t>(row) * width_ + x0) * 4], src,
                    static_cast<size_t>(x1 - x0) * 4);
    }
    ++version_;
    // Zero width marks an empty history, since clipped blocks are at least one pixel wide.
    if (regionUnion_.width == 0) {
        regionUnion_ = {x0, y0, x1 - x0, y1 - y0};
    } else {
        const int ux0 = std::min(regionUnion_.x, x0), uy0 = std::min(regionUnion_.y, y0);
        const int ux1 = std::max(regionUnion_.x + regionUnion_.width, x1);
        const int uy1 = std::max(regionUnion_.y + regionUnion_.height, y1);
        // The union may cover untouched pixels: 4x4 at (0, 0) plus 2x2 at (10, 2) gives 12x4 at
        // (0, 0).
        regionUnion_ = {ux0, uy0, ux1 - ux0, uy1 - uy0};
    }
}

bool Texture::ChangedSince(uint32_t version, PixelRect& changed) const {
    // Versions before the last full change cannot be served by a block. The current version
    // returns true, with whatever has accumulated since that change, possibly an empty block.
    if (version < regionBase_ || version > version_) return false;
    changed = regionUnion_;
    return true;
}

Color Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetFilter(TextureFilter filter) {
    // Counts as a full change although no pixel differs; setting the same value again costs no
    // upload.
    if (filter_ != filter) Changed();
    filter_ = filter;
}

void Texture::SetWrap(TextureWrap wrap) {
    if (wrap_ != wrap) Changed();
    wrap_ = wrap;
}

ScreenRect Texture::UvRectOfPixels(int x, int y, int w, int h) const {
    float fw = static_cast<float>(width_), fh = static_cast<float>(height_);
    // Flips v by measuring from the block's bottom edge: in a 100x100 texture, the 25x25 block at
    // (0, 0) starts at v = 0.75.
    return {x / fw, 1.0f - (y + h) / fh, w / fw, h / fh};
}

}  // namespace kezo::platform
