#pragma once
// Desktop stand-in of the primary ad network's SDK: initialisation with a status, a request
// configuration with test devices, the app foreground/background notice, a main-thread executor,
// four full-screen formats (interstitial, rewarded, rewarded interstitial, app-open), banners and
// the native overlay. It behaves as the real service does: loads take the profile's latency and
// may fail with an error text, shows end closed or failed (rewarded ones report the reward first),
// and every callback arrives on a worker thread unless ad events were asked on the main thread.
// State lives per engine (in its AdsSystem).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdsSystem.h"

namespace kezo::platform {

struct AdError {
    int code = 0;
    std::string message;
    // The error's text for log lines ("No fill." with its code).
    std::string text() const;
};

// A fresh ad request (targeting would go here; the stand-in needs none).
struct AdRequest {};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
};

// What a finished initialisation reports: the adapters and whether each is ready.
struct InitializationStatus {
    std::vector<std::pair<std::string, bool>> adapters;
};

struct AdReward {
    std::string type = "coins";
    double amount = 1;
};

class PrimaryAdNetwork {
  public:
    // Asks the SDK to pause the app while a full-screen ad covers it (the stand-in always does).
    static void SetAppPauseOnBackground(bool pause);
    // Makes the SDK raise ad events (closed, failed, banner events) through the main-thread
    // executor instead of its worker thread.
    static void SetAdEventsOnMainThread(bool onMainThread);
    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    static RequestConfiguration requestConfiguration();
    // Starts initialisation; `onDone` gets a status, or nullptr when it failed (worker thread).
    static void Initialize(std::function<void(const InitializationStatus*)> onDone);
    static bool IsInitialized();
    // Runs `callback` on the main thread at the start of the next frame (the main-thread executor).
    static void RunOnMainThread(std::function<void()> callback);
    // Foreground/background notices (worker thread); returns an id for the removal.
    static int AddAppStateListener(std::function<void(AppState)> listener);
    static void RemoveAppStateListener(int id);
    // Number of loads requested so far for `format` ("interstitial", "rewarded", ...); for tests.
    static int LoadCount(const std::string& format);
};

enum class FullScreenFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen };

// One loaded full-screen ad.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
  public:
    using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;
    // Loads an ad of `format` for `unitId`; `onLoaded` gets (ad, none) or (nullptr, error).
    static void Load(FullScreenFormat format, const std::string& unitId, const AdRequest& request,
                     LoadCallback onLoaded);

    FullScreenFormat format() const { return format_; }
    const std::string& unitId() const { return unitId_; }
    // Loaded, not shown yet, not destroyed and not expired.
    bool CanShowAd() const;
    // Shows the ad full screen; `onReward` (rewarded formats) runs when the reward is earned.
    void Show(std::function<void(const AdReward&)> onReward = {});
    // Releases the ad; it can no longer be shown and raises no more events.
    void Destroy();
    bool destroyed() const { return destroyed_; }

    std::function<void()> onOpened;
    std::function<void()> onClosed;
    std::function<void(const AdError&)> onShowFailed;

    FullScreenAd(FullScreenFormat format, std::string unitId, double loadedAt, double expiry);

  private:
    FullScreenFormat format_;
    std::string unitId_;
    double loadedAt_;
    double expiry_;
    bool shown_ = false;
    bool destroyed_ = false;
};

struct BannerSize {
    int width = 320;  // points; -1 for the full screen width
    int height = 50;  // points
    bool adaptive = false;
    static BannerSize Standard() { return {}; }
    // The anchored adaptive size for the current orientation at `width` points.
    static BannerSize AnchoredAdaptive(int width);
    // The full width of the screen in points.
    static int FullWidth();
};

class BannerAd : public std::enable_shared_from_this<BannerAd> {
  public:
    // Creates a banner view (not loaded, not shown) for `unitId`.
    static std::shared_ptr<BannerAd> Create(const std::string& unitId, const BannerSize& size,
                                            AdPosition position);
    ~BannerAd();

    // Loads (or reloads) the banner's content; raises onLoaded or onLoadFailed.
    void Load(const AdRequest& request);
    void SetPosition(AdPosition position);
    void Show();
    void Hide();
    void Destroy();

    bool loaded() const { return loaded_; }
    bool visible() const { return visible_; }
    AdPosition position() const { return position_; }
    const BannerSize& size() const { return size_; }
    // Pixels on screen (origin bottom-left).
    ScreenRect rect() const;

    std::function<void()> onLoaded;
    std::function<void(const AdError&)> onLoadFailed;
    std::function<void()> onOpened;  // the banner's page covers the app
    std::function<void()> onClosed;  // the page closed

    BannerAd(std::string unitId, BannerSize size, AdPosition position);

  private:
    void Refresh();
    std::string unitId_;
    BannerSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool visible_ = true;  // a new view shows as soon as it has loaded
    bool destroyed_ = false;
    int item_ = 0;
    uint64_t loading_ = 0;
};

struct NativeAdOptions {
    enum class MediaAspectRatio { Any, Landscape, Portrait, Square };
    enum class AdChoicesPlacement { TopRight, TopLeft, BottomRight, BottomLeft };
    MediaAspectRatio mediaAspectRatio = MediaAspectRatio::Any;
    AdChoicesPlacement adChoicesPlacement = AdChoicesPlacement::TopRight;
};

struct NativeTemplateStyle {
    std::string templateId = "medium";  // "small" or "medium"
};

class NativeOverlayAd : public std::enable_shared_from_this<NativeOverlayAd> {
  public:
    using LoadCallback = std::function<void(std::shared_ptr<NativeOverlayAd>, std::optional<AdError>)>;
    static void Load(const std::string& unitId, const AdRequest& request, const NativeAdOptions& options,
                     LoadCallback onLoaded);
    ~NativeOverlayAd();

    // Lays the ad out with a template at a position (hidden until Show).
    void RenderTemplate(const NativeTemplateStyle& style, AdPosition position);
    void Show();
    void Hide();
    void Destroy();
    bool visible() const { return visible_; }
    bool rendered() const { return rendered_; }
    AdPosition position() const { return position_; }
    ScreenRect rect() const;

    NativeOverlayAd(std::string unitId, NativeAdOptions options);

  private:
    std::string unitId_;
    NativeAdOptions options_;
    NativeTemplateStyle style_;
    AdPosition position_ = AdPosition::Center;
    bool rendered_ = false;
    bool visible_ = false;
    bool destroyed_ = false;
    int item_ = 0;
};

}  // namespace kezo::platform
