/*
 * Draws each frame through one owned device and gives the rest of the program a screen to query
 * even when no engine or render system exists. Scene loading writes the shared
 * ActiveRenderSettings record, Render copies it into the view setup, and unloading resets it.
 * Install creates the system or swaps the device of an existing one. The Screen functions all go
 * through ScreenDevice, so their answers follow whichever device is current at the call.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace kezo::platform {
namespace {

const std::vector<FieldInfo>& SettingsFields() {
    static const std::vector<FieldInfo> fields = [] {
        RecordBuilder<RenderSettings> r;
        r.Field("ambientLight", &RenderSettings::ambientLight)
            .Field("skyColor", &RenderSettings::skyColor)
            .Field("fog", &RenderSettings::fog)
            .Field("fogMode", &RenderSettings::fogMode)
            .Field("fogColor", &RenderSettings::fogColor)
            .Field("fogStart", &RenderSettings::fogStart)
            .Field("fogEnd", &RenderSettings::fogEnd)
            .Field("fogDensity", &RenderSettings::fogDensity);
        return r.fields();
    }();
    return fields;
}

// The value is never read; its initializer runs at start-up for the side effect of registering the
// reader for the "render" member.
const bool kSceneSettingsRegistered = [] {
    RegisterSceneSettings("render", [](JsonRef v, LoadContext& ctx) {
        if (!v.isObject()) return ctx.Fail(std::string("expected an object, found ") + v.typeName());
        // Read into a fresh record so that a broken member leaves the defaults, not half of it.
        RenderSettings s;
        if (!ReadFields(&s, SettingsFields(), v, ctx)) return false;
        // The whole record is replaced, not merged: a scene that gives only fogStart also puts
        // fog, skyColor and the others back to their defaults.
        ActiveRenderSettings() = s;
        return true;
    });
    return true;
}();

const RenderDeviceDef& NullScreenDef() {
    static const RenderDeviceDef def;
    return def;
}

}  // namespace

RenderSettings& ActiveRenderSettings() {
    static RenderSettings settings;
    return settings;
}

RenderSystem::RenderSystem(std::unique_ptr<RenderDevice> device) : device_(std::move(device)) {
    // device() and Render dereference device_ unchecked, so a null argument is swapped for the
    // null screen here.
    if (!device_) device_ = RenderDevice::Create(NullScreenDef());
    cameras_.reserve(8);
}

RenderSystem::~RenderSystem() = default;

RenderSystem* RenderSystem::Install(Engine& engine, const RenderDeviceDef& def) {
    std::unique_ptr<RenderDevice> device = RenderDevice::Create(def);
    if (!device) {
        Log::Warning("Renderer: carrying on without pictures (null renderer)");
        RenderDeviceDef fallback;
        // Only the size is carried over; the mode stays at the definition's default, so the failed
        // mode is not tried again.
        fallback.width = def.width;
        fallback.height = def.height;
        device = RenderDevice::Create(fallback);
    }
    // An existing system stays at its address, so pointers from Find remain good while its device
    // changes.
    if (RenderSystem* existing = engine.GetSystem<RenderSystem>()) {
        existing->ReplaceDevice(std::move(device));
        return existing;
    }
    return engine.AddSystem(std::make_unique<RenderSystem>(std::move(device)));
}

RenderSystem* RenderSystem::Find() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetSystem<RenderSystem>() : nullptr;
}

RenderDevice& RenderSystem::ScreenDevice() {
    if (RenderSystem* rs = Find()) return rs->device();
    // Not added to the engine on demand: this may be asked from inside another system's callback,
    // while the engine walks its list of systems.
    static std::unique_ptr<RenderDevice> nullScreen = RenderDevice::Create(NullScreenDef());
    return *nullScreen;
}

void RenderSystem::ReplaceDevice(std::unique_ptr<RenderDevice> device) {
    if (!device) return;
    // Must come before the assignment, which destroys the old device.
    device_->MoveOverlaysTo(*device);
    device_ = std::move(device);
}

// Without this reset, a scene lacking a "render" member would inherit the previous scene's fog and
// colors.
void RenderSystem::OnSceneUnloading() {
    ActiveRenderSettings() = RenderSettings{};
}

void RenderSystem::Render() {
    RenderDevice& d = *device_;
    // Without a device nobody sees the frame: no culling, no submissions, no overlays drawn.
    // Renderers stay invisible, as nothing ever showed them.
    if (d.mode() == RenderMode::Null) return;
    // The same list is walked again for each camera below, so it must not change while a frame is
    // drawn.
    const auto& renderers = Renderer::enabledRenderers();
    for (Renderer* r : renderers)
        r->SetVisibleForFrame(false);

    // Rebuilt every frame; clear() keeps the capacity. For cameras enabled as A (depth 1), B (0),
    // C (1), the sort moves B ahead of A, and C stays behind A because 1 < 1 is false: B, A, C.
    cameras_.clear();
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled()) cameras_.push_back(c);
    // Equal depths draw in the order the cameras were enabled (insertion sort: no allocation, few items).
    for (size_t i = 1; i < cameras_.size(); ++i)
        for (size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j)
            std::swap(cameras_[j], cameras_[j - 1]);

    // Settings and light are filled once and shared by all views; the loop overwrites only camera,
    // clear and background.
    ViewSetup setup;
    setup.settings = ActiveRenderSettings();
    if (Light* sun = Light::sun()) {
        setup.light.enabled = true;
        setup.light.direction = sun->transform()->forward();
        setup.light.color = sun->color;
        setup.light.intensity = sun->intensity;
    } else {
        setup.light.enabled = false;
    }

    d.BeginFrame();
    for (Camera* cam : cameras_) {
        setup.camera = d.MakeView(cam->params());
        setup.clear = cam->clearFlags;
        setup.background = cam->backgroundColor;
        d.BeginView(setup);
        for (Renderer* r : renderers) {
            if (!cam->cullingMask.Contains(r->gameObject()->layer())) continue;
            // The flag is only ever raised here, so a renderer submitted for one camera stays
            // visible even if a later camera skips it.
            if (r->Submit(d)) r->SetVisibleForFrame(true);
        }
        d.EndView();
    }
    d.EndFrame();
}

int Screen::width() {
    return RenderSystem::ScreenDevice().width();
}

bool Screen::drawsPictures() {
    return RenderSystem::ScreenDevice().mode() != RenderMode::Null;
}

int Screen::height() {
    return RenderSystem::ScreenDevice().height();
}

ScreenOrientation Screen::orientation() {
    return RenderSystem::ScreenDevice().orientation();
}

// Without a render system this changes the shared null screen; a system installed later brings its
// own device.
void Screen::SetOrientation(ScreenOrientation orientation) {
    RenderSystem::ScreenDevice().SetOrientation(orientation);
}

bool Screen::fullScreen() {
    return RenderSystem::ScreenDevice().fullscreen();
}

void Screen::SetFullScreen(bool fullScreen) {
    RenderSystem::ScreenDevice().SetFullscreen(fullScreen);
}

}  // namespace kezo::platform
