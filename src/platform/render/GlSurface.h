#pragma once
// What the GL renderer draws on: a window (or the page's canvas) and its GL context. This is the
// one part of the renderer that differs between targets: SDL2 with an OpenGL 3.3 core context on
// the desktop (GlSurfaceSdl.cpp), an html5.h canvas with a WebGL 2 context on the web
// (GlSurfaceWeb.cpp). Engine use only, from RenderDeviceGl.cpp.
#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace kezo::platform {

struct RenderDeviceDef;

class GlSurface {
  public:
    // Opens the surface for a Window or Offscreen renderer and makes its context current. On
    // failure returns nullptr with `error` saying why.
    static std::unique_ptr<GlSurface> Open(const RenderDeviceDef& def, std::string& error);
    virtual ~GlSurface() = default;

    // Makes the context current on this thread.
    virtual void MakeCurrent() = 0;
    // The size to draw at in pixels. On the web this also makes the canvas follow its on-page size
    // times the device's pixel ratio, so it is called once per frame.
    virtual void DrawableSize(int& width, int& height) = 0;
    // The window's size in points, the unit of pointer positions; 0 when unknown.
    virtual void WindowSize(int& width, int& height) const = 0;
    // Shows the default framebuffer's contents (a swap; the browser does it itself on the web).
    virtual void Present() {}
    // True where a frame left undrawn keeps showing the last one and showing a new one costs much:
    // the page's canvas, which the browser composites again after each frame that draws to it.
    // The renderer then draws nothing to it for a frame that shows what the last one showed.
    virtual bool keepsUndrawnFrames() const { return false; }
    // Resizes the window in points; the page decides the canvas size on the web, so nothing there.
    virtual void SetWindowSize(int width, int height) = 0;
    // Switches fullscreen; false with `error` set when the platform refused.
    virtual bool SetFullscreen(bool fullscreen, std::string& error) = 0;
    // False where glGetError stalls until the GPU has caught up (WebGL runs GL in another process):
    // the renderer then checks for errors at start-up and on read-backs only, not every frame.
    virtual bool cheapErrorChecks() const { return true; }
    // Turns on an extension the context offers (`name` without the GL_ prefix); true when it is
    // on. A desktop context has every extension it offers on; WebGL turns one on only when asked.
    virtual bool EnableExtension(const char* name) {
        (void)name;
        return true;
    }
    // The SDL window of a desktop surface, else nullptr.
    virtual SDL_Window* window() const { return nullptr; }
};

// The first lines of every shader: the GLSL version this GL speaks ("330 core" on the desktop,
// "300 es" with default precisions on the web), and NOPERSPECTIVE, the qualifier for a varying
// interpolated without the perspective divide where the version has one (empty where not). The
// renderer's shader sources start after it.
extern const char* const kGlslPrelude;

}  // namespace kezo::platform
