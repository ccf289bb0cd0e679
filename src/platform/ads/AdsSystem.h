#pragma once
// The host of the desktop ad and consent stand-ins: their clock, their worker-thread callbacks,
// their on-screen overlays and the app pause they cause.
//
// Time: the stand-ins run on Now(), the engine's real-time clock (virtual in headless runs) plus
// the time spent paused. Work due at a time is done at the start of the first frame at or after
// it; the callbacks it raises run on a worker thread, which the frame waits for, so the same
// profile and input give the same run frame for frame.
//
// Pause: while a full-screen ad (or the page a banner click opens) is up, the app is "in the
// background" as on a phone: appPaused() is true and the program's runner calls RunFrame, which
// ticks only the ad host and draws the frame, so game objects get no updates until it closes.
//
// Screen: full-screen ads, banners, the native overlay and the consent form are drawn through the
// renderer's overlay hook when the engine has a renderer. Presses arrive from the input system
// (mouse, touch, input scripts), also while the app is paused, or through Click() (tests).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/ads/AdProfile.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/render/CameraMath.h"
#include "platform/render/RenderDevice.h"

namespace kezo::platform {

// Where an ad sits on screen (the primary network's positions).
enum class AdPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

// The app's lifecycle notice.
enum class AppState { Foreground, Background };

// How a full-screen ad ended.
enum class FullScreenEnd {
    Completed,    // played to its end (a rewarded ad earned its reward)
    ClosedEarly,  // closed before its end
};

// One full-screen ad on screen.
struct FullScreenSpec {
    std::string label;  // shown in the trace ("interstitial", "rewarded", ...)
    Color color{0.1f, 0.1f, 0.15f, 1};
    float length = 5;             // seconds it plays
    bool closeableEarly = false;  // a close button from the start (rewarded ads: closing early earns nothing)
    std::function<void()> onCompleted;            // main thread, when it has played its length
    std::function<void(FullScreenEnd)> onClosed;  // main thread, when it leaves the screen
};

// A rectangle the stand-ins keep on screen (banner, native overlay).
struct ScreenItem {
    ScreenRect rect{0, 0, 0, 0};        // pixels, origin bottom-left
    std::function<ScreenRect()> place;  // when set, works out `rect` anew each frame (screen changes)
    Color color{1, 1, 1, 1};
    bool visible = false;
    std::function<void()> onClick;  // main thread
    std::string label;              // the line of text it shows
};

// The consent form (or the privacy-options form) on screen.
struct ConsentFormSpec {
    std::function<void(bool accepted)> onAnswer;  // main thread
};

class AdsSystem : public EngineSystem, public RenderOverlay {
  public:
    AdsSystem();
    ~AdsSystem() override;

    // The current engine's ad host, added on first use; nullptr without an engine.
    static AdsSystem* Get();
    // The current engine's ad host, or nullptr; never adds one.
    static AdsSystem* Find();
    // Runs one frame of the program: engine.Step when the app is not paused, else only the ad
    // host's tick and the drawing of the frame. `realDelta` as for Engine::Step.
    static void RunFrame(Engine& engine, float realDelta = -1);

    // The profile in force (read from the options on first use).
    const AdProfile& profile();
    // Replaces the profile (tests).
    void SetProfile(const AdProfile& profile);

    // Seconds on the stand-ins' clock.
    double Now() const;
    // Runs `work` on the main thread at the start of the first frame at least `delay` seconds
    // from now; returns an id for Cancel.
    uint64_t After(double delay, std::function<void()> work);
    void Cancel(uint64_t id);
    // Raises an SDK callback: on the worker thread of this frame's batch, or through the engine's
    // main-thread queue when `onMainThread`.
    void Raise(std::function<void()> callback, bool onMainThread = false);
    // A uniform draw in [0, 1) from the stand-ins' own seeded source (the game's stays untouched).
    double Draw();
    // True in headless runs (ads close by themselves unless the profile waits for a click).
    bool headless() const;

    // ---- Screen ----
    // Puts a full-screen ad up; false when one is already showing.
    bool BeginFullScreen(FullScreenSpec showing);
    bool fullScreenShowing() const { return fullScreen_.has_value(); }
    // Label of the full-screen ad on screen, or "".
    std::string fullScreenLabel() const;
    // Seconds the full-screen ad has been up.
    double fullScreenElapsed() const;
    // The close button of the full-screen ad when one is shown (pixels).
    std::optional<ScreenRect> closeButton() const;
    // Clicks the close button if it is shown; false otherwise.
    bool ClickClose();

    // Registers a screen item; returns its id.
    int AddItem(const ScreenItem& item);
    ScreenItem* item(int id);
    void RemoveItem(int id);

    // Shows the consent form; false when one is already up.
    bool ShowConsentForm(ConsentFormSpec showing);
    bool consentFormShowing() const { return consentForm_.has_value(); }
    // The form's two buttons (pixels); nullopt without a form.
    std::optional<ScreenRect> consentButton(bool accept) const;
    // Answers the consent form as a click on one of its buttons would; false without a form.
    bool AnswerConsentForm(bool accept);

    // A press at `point` (pixels, origin bottom-left): the consent form, the close button, the
    // native overlay, then banners. True when an ad overlay took it (the game must ignore it).
    bool Click(const Vec2& point);
    // True when an ad overlay lies under `point` (pixels), so a press there is not the game's.
    bool Covers(const Vec2& point) const;
    // True when a form or a full-screen ad covers the screen.
    bool blocksInput() const { return fullScreen_.has_value() || consentForm_.has_value(); }

    // ---- App lifecycle ----
    bool appPaused() const { return fullScreen_.has_value(); }
    // Subscribes to foreground/background notices; they arrive on the worker thread.
    int AddAppStateListener(std::function<void(AppState)> listener);
    void RemoveAppStateListener(int id);
    // The app went to the background or came back (window focus, a full-screen ad).
    void NotifyAppState(AppState state);

    // Ticks while the app is paused: advances the clock by `dt` seconds, does due work, draws.
    void PausedFrame(float dt);

    // Per-engine state of one stand-in, made on first use.
    template <class T>
    T& State() {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end())
            it = states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::make_shared<T>()))
                     .first;
        return *static_cast<T*>(it->second.get());
    }

    void BeginFrame() override;
    void DrawOverlay(Canvas2D& canvas) override;
    void OnRenderDeviceChanged(RenderDevice* replacement) override { overlayDevice_ = replacement; }

  private:
    struct Timer {
        double due;
        uint64_t id;
        std::function<void()> work;
    };
    void Tick();
    void RunDue();
    void FlushCallbacks();
    void EndFullScreen(FullScreenEnd end);
    void AttachOverlay();
    void ReadPresses();

    std::optional<AdProfile> profile_;
    double pausedSeconds_ = 0;
    uint64_t nextId_ = 1;
    std::vector<Timer> timers_;
    std::vector<std::function<void()>> batch_;
    uint64_t rng_ = 0;

    struct Showing {
        FullScreenSpec showing;
        double started = 0;
        bool completed = false;
    };
    std::optional<Showing> fullScreen_;
    std::optional<ConsentFormSpec> consentForm_;
    std::vector<std::pair<int, ScreenItem>> items_;
    int nextItem_ = 1;
    std::vector<std::pair<int, std::function<void(AppState)>>> appListeners_;
    int nextListener_ = 1;

    RenderDevice* overlayDevice_ = nullptr;
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// Position of a rectangle of `size` pixels on a screen of `screen` pixels at an ad position.
ScreenRect PlaceOnScreen(AdPosition position, const Vec2& size, const Vec2& screen);
// Pixels per screen point for ad sizes given in points (phone density on the desktop screen).
float AdPixelsPerPoint();

}  // namespace kezo::platform
