#pragma once
// The device side of input (engine use, through InputSystem): keyboard, mouse, touch and the first
// game controller, turned into input events; window close and quit requests. SDL on the desktop
// (InputDevices.cpp), the page's html5.h events and gamepads on the web (InputDevicesWeb.cpp), with what
// both make of their devices' state in one place (InputDevicesShared.cpp). The game
// controller is opened when it is plugged in (or at start) and given up when it is pulled out, releasing its
// buttons and centring its axes; the next connected controller then takes over.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/input/InputScript.h"

struct _SDL_GameController;

namespace kezo::platform {

class RenderDevice;

class InputDevices {
  public:
    // Starts SDL's event and game-controller subsystems. `deadZone` is the share of the stick's
    // travel around the centre that reads as 0.
    explicit InputDevices(float deadZone);
    ~InputDevices();
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // Takes every pending SDL event and appends its input events to `out` in order (frame 0: the
    // caller stamps them). Window positions are converted with `screen` (nullptr: a 1280x720
    // screen of window points). Sets `quit` when the window was closed or the process asked to quit,
    // and `focus` to 1 or 0 when the window gained or lost the keyboard focus (the last change wins).
    void Poll(const RenderDevice* screen, std::vector<InputEvent>& out, bool& quit, int& focus);
    // True while a game controller is open.
    bool joypadConnected() const { return controllerInstance_ >= 0; }

  private:
    static constexpr uint32_t kDpadUp = 1, kDpadDown = 2, kDpadLeft = 4, kDpadRight = 8;

    // Each backend's own.
    void OpenFirstController();
    void CloseController(std::vector<InputEvent>& out);
    void ReadAxes(std::vector<InputEvent>& out);

    // Shared by both backends (InputDevicesShared.cpp).
    static void LogControllerConnected(const char* name);
    // Logs the pad gone and releases what it held: buttons up, axes centred.
    void ReleaseController(std::vector<InputEvent>& out);
    // Reports button `b` going `down` (or up), unless it already is.
    void SetButton(int b, bool down, std::vector<InputEvent>& out);
    // The stick through the radial dead zone; a held d-pad overrides it.
    void ShapeStick(float& x, float& y) const;
    // Reports the axes that changed to `x`, `y`.
    void ReportAxes(float x, float y, std::vector<InputEvent>& out);
    // Our finger id (the lowest free one) for the device's finger; -1 for an unknown finger unless `begin`.
    int FingerId(int64_t deviceFinger, bool begin);
    // A window point (origin top-left) on `screen` (nullptr: a 1280x720 screen of window points).
    static Vec2 WindowToScreen(const RenderDevice* screen, float x, float y);
    // Appends a move, folding it into the previous event when that was the same kind of move, so a
    // recording keeps one line per pointer per frame.
    static void AppendMove(std::vector<InputEvent>& out, const InputEvent& e);
    // Appends typed text, joined to the text typed just before it.
    static void AppendText(std::vector<InputEvent>& out, const std::string& text);

    float deadZone_;
    bool started_ = false;
    bool controllers_ = false;
    _SDL_GameController* controller_ = nullptr;
    int32_t controllerInstance_ = -1;
    uint32_t buttonsHeld_ = 0;  // joypad buttons reported down
    uint32_t dpad_ = 0;         // bits: up, down, left, right
    float axes_[kJoypadAxisCount] = {0, 0};
    std::map<int64_t, int> fingers_;  // the device's finger -> our finger id
};

}  // namespace kezo::platform
