#pragma once
// The engine system that draws every frame: each enabled camera in depth order, with every
// enabled renderer its culling mask takes, lit by the scene's directional light and environment,
// then the overlays (UI) in pixels. It owns the render device (window, offscreen or null); on the
// null device (headless runs) a frame does nothing at all.
//
// A scene file may set its environment with a top-level "render" member:
//   "render": { "ambientLight": "#60666f", "skyColor": [0.5, 0.6, 0.8], "fog": true,
//               "fogMode": "Linear", "fogColor": "#a0b0c0", "fogStart": 10, "fogEnd": 60,
//               "fogDensity": 0.01 }
// Members left out keep their defaults; a scene without the member gets the defaults.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

class Camera;

// The environment of the active scene (read from its "render" member); game code may change it.
RenderSettings& ActiveRenderSettings();

class RenderSystem : public EngineSystem {
  public:
    explicit RenderSystem(std::unique_ptr<RenderDevice> device);
    ~RenderSystem() override;

    // Gives the engine a render system on a device of the requested mode, falling back to the
    // null device with a warning when that mode cannot start; an existing system moves to the
    // new device. Returns the system.
    static RenderSystem* Install(Engine& engine, const RenderDeviceDef& def);
    // The current engine's render system, or nullptr. Cameras and the screen work without one, on
    // a process-wide null screen of 1280x720.
    static RenderSystem* Find();
    // The device cameras and the screen use: the render system's, else the null screen.
    static RenderDevice& ScreenDevice();

    RenderDevice& device() { return *device_; }
    const RenderDevice& device() const { return *device_; }
    // Replaces the device (window <-> offscreen <-> null); the overlays move to the new one and are
    // told so. Other holders of the old device's address must fetch device() again.
    void ReplaceDevice(std::unique_ptr<RenderDevice> device);

    // Writes the last drawn frame as a PNG (see RenderDevice::Screenshot).
    bool Screenshot(const std::string& path) { return device_->Screenshot(path); }

    void Render() override;
    void OnSceneUnloading() override;

  private:
    std::unique_ptr<RenderDevice> device_;
    std::vector<Camera*> cameras_;
};

// The screen the game draws on: drawable size, orientation and fullscreen, on the current
// engine's render device (the 1280x720 null screen when nothing renders).
class Screen {
  public:
    // Drawable size in pixels.
    static int width();
    static int height();
    static ScreenOrientation orientation();
    // Applies an orientation (landscape: wider than tall; portrait: taller than wide).
    static void SetOrientation(ScreenOrientation orientation);
    static bool fullScreen();
    static void SetFullScreen(bool fullScreen);
    // Whether anything on this screen is ever seen: false on the null device of a headless run,
    // where work done only for the picture can be left out.
    static bool drawsPictures();
};

}  // namespace kezo::platform
