#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/GlSurface.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

// ES 3.00 has no default float precision in fragment shaders; highp is on every WebGL 2 device.
// GLSL ES 3.00 has no noperspective qualifier: 2D varyings interpolate with the divide there.
const char* const kGlslPrelude =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n#define NOPERSPECTIVE\n";

namespace {

// The page's shell puts the game's canvas under this id.
constexpr const char* kCanvas = "#canvas";

class WebSurface final : public GlSurface {
  public:
    ~WebSurface() override {
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    bool Init(std::string& error) {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;
        attributes.minorVersion = 0;
        // Frames are drawn into the renderer's own framebuffer and blitted, so the canvas needs no
        // depth, and a multisampled canvas could not take the blit.
        attributes.alpha = false;
        attributes.depth = false;
        attributes.stencil = false;
        attributes.antialias = false;
        attributes.premultipliedAlpha = false;
        attributes.preserveDrawingBuffer = false;
        attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        attributes.failIfMajorPerformanceCaveat = false;
        // The renderer keeps to core WebGL 2 (8-bit colour, 24-bit depth): turning on every
        // extension the browser offers only costs start-up time.
        attributes.enableExtensionsByDefault = false;
        context_ = emscripten_webgl_create_context(kCanvas, &attributes);
        if (context_ <= 0) {
            error = "cannot create a WebGL 2 context on the page's canvas (error " +
                    std::to_string(context_) + "); the browser may lack WebGL 2 or have it switched off";
            return false;
        }
        if (emscripten_webgl_make_context_current(context_) != EMSCRIPTEN_RESULT_SUCCESS) {
            error = "cannot make the WebGL 2 context current";
            return false;
        }
        return true;
    }

    void MakeCurrent() override { emscripten_webgl_make_context_current(context_); }

    bool EnableExtension(const char* name) override {
        return emscripten_webgl_enable_extension(context_, name) == EM_TRUE;
    }

    void DrawableSize(int& width, int& height) override {
        // The canvas fills its place on the page; its backing store follows at the device's pixel
        // ratio so that text and edges are sharp on a phone.
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        double ratio = std::max(emscripten_get_device_pixel_ratio(), 0.5);
        int w = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
        int h = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
        int current = 0, currentHeight = 0;
        emscripten_get_canvas_element_size(kCanvas, &current, &currentHeight);
        if (current != w || currentHeight != h) emscripten_set_canvas_element_size(kCanvas, w, h);
        width = w;
        height = h;
    }

    void WindowSize(int& width, int& height) const override {
        double cssWidth = 0, cssHeight = 0;
        emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
        width = static_cast<int>(std::lround(cssWidth));
        height = static_cast<int>(std::lround(cssHeight));
    }

    void SetWindowSize(int, int) override {}

    bool cheapErrorChecks() const override { return false; }
    // With preserveDrawingBuffer off the canvas still shows its last frame until it is drawn to
    // again; a software compositor spends as long on each new frame as on a whole boot step.
    bool keepsUndrawnFrames() const override { return true; }

    bool SetFullscreen(bool fullscreen, std::string& error) override {
        EMSCRIPTEN_RESULT rc =
            fullscreen ? emscripten_request_fullscreen(kCanvas, EM_TRUE) : emscripten_exit_fullscreen();
        if (rc == EMSCRIPTEN_RESULT_SUCCESS || rc == EMSCRIPTEN_RESULT_DEFERRED) return true;
        error = "the browser refused (result " + std::to_string(rc) + ")";
        return false;
    }

  private:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
};

}  // namespace

std::unique_ptr<GlSurface> GlSurface::Open(const RenderDeviceDef&, std::string& error) {
    auto surface = std::make_unique<WebSurface>();
    if (!surface->Init(error)) return nullptr;
    return surface;
}

uint32_t RenderDevice::windowId() const {
    return 0;
}

}  // namespace kezo::platform
