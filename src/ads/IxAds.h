#pragma once
// The game's one ad service over the primary network and the fallback network: preloading,
// retries with back-off, fallback, full-screen bookkeeping, app-open expiry, the banner with its
// per-scene rule and the native overlay. Game code goes through the façade `Advertisements`.
// Every SDK callback is re-posted to the main thread before it touches any state.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "boot/AdSettings.h"
#include "platform/Alias.h"
#include "platform/ads/FallbackAdNetwork.h"
#include "platform/ads/PrimaryAdNetwork.h"
#include "platform/core/Component.h"
#include "platform/core/Scene.h"

class IxAds : public kp::Component,
              public kp::FallbackInitListener,
              public kp::FallbackLoadListener,
              public kp::FallbackShowListener {
    KEZO_COMPONENT(IxAds)
  public:
    using AdPosition = kp::AdPosition;
    using Callback = std::function<void()>;

    std::string GameName;
    std::string gameId;
    std::string bannerId, interId, rewardedId, openAppId, nativeId, rewardedInterId;
    std::string orlaGameName, orlaGameId;
    std::string orlaInterPlacement, orlaRewardedPlacement;
    bool enableAppOpenAd = true;
    bool useAdaptiveBanner = true;
    bool forceBannerBottom = true;
    std::vector<std::string> testDeviceIds;
    kp::NativeAdOptions nativeOptions;
    kp::NativeTemplateStyle nativeStyle;
    bool orlaTestMode = true;
    std::shared_ptr<PelkMobileAds::AdSettings> adSettings;

    // The live service, or nullptr.
    static IxAds* Instance();

    // ---- Read-only state ----
    bool IsStarted() const { return _started; }
    bool IsInterstitialReady() const;
    bool IsInterstitialAvailable() const { return IsInterstitialReady(); }
    bool IsRewardedReady() const;
    bool IsRewardVideoAvailable() const { return IsRewardedReady(); }
    bool IsRewardedInterstitialReady() const;
    bool IsAppOpenReady() const;
    bool IsOpenAdAvailable() const { return IsAppOpenReady(); }
    bool IsBannerOnScreen() const;
    bool adMobReady() const { return _adMobReady; }
    bool isShowingFullScreen() const { return _isShowingFullScreen; }
    bool orlaInterReady() const { return _orlaInterReady; }
    bool orlaRewardedReady() const { return _orlaRewardedReady; }
    bool bannerVisible() const { return _bannerVisible; }
    bool bannerRequestedBeforeInit() const { return _bannerRequestedBeforeInit; }
    const std::shared_ptr<kp::BannerAd>& banner() const { return _banner; }
    bool nativeShown() const { return _nativeShown; }
    const std::shared_ptr<kp::NativeOverlayAd>& native() const { return _native; }
    // Consecutive load failures under a retry key.
    int RetryCount(const std::string& key) const;

    // ---- Policy ----
    bool IsEnabled(AdKind kind) const;
    bool IsBlocked(AdKind kind) const;
    bool ShouldLoad(AdKind kind) const;

    // ---- Commands (main thread) ----
    void StartAds(bool canRequestAds);
    void ShowBanner();
    void ShowBanner(AdPosition position);
    void ShowBanner(AdPosition position, bool adaptive);
    void HideBanner();
    void DestroyBanner();
    void LoadInterstitial();
    void ShowInterstitial(Callback onClosed);
    void LoadRewarded();
    void ShowRewarded(Callback onRewarded, Callback onFailed);
    void LoadRewardedInterstitial();
    void ShowRewardedInterstitial(Callback onRewarded, Callback onFailed);
    void LoadAppOpen();
    void ShowAppOpen();
    void LoadNative();
    void ShowNative(AdPosition position);
    void HideNative();
    void PreloadAll();

    // ---- Fallback network listener (the names the service logs under) ----
    void OnInitializationComplete() override;
    void OnInitializationFailed(kp::FallbackInitError error, const std::string& message) override;
    void OnOrlaAdsAdLoaded(const std::string& placementId);
    void OnOrlaAdsFailedToLoad(const std::string& placementId, kp::FallbackLoadError error,
                               const std::string& message);
    void OnOrlaAdsShowStart(const std::string& placementId);
    void OnOrlaAdsShowClick(const std::string& placementId);
    void OnOrlaAdsShowComplete(const std::string& placementId, kp::FallbackShowCompletion state);
    void OnOrlaAdsShowFailure(const std::string& placementId, kp::FallbackShowError error,
                              const std::string& message);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    // Fallback SDK callbacks arrive on its thread; each is handed to the main thread.
    void OnAdLoaded(const std::string& placementId) override;
    void OnAdFailedToLoad(const std::string& placementId, kp::FallbackLoadError error,
                          const std::string& message) override;
    void OnShowStart(const std::string& placementId) override;
    void OnShowClick(const std::string& placementId) override;
    void OnShowComplete(const std::string& placementId, kp::FallbackShowCompletion state) override;
    void OnShowFailure(const std::string& placementId, kp::FallbackShowError error,
                       const std::string& message) override;

    // Runs `action` on the main thread at the next frame if this service still lives.
    void OnMain(std::function<void(IxAds&)> action);
    // The same for a handle taken on the main thread (SDK threads never touch the object itself).
    static void PostTo(kp::Ref<IxAds> self, std::function<void(IxAds&)> action);
    void LoadAdIds();
    void InitOrlaAds();
    // The fallback SDK is ready (on the main thread; at once when it already was).
    void HandleOrlaInitialized();
    void InitializeAds();
    void LoadOrlaInterstitial();
    void LoadOrlaRewarded();
    void ScheduleRetry(const std::string& key, std::function<void(IxAds&)> load);
    void ResetRetry(const std::string& key);
    kp::Sequence RetryAfter(float seconds, std::function<void(IxAds&)> load);
    void MarkFullScreenOpened();
    void MarkFullScreenClosed();

    // The four full-screen formats share one load, show and finish path; the named commands pick
    // the format. (What differs between them is a row of a table in IxAds.cpp.)
    enum FullScreenKind { kInterstitial, kRewarded, kRewardedInterstitial, kAppOpen, kFullScreenKinds };
    // One format's state: the ad loaded for it, a load in flight, and what the caller of Show asked
    // to run when it closes.
    struct FullScreenSlot {
        std::shared_ptr<kp::FullScreenAd> ad;
        bool loading = false;
        Callback onDone;    // a format with a reward: when it was earned; otherwise on every close
        Callback onFailed;  // a format with a reward: closed without it, or nothing to show
        bool earned = false;
    };
    // An ad of the format that the primary network can show now (an app-open one not expired).
    bool PrimaryReady(FullScreenKind kind) const;
    void LoadFullScreen(FullScreenKind kind);
    void OnFullScreenLoaded(FullScreenKind kind, std::shared_ptr<kp::FullScreenAd> ad,
                            const std::optional<kp::AdError>& error);
    // Shows the primary network's ad, else the fallback's; with neither, answers at once (onFailed,
    // or onDone for a format without a reward) and starts a load.
    void ShowFullScreen(FullScreenKind kind, Callback onDone, Callback onFailed);
    void FinishFullScreen(FullScreenKind kind);
    void OnAppStateChanged(kp::AppState state);
    void OnSceneLoadedBanner(const kp::SceneInfo& scene);
    kp::Sequence BannerSceneRule();
    void OnBannerLoaded(const std::shared_ptr<kp::BannerAd>& view);
    void OnBannerLoadFailed(const std::shared_ptr<kp::BannerAd>& view, const kp::AdError& e);
    const PelkMobileAds::PlatformSettings* FindPlatform(PelkMobileAds::SupportedAdvertisers advertiser,
                                                        PelkMobileAds::SupportedPlatforms platform) const;

    bool _started = false;
    bool _adMobInitStarted = false;
    bool _adMobReady = false;
    bool _isShowingFullScreen = false;
    double _lastFullScreenClosedUtc = -1e18;
    std::map<std::string, int> _retryCount;
    std::shared_ptr<kp::BannerAd> _banner;
    AdPosition _bannerPosition = AdPosition::Bottom;
    bool _bannerAdaptive = false;
    bool _bannerLoaded = false, _bannerVisible = false;
    bool _bannerRequestedBeforeInit = false;
    bool _bannerTouchedThisScene = false;
    std::array<FullScreenSlot, kFullScreenKinds> _fullScreen;
    double _appOpenExpireUtc = 0;
    std::shared_ptr<kp::NativeOverlayAd> _native;
    bool _nativeLoading = false, _nativeShown = false, _showNativeWhenLoaded = false;
    AdPosition _nativePosition = AdPosition::Center;
    bool _orlaInitialized = false, _orlaInterReady = false, _orlaRewardedReady = false;
    bool _orlaInterPending = false, _orlaRewardedPending = false;

    bool live_ = false;  // this copy is the instance (a duplicate destroys itself)
    int appStateListener_ = 0;
};
