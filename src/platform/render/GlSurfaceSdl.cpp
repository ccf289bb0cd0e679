/*
 * Opens an SDL window with an OpenGL 3.3 core context and serves it through the GlSurface
 * interface, either on screen or hidden on SDL's "offscreen" driver. Open creates the surface and
 * runs Init, which starts video, sets the context attributes, then makes the window and the
 * context and checks the version, in that order. A step that fails fills the error text and stops,
 * and the destructor undoes just the steps that had succeeded.
 */
#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/GlSurface.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

// GLSL wants #version ahead of all other code, so this text has to lead the shader source.
const char* const kGlslPrelude = "#version 330 core\n#define NOPERSPECTIVE noperspective\n";

namespace {

// Mesa's driver keeps allocations in its own globals that nothing frees; unloading it when the
// last context goes (as EGL and GLX do) strands them and makes the next renderer load and
// initialise the driver all over again. Pinning the loaded driver libraries avoids both.
void PinGlDriverLibraries() {
    // The walk happens once per process, at the first context that gets this far.
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // RTLD_NOLOAD matches only a library that is already in memory, and RTLD_NODELETE
            // marks it to stay there. The returned handle is not needed, as nothing will close it.
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libEGL_mesa") ||
                         std::strstr(name, "libGLX_mesa") || std::strstr(name, "libgallium")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // Zero continues the walk; another value would end it at this library.
            return 0;
        },
        nullptr);
}

class SdlSurface final : public GlSurface {
  public:
    ~SdlSurface() override {
        // Teardown runs in the reverse order of Init, and each test covers an Init that stopped
        // part way.
        if (context_) {
            SDL_GL_MakeCurrent(window_, nullptr);
            SDL_GL_DeleteContext(context_);
        }
        if (window_) SDL_DestroyWindow(window_);
        // SDL counts starts of a subsystem, so this gives back only our own and leaves video up
        // for other users.
        if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Init(const RenderDeviceDef& def, std::string& error) {
        const bool offscreen = def.mode == RenderMode::Offscreen;
        offscreen_ = offscreen;
        // The driver is fixed when video first starts and the hint below cannot switch a running
        // one, so an offscreen request fails here unless that driver is already "offscreen".
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            const char* current = SDL_GetCurrentVideoDriver();
            if (offscreen && (!current || std::strcmp(current, "offscreen") != 0)) {
                error = std::string("SDL video already runs on driver '") + (current ? current : "?") +
                        "', cannot render offscreen";
                return false;
            }
        }
        if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
        // Cleared whether or not the start worked, so that a later start of video is not bound to
        // this driver.
        if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        if (rc != 0) {
            error = std::string("cannot start SDL video: ") + SDL_GetError();
            return false;
        }
        sdlVideo_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        // offscreen_ stays false in this case, so sizes still come from SDL.
        if (!offscreen && driver && std::strcmp(driver, "offscreen") == 0)
            Log::Info("Renderer: no display to open a window on; drawing offscreen");

        // SDL reads these while creating the window and context, so they must be set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // depth lives in our own framebuffer
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (offscreen) {
            flags |= SDL_WINDOW_HIDDEN;
        } else {
            flags |= SDL_WINDOW_RESIZABLE;
            if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        // A zero or negative size becomes 1.
        width_ = std::max(def.width, 1);
        height_ = std::max(def.height, 1);
        window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_,
                                   height_, flags);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Only now is the driver sure to be loaded, since creating the context loads it.
        PinGlDriverLibraries();
        // epoxy asks the current context, so MakeCurrent has to come first. It reports major * 10
        // + minor: 3.3 is 33, and a driver at 21 is described as "2.1".
        if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
            error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) +
                    "." + std::to_string(epoxy_gl_version() % 10);
            return false;
        }
        SDL_GL_SetSwapInterval(!offscreen && def.vsync ? 1 : 0);
        return true;
    }

    void MakeCurrent() override { SDL_GL_MakeCurrent(window_, context_); }

    void DrawableSize(int& width, int& height) override {
        // A hidden offscreen window keeps the size it was asked for.
        if (offscreen_) {
            width = width_;
            height = height_;
            return;
        }
        // In pixels, which can exceed WindowSize on a high-DPI display: 800 units at a scale of 2
        // are 1600 pixels.
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }

    void WindowSize(int& width, int& height) const override { SDL_GetWindowSize(window_, &width, &height); }

    void Present() override { SDL_GL_SwapWindow(window_); }

    void SetWindowSize(int width, int height) override {
        width_ = width;
        height_ = height;
        // Offscreen, the stored size alone changes, and DrawableSize reports it from then on.
        if (!offscreen_) SDL_SetWindowSize(window_, width, height);
    }

    bool SetFullscreen(bool fullscreen, std::string& error) override {
        if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
            return true;
        error = SDL_GetError();
        return false;
    }

    SDL_Window* window() const override { return window_; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlVideo_ = false;
    bool offscreen_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<GlSurface> GlSurface::Open(const RenderDeviceDef& def, std::string& error) {
    auto surface = std::make_unique<SdlSurface>();
    // Returning here destroys the surface, which releases whatever Init had acquired.
    if (!surface->Init(def, error)) return nullptr;
    return surface;
}

uint32_t RenderDevice::windowId() const {
    // SDL never gives a window the id 0, so it can stand for no window.
    return window_ ? SDL_GetWindowID(window_) : 0;
}

}  // namespace kezo::platform
