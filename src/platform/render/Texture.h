#pragma once
// RGBA8 images for materials and the 2D batch. Pixels stay on the CPU so that a texture can be
// uploaded again by a later renderer and updated in place (the UI's glyph atlas).
//
// Pixel rows are stored top row first, as PNG files hold them. Texture coordinates follow the
// mesh convention instead: (0, 0) is the bottom-left of the image and v grows upwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/CameraMath.h"
#include "platform/render/GpuSlot.h"

namespace kezo::platform {

enum class TextureFilter { Nearest, Linear, Mipmapped };
enum class TextureWrap { Repeat, Clamp };

// A block of pixels, (x, y) its top-left pixel counted from the top row.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Texture {
  public:
    // A texture of `width` x `height` pixels, all transparent black.
    Texture(std::string name, int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A texture holding a copy of `rgba` (width * height * 4 bytes, top row first).
    static std::shared_ptr<Texture> FromPixels(std::string name, int width, int height, const uint8_t* rgba);
    // Loads a PNG (or any stb_image format) as RGBA. On failure returns nullptr with a message
    // naming the file and the reason in `error`, or logged as an error when `error` is null.
    static std::shared_ptr<Texture> Load(const std::string& path, std::string* error = nullptr);
    // Built-in textures, made on first use and shared: a 1x1 white pixel; an 8x8 grey checker;
    // a soft round shadow blob (black, alpha falling off from the centre).
    static const std::shared_ptr<Texture>& White();
    static const std::shared_ptr<Texture>& Checker();
    static const std::shared_ptr<Texture>& BlobShadow();

    // Name for messages (the file's stem for loaded images).
    const std::string& name() const { return name_; }
    // Size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    // RGBA bytes, top row first.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    // Replaces every pixel (width * height * 4 bytes, top row first).
    void SetPixels(const uint8_t* rgba);
    // Replaces a block of pixels whose top-left pixel is (x, y) counted from the top row; the block
    // is clipped to the texture. `rgba` holds w * h * 4 bytes.
    void SetRegion(int x, int y, int w, int h, const uint8_t* rgba);
    // Colour of pixel (x, y) counted from the top row; clamped to the edges.
    Color GetPixel(int x, int y) const;

    // How the texture is sampled.
    TextureFilter filter() const { return filter_; }
    TextureWrap wrap() const { return wrap_; }
    // Sampling settings; take effect at the next upload.
    void SetFilter(TextureFilter filter);
    void SetWrap(TextureWrap wrap);

    // Texture-coordinate rectangle of a block of pixels given by its top-left pixel (x, y counted
    // from the top row) and size, for the 2D batch.
    ScreenRect UvRectOfPixels(int x, int y, int w, int h) const;

    // Bumped by every change; the renderer re-uploads when it differs from what it sent.
    uint32_t version() const { return version_; }
    // When every change after `version` was made by SetRegion: true, with a block holding all the
    // pixels they touched, so a renderer that sent `version` may send only those.
    bool ChangedSince(uint32_t version, PixelRect& changed) const;
    // Tells textures apart for the life of the process (an address may be reused, this is not).
    uint64_t serial() const { return serial_; }
    // For the GL renderer only.
    GpuSlot& gpuSlot() const { return gpu_; }

  private:
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    TextureFilter filter_ = TextureFilter::Linear;
    TextureWrap wrap_ = TextureWrap::Repeat;
    uint32_t version_ = 1;
    // The run of SetRegion changes since version regionBase_, and what they touched.
    uint32_t regionBase_ = 1;
    PixelRect regionUnion_;
    uint64_t serial_;
    mutable GpuSlot gpu_;
    void Changed() {
        regionBase_ = ++version_;
        regionUnion_ = {};
    }
};

}  // namespace kezo::platform
