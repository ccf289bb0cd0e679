#include "ads/IxAds.h"

#include <algorithm>
#include <cmath>

#include "ads/ConsentManager.h"
#include "boot/LoadData_ATT.h"
#include "platform/ads/ConsentSdk.h"
#include "platform/ads/DeviceServices.h"
#include "platform/core/Log.h"
#include "platform/core/Trace.h"

using namespace kezo::platform;
using PelkMobileAds::Constants;
using PelkMobileAds::LoadData_ATT;
using PelkMobileAds::SupportedAdvertisers;
using PelkMobileAds::SupportedPlatforms;
using PelkMobileAds::TestType;

namespace {
Ref<IxAds> gInstance;
constexpr double kAppOpenLifetime = 4 * 3600.0;
constexpr double kAppOpenGuard = 2.0;

std::string ErrorText(const std::optional<AdError>& error) {
    return error ? error->text() : std::string();
}

// Trace lines of the ads shown and closed (--trace).
void TraceShow(const char* kind, const char* network) {
    kezo::platform::Trace::Event("ad-show", {{"kind", kind}, {"network", network}});
}
void TraceClosed(const char* kind, bool rewarded) {
    kezo::platform::Trace::Event("ad-closed", {{"kind", kind}, {"rewarded", rewarded}});
}
}  // namespace

KEZO_REGISTER(IxAds) {
    t.Field("GameName", &IxAds::GameName);
    t.Field("gameId", &IxAds::gameId);
    t.Field("bannerId", &IxAds::bannerId);
    t.Field("interId", &IxAds::interId);
    t.Field("rewardedId", &IxAds::rewardedId);
    t.Field("openAppId", &IxAds::openAppId);
    t.Field("nativeId", &IxAds::nativeId);
    t.Field("rewardedInterId", &IxAds::rewardedInterId);
    t.Field("orlaGameName", &IxAds::orlaGameName);
    t.Field("orlaGameId", &IxAds::orlaGameId);
    t.Field("orlaInterPlacement", &IxAds::orlaInterPlacement);
    t.Field("orlaRewardedPlacement", &IxAds::orlaRewardedPlacement);
    t.Field("enableAppOpenAd", &IxAds::enableAppOpenAd);
    t.Field("useAdaptiveBanner", &IxAds::useAdaptiveBanner);
    t.Field("forceBannerBottom", &IxAds::forceBannerBottom);
    t.Field("testDeviceIds", &IxAds::testDeviceIds);
    t.Field("orlaTestMode", &IxAds::orlaTestMode);
}

IxAds* IxAds::Instance() {
    return gInstance.get();
}

// ---- Creation and destruction ----------------------------------------------------------------

void IxAds::Awake() {
    if (IxAds* other = gInstance.get(); other && other != this) {
        Destroy(gameObject());
        return;
    }
    gInstance = this;
    live_ = true;
    DontDestroyOnLoad(gameObject());
    adSettings = PelkMobileAds::AdSettings::Load();
    appStateListener_ = PrimaryAdNetwork::AddAppStateListener([self = Ref<IxAds>(this)](AppState state) {
        PrimaryAdNetwork::RunOnMainThread([self, state] {
            if (IxAds* ads = self.get()) ads->OnAppStateChanged(state);
        });
    });
    SceneManager::sceneLoaded().Add(this, &IxAds::OnSceneLoadedBanner);
}

void IxAds::Start() {
    if (!live_) return;
    if (!LoadData_ATT::instance())
        ConsentManager::Instance()->RequestConsentInfoUpdate([self = Ref<IxAds>(this)](bool can) {
            if (IxAds* ads = self.get()) ads->StartAds(can);
        });
}

void IxAds::OnDestroy() {
    if (!live_) return;
    PrimaryAdNetwork::RemoveAppStateListener(appStateListener_);
    SceneManager::sceneLoaded().Remove(this, &IxAds::OnSceneLoadedBanner);
    FallbackAdNetwork::Forget(static_cast<FallbackInitListener*>(this));
    FallbackAdNetwork::Forget(static_cast<FallbackLoadListener*>(this));
    FallbackAdNetwork::Forget(static_cast<FallbackShowListener*>(this));
    DestroyBanner();
    for (auto* ad : {&_inter, &_rewarded, &_rewardedInter, &_appOpen})
        if (*ad) {
            (*ad)->Destroy();
            ad->reset();
        }
    if (_native) {
        _native->Destroy();
        _native.reset();
    }
    if (gInstance.get() == this) gInstance = nullptr;
}

void IxAds::PostTo(Ref<IxAds> self, std::function<void(IxAds&)> action) {
    PrimaryAdNetwork::RunOnMainThread([self, action] {
        if (IxAds* ads = self.get()) action(*ads);
    });
}

void IxAds::OnMain(std::function<void(IxAds&)> action) {
    PostTo(Ref<IxAds>(this), std::move(action));
}

// ---- State and policy ------------------------------------------------------------------------

bool IxAds::IsInterstitialReady() const {
    return (_inter && _inter->CanShowAd()) || _orlaInterReady;
}
bool IxAds::IsRewardedReady() const {
    return (_rewarded && _rewarded->CanShowAd()) || _orlaRewardedReady;
}
bool IxAds::IsRewardedInterstitialReady() const {
    return _rewardedInter && _rewardedInter->CanShowAd();
}

bool IxAds::IsAppOpenReady() const {
    return _appOpen && _appOpen->CanShowAd() && DeviceClock::UtcNow() < _appOpenExpireUtc;
}

int IxAds::RetryCount(const std::string& key) const {
    auto it = _retryCount.find(key);
    return it == _retryCount.end() ? 0 : it->second;
}

bool IxAds::IsEnabled(AdKind kind) const {
    bool enabled = true;
    if (const LoadData_ATT* boot = LoadData_ATT::instance()) {
        const PelkMobileAds::AdToggles& t = boot->useAds;
        switch (kind) {
            case AdKind::Banner:
                enabled = t.isBanner;
                break;
            case AdKind::Interstitial:
                enabled = t.isInter;
                break;
            case AdKind::Rewarded:
                enabled = t.isReward;
                break;
            case AdKind::AppOpen:
                enabled = t.isOpen;
                break;
            case AdKind::Native:
                enabled = t.isNative;
                break;
            case AdKind::RewardedInterstitial:
                enabled = t.isInterReward;
                break;
        }
    }
    if (kind == AdKind::AppOpen) enabled = enabled && enableAppOpenAd;
    return enabled;
}

bool IxAds::IsBlocked(AdKind kind) const {
    if (!IsEnabled(kind)) return true;
    if (!adSettings) return false;
    if (static_cast<int>(kind) == adSettings->banAds) return true;
    if (kind == AdKind::Rewarded || kind == AdKind::RewardedInterstitial) return false;
    if (adSettings->testType == TestType::NoAds) return true;
    const LoadData_ATT* boot = LoadData_ATT::instance();
    if (Constants::isReview && boot && boot->isNoAd_InReview)
        return kind == AdKind::Interstitial || kind == AdKind::AppOpen;
    return false;
}

bool IxAds::ShouldLoad(AdKind kind) const {
    if (!IsEnabled(kind)) return false;
    if (!adSettings) return true;
    return static_cast<int>(kind) != adSettings->banAds && adSettings->testType != TestType::NoAds;
}

// ---- Start-up --------------------------------------------------------------------------------

void IxAds::StartAds(bool canRequestAds) {
    if (_started) return;
    _started = true;
    LoadAdIds();
    InitOrlaAds();
    if (canRequestAds) {
        InitializeAds();
    } else {
        Log::Warning("[Ads] Chưa được phép request ads (consent) - chỉ dùng Orla Ads fallback.");
        LoadOrlaInterstitial();
        LoadOrlaRewarded();
    }
}

const PelkMobileAds::PlatformSettings* IxAds::FindPlatform(SupportedAdvertisers advertiser,
                                                           SupportedPlatforms platform) const {
    if (!adSettings) return nullptr;
    for (const auto& a : adSettings->advertiserSettings) {
        if (a.advertiser != advertiser) continue;
        for (const auto& p : a.platformSettings)
            if (p.platform == platform) return &p;
        return nullptr;
    }
    return nullptr;
}

void IxAds::LoadAdIds() {
    if (!adSettings) adSettings = PelkMobileAds::AdSettings::Load();
    if (!adSettings) {
        Log::Error("[Ads] Không tìm thấy AdSettingsData trong Resources.");
        return;
    }
    if (const auto* p = FindPlatform(SupportedAdvertisers::Admob, SupportedPlatforms::Android)) {
        GameName = p->gameName;
        gameId = p->appId.id;
        bannerId = p->idBanner.id;
        interId = p->idInterstitial.id;
        rewardedId = p->idRewarded.id;
        openAppId = p->idOpenAd.id;
        nativeId = p->idNativeAd.id;
        rewardedInterId = p->idIntReward.id;
    } else {
        Log::Error("[Ads] Không có cấu hình Admob cho " +
                   PelkMobileAds::PlatformName(SupportedPlatforms::Android));
    }
    if (const auto* p = FindPlatform(SupportedAdvertisers::Orla, SupportedPlatforms::Android)) {
        orlaGameName = p->gameName;
        orlaGameId = p->appId.id;
        orlaInterPlacement = p->idInterstitial.id;
        orlaRewardedPlacement = p->idRewarded.id;
    }
}

void IxAds::InitOrlaAds() {
    if (orlaGameId.empty() || orlaGameId.rfind("YOUR_", 0) == 0) {
        Log::Warning("[Ads] Chưa có orlaGameId - Orla Ads fallback sẽ không hoạt động.");
        return;
    }
    if (FallbackAdNetwork::IsInitialized()) {
        HandleOrlaInitialized();
        return;
    }
    FallbackAdNetwork::Initialize(orlaGameId, orlaTestMode, this);
}

void IxAds::InitializeAds() {
    if (_adMobInitStarted) return;
    if (!ConsentSdk::CanRequestAds()) {
        Log::Warning("[Ads] UMP chưa cho phép request ads - chỉ dùng Orla Ads fallback.");
        LoadOrlaInterstitial();
        LoadOrlaRewarded();
        return;
    }
    _adMobInitStarted = true;
    PrimaryAdNetwork::SetAppPauseOnBackground(true);
    PrimaryAdNetwork::SetAdEventsOnMainThread(true);
    RequestConfiguration configuration;
    configuration.testDeviceIds = testDeviceIds;
    configuration.testDeviceIds.push_back("SIMULATOR");
    PrimaryAdNetwork::SetRequestConfiguration(configuration);
    PrimaryAdNetwork::Initialize([self = Ref<IxAds>(this)](const InitializationStatus* status) {
        bool ok = status != nullptr;
        PrimaryAdNetwork::RunOnMainThread([self, ok] {
            IxAds* ads = self.get();
            if (!ads) return;
            if (!ok) {
                Log::Error("[Ads] Google Mobile Ads initialization failed.");
                ads->_adMobInitStarted = false;
                ads->LoadOrlaInterstitial();
                ads->LoadOrlaRewarded();
                return;
            }
            Log::Info("[Ads] Google Mobile Ads initialized.");
            ads->_adMobReady = true;
            ads->PreloadAll();
            if (ads->_bannerRequestedBeforeInit) {
                ads->_bannerRequestedBeforeInit = false;
                ads->ShowBanner(ads->_bannerPosition, ads->_bannerAdaptive);
            }
        });
    });
}

// ---- Retries ---------------------------------------------------------------------------------

void IxAds::ScheduleRetry(const std::string& key, std::function<void(IxAds&)> load) {
    int count = std::min(RetryCount(key) + 1, 6);
    _retryCount[key] = count;
    // Real time: retries go on while the game is paused.
    StartSequence(RetryAfter(std::ldexp(1.0f, count), std::move(load)));
}

void IxAds::ResetRetry(const std::string& key) {
    _retryCount[key] = 0;
}

Sequence IxAds::RetryAfter(float seconds, std::function<void(IxAds&)> load) {
    co_await SecondsRealtime(seconds);
    load(*this);
}

// ---- Full-screen bookkeeping -----------------------------------------------------------------

void IxAds::MarkFullScreenOpened() {
    _isShowingFullScreen = true;
}

void IxAds::MarkFullScreenClosed() {
    _isShowingFullScreen = false;
    _lastFullScreenClosedUtc = DeviceClock::UtcNow();
}

// ---- Interstitial ----------------------------------------------------------------------------

void IxAds::LoadInterstitial() {
    if (!ShouldLoad(AdKind::Interstitial)) return;
    if (!_adMobReady) {
        LoadOrlaInterstitial();
        return;
    }
    if (_interLoading) return;
    if (_inter) {
        if (_inter->CanShowAd()) return;
        _inter->Destroy();
        _inter.reset();
    }
    _interLoading = true;
    FullScreenAd::Load(
        FullScreenFormat::Interstitial, interId, AdRequest{},
        [self = Ref<IxAds>(this)](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
            PostTo(self, [ad, error](IxAds& s) {
                s._interLoading = false;
                if (error || !ad) {
                    Log::Warning("[Ads] Interstitial load failed: " + ErrorText(error));
                    s.LoadOrlaInterstitial();
                    s.ScheduleRetry("inter", &IxAds::LoadInterstitial);
                    return;
                }
                s.ResetRetry("inter");
                s._inter = ad;
                ad->onClosed = [self = Ref<IxAds>(&s)] {
                    PostTo(self, [](IxAds& a) { a.FinishInterstitial(); });
                };
                ad->onShowFailed = [self = Ref<IxAds>(&s)](const AdError& e) {
                    PostTo(self, [e](IxAds& a) {
                        Log::Warning("[Ads] Interstitial show failed: " + e.text());
                        a.FinishInterstitial();
                    });
                };
            });
        });
}

void IxAds::ShowInterstitial(Callback onClosed) {
    if (_inter && _inter->CanShowAd()) {
        _interClosedCb = std::move(onClosed);
        _isShowingFullScreen = true;
        TraceShow("interstitial", "primary");
        _inter->Show();
    } else if (_orlaInterReady) {
        _interClosedCb = std::move(onClosed);
        _orlaInterReady = false;
        _isShowingFullScreen = true;
        TraceShow("interstitial", "fallback");
        FallbackAdNetwork::Show(orlaInterPlacement, this);
    } else {
        Log::Warning("[Ads] Interstitial chưa sẵn sàng.");
        if (onClosed) onClosed();
        LoadInterstitial();
    }
}

void IxAds::FinishInterstitial() {
    MarkFullScreenClosed();
    TraceClosed("interstitial", false);
    if (_inter) {
        _inter->Destroy();
        _inter.reset();
    }
    Callback cb = std::move(_interClosedCb);
    _interClosedCb = nullptr;
    if (cb) cb();
    LoadInterstitial();
}

// ---- Rewarded --------------------------------------------------------------------------------

void IxAds::LoadRewarded() {
    if (!ShouldLoad(AdKind::Rewarded)) return;
    if (!_adMobReady) {
        LoadOrlaRewarded();
        return;
    }
    if (_rewardedLoading) return;
    if (_rewarded) {
        if (_rewarded->CanShowAd()) return;
        _rewarded->Destroy();
        _rewarded.reset();
    }
    _rewardedLoading = true;
    FullScreenAd::Load(
        FullScreenFormat::Rewarded, rewardedId, AdRequest{},
        [self = Ref<IxAds>(this)](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
            PostTo(self, [ad, error](IxAds& s) {
                s._rewardedLoading = false;
                if (error || !ad) {
                    Log::Warning("[Ads] Rewarded load failed: " + ErrorText(error));
                    s.LoadOrlaRewarded();
                    s.ScheduleRetry("rewarded", &IxAds::LoadRewarded);
                    return;
                }
                s.ResetRetry("rewarded");
                s._rewarded = ad;
                ad->onClosed = [self = Ref<IxAds>(&s)] {
                    PostTo(self, [](IxAds& a) { a.FinishRewarded(); });
                };
                ad->onShowFailed = [self = Ref<IxAds>(&s)](const AdError& e) {
                    PostTo(self, [e](IxAds& a) {
                        Log::Warning("[Ads] Rewarded show failed: " + e.text());
                        a.FinishRewarded();
                    });
                };
            });
        });
}

void IxAds::ShowRewarded(Callback onRewarded, Callback onFailed) {
    if (_rewarded && _rewarded->CanShowAd()) {
        _rewardedCb = std::move(onRewarded);
        _rewardedFailCb = std::move(onFailed);
        _rewardEarned = false;
        _isShowingFullScreen = true;
        TraceShow("rewarded", "primary");
        _rewarded->Show([self = Ref<IxAds>(this)](const AdReward&) {
            PostTo(self, [](IxAds& s) { s._rewardEarned = true; });
        });
    } else if (_orlaRewardedReady) {
        _rewardedCb = std::move(onRewarded);
        _rewardedFailCb = std::move(onFailed);
        _rewardEarned = false;
        _orlaRewardedReady = false;
        _isShowingFullScreen = true;
        TraceShow("rewarded", "fallback");
        FallbackAdNetwork::Show(orlaRewardedPlacement, this);
    } else {
        Log::Warning("[Ads] Rewarded chưa sẵn sàng.");
        if (onFailed) onFailed();
        LoadRewarded();
    }
}

void IxAds::FinishRewarded() {
    MarkFullScreenClosed();
    if (_rewarded) {
        _rewarded->Destroy();
        _rewarded.reset();
    }
    Callback rewarded = std::move(_rewardedCb), failed = std::move(_rewardedFailCb);
    bool earned = _rewardEarned;
    TraceClosed("rewarded", earned);
    _rewardedCb = nullptr;
    _rewardedFailCb = nullptr;
    _rewardEarned = false;
    if (earned) {
        if (rewarded) rewarded();
    } else if (failed) {
        failed();
    }
    LoadRewarded();
}

// ---- Rewarded interstitial -------------------------------------------------------------------

void IxAds::LoadRewardedInterstitial() {
    if (!ShouldLoad(AdKind::RewardedInterstitial)) return;
    if (!_adMobReady || _rewardedInterLoading) return;
    if (_rewardedInter) {
        if (_rewardedInter->CanShowAd()) return;
        _rewardedInter->Destroy();
        _rewardedInter.reset();
    }
    _rewardedInterLoading = true;
    FullScreenAd::Load(
        FullScreenFormat::RewardedInterstitial, rewardedInterId, AdRequest{},
        [self = Ref<IxAds>(this)](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
            PostTo(self, [ad, error](IxAds& s) {
                s._rewardedInterLoading = false;
                if (error || !ad) {
                    Log::Warning("[Ads] Rewarded interstitial load failed: " + ErrorText(error));
                    s.ScheduleRetry("rewardedInter", &IxAds::LoadRewardedInterstitial);
                    return;
                }
                s.ResetRetry("rewardedInter");
                s._rewardedInter = ad;
                ad->onClosed = [self = Ref<IxAds>(&s)] {
                    PostTo(self, [](IxAds& a) { a.FinishRewardedInterstitial(); });
                };
                ad->onShowFailed = [self = Ref<IxAds>(&s)](const AdError& e) {
                    PostTo(self, [e](IxAds& a) {
                        Log::Warning("[Ads] Rewarded interstitial show failed: " + e.text());
                        a.FinishRewardedInterstitial();
                    });
                };
            });
        });
}

void IxAds::ShowRewardedInterstitial(Callback onRewarded, Callback onFailed) {
    if (IsBlocked(AdKind::RewardedInterstitial)) {
        if (onFailed) onFailed();
        return;
    }
    if (_rewardedInter && _rewardedInter->CanShowAd()) {
        _rewardedInterCb = std::move(onRewarded);
        _rewardedInterFailCb = std::move(onFailed);
        _rewardedInterEarned = false;
        _isShowingFullScreen = true;
        TraceShow("rewardedInterstitial", "primary");
        _rewardedInter->Show([self = Ref<IxAds>(this)](const AdReward&) {
            PostTo(self, [](IxAds& s) { s._rewardedInterEarned = true; });
        });
    } else {
        Log::Warning("[Ads] Rewarded interstitial chưa sẵn sàng.");
        if (onFailed) onFailed();
        LoadRewardedInterstitial();
    }
}

void IxAds::FinishRewardedInterstitial() {
    MarkFullScreenClosed();
    if (_rewardedInter) {
        _rewardedInter->Destroy();
        _rewardedInter.reset();
    }
    Callback rewarded = std::move(_rewardedInterCb), failed = std::move(_rewardedInterFailCb);
    bool earned = _rewardedInterEarned;
    TraceClosed("rewardedInterstitial", earned);
    _rewardedInterCb = nullptr;
    _rewardedInterFailCb = nullptr;
    _rewardedInterEarned = false;
    if (earned) {
        if (rewarded) rewarded();
    } else if (failed) {
        failed();
    }
    LoadRewardedInterstitial();
}

// ---- App-open --------------------------------------------------------------------------------

void IxAds::LoadAppOpen() {
    if (!ShouldLoad(AdKind::AppOpen)) return;
    if (!_adMobReady || _appOpenLoading || IsAppOpenReady()) return;
    if (_appOpen) {
        _appOpen->Destroy();
        _appOpen.reset();
    }
    _appOpenLoading = true;
    FullScreenAd::Load(
        FullScreenFormat::AppOpen, openAppId, AdRequest{},
        [self = Ref<IxAds>(this)](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
            PostTo(self, [ad, error](IxAds& s) {
                s._appOpenLoading = false;
                if (error || !ad) {
                    Log::Warning("[Ads] App open load failed: " + ErrorText(error));
                    s.ScheduleRetry("appOpen", &IxAds::LoadAppOpen);
                    return;
                }
                s.ResetRetry("appOpen");
                s._appOpen = ad;
                s._appOpenExpireUtc = DeviceClock::UtcNow() + kAppOpenLifetime;
                ad->onClosed = [self = Ref<IxAds>(&s)] { PostTo(self, [](IxAds& a) { a.FinishAppOpen(); }); };
                ad->onShowFailed = [self = Ref<IxAds>(&s)](const AdError& e) {
                    PostTo(self, [e](IxAds& a) {
                        Log::Warning("[Ads] App open show failed: " + e.text());
                        a.FinishAppOpen();
                    });
                };
            });
        });
}

void IxAds::ShowAppOpen() {
    if (!enableAppOpenAd || !_adMobReady || IsBlocked(AdKind::AppOpen) || _isShowingFullScreen) return;
    // Returning from a full-screen ad also brings the app to the foreground.
    if (DeviceClock::UtcNow() - _lastFullScreenClosedUtc < kAppOpenGuard) return;
    if (IsAppOpenReady()) {
        _isShowingFullScreen = true;
        TraceShow("appOpen", "primary");
        _appOpen->Show();
    } else {
        LoadAppOpen();
    }
}

void IxAds::FinishAppOpen() {
    MarkFullScreenClosed();
    TraceClosed("appOpen", false);
    if (_appOpen) {
        _appOpen->Destroy();
        _appOpen.reset();
    }
    LoadAppOpen();
}

void IxAds::OnAppStateChanged(AppState state) {
    if (state != AppState::Foreground) return;
    OnMain([](IxAds& s) { s.ShowAppOpen(); });
}

void IxAds::PreloadAll() {
    LoadInterstitial();
    LoadRewarded();
    LoadRewardedInterstitial();
    LoadNative();
    LoadAppOpen();
}

// ---- Fallback network ------------------------------------------------------------------------

void IxAds::LoadOrlaInterstitial() {
    if (!ShouldLoad(AdKind::Interstitial) || _orlaInterReady || orlaInterPlacement.empty()) return;
    if (_orlaInitialized && FallbackAdNetwork::IsInitialized())
        FallbackAdNetwork::Load(orlaInterPlacement, this);
    else
        _orlaInterPending = true;
}

void IxAds::LoadOrlaRewarded() {
    if (!ShouldLoad(AdKind::Rewarded) || _orlaRewardedReady || orlaRewardedPlacement.empty()) return;
    if (_orlaInitialized && FallbackAdNetwork::IsInitialized())
        FallbackAdNetwork::Load(orlaRewardedPlacement, this);
    else
        _orlaRewardedPending = true;
}

void IxAds::OnInitializationComplete() {
    OnMain([](IxAds& s) { s.HandleOrlaInitialized(); });
}

void IxAds::HandleOrlaInitialized() {
    if (_orlaInitialized) return;
    Log::Info("[Ads] Orla Ads initialized.");
    _orlaInitialized = true;
    if (_orlaInterPending) {
        _orlaInterPending = false;
        LoadOrlaInterstitial();
    }
    if (_orlaRewardedPending) {
        _orlaRewardedPending = false;
        LoadOrlaRewarded();
    }
}

void IxAds::OnInitializationFailed(FallbackInitError error, const std::string& message) {
    std::string name = FallbackErrorName(error);
    OnMain(
        [name, message](IxAds&) { Log::Warning("[Ads] Orla Ads init failed: " + name + " - " + message); });
}

void IxAds::OnAdLoaded(const std::string& placementId) {
    OnMain([placementId](IxAds& s) { s.OnOrlaAdsAdLoaded(placementId); });
}

void IxAds::OnAdFailedToLoad(const std::string& placementId, FallbackLoadError error,
                             const std::string& message) {
    OnMain([placementId, error, message](IxAds& s) { s.OnOrlaAdsFailedToLoad(placementId, error, message); });
}

void IxAds::OnShowStart(const std::string& placementId) {
    OnMain([placementId](IxAds& s) { s.OnOrlaAdsShowStart(placementId); });
}

void IxAds::OnShowClick(const std::string& placementId) {
    OnMain([placementId](IxAds& s) { s.OnOrlaAdsShowClick(placementId); });
}

void IxAds::OnShowComplete(const std::string& placementId, FallbackShowCompletion state) {
    OnMain([placementId, state](IxAds& s) { s.OnOrlaAdsShowComplete(placementId, state); });
}

void IxAds::OnShowFailure(const std::string& placementId, FallbackShowError error,
                          const std::string& message) {
    OnMain([placementId, error, message](IxAds& s) { s.OnOrlaAdsShowFailure(placementId, error, message); });
}

void IxAds::OnOrlaAdsAdLoaded(const std::string& placementId) {
    if (placementId == orlaInterPlacement)
        _orlaInterReady = true;
    else if (placementId == orlaRewardedPlacement)
        _orlaRewardedReady = true;
}

void IxAds::OnOrlaAdsFailedToLoad(const std::string& placementId, FallbackLoadError error,
                                  const std::string& message) {
    Log::Warning("[Ads] Orla Ads load failed (" + placementId + "): " + FallbackErrorName(error) + " - " +
                 message);
}

void IxAds::OnOrlaAdsShowStart(const std::string&) {}
void IxAds::OnOrlaAdsShowClick(const std::string&) {}

void IxAds::OnOrlaAdsShowComplete(const std::string& placementId, FallbackShowCompletion state) {
    if (placementId == orlaInterPlacement) {
        FinishInterstitial();
    } else if (placementId == orlaRewardedPlacement) {
        _rewardEarned = state == FallbackShowCompletion::Completed;
        FinishRewarded();
    }
}

void IxAds::OnOrlaAdsShowFailure(const std::string& placementId, FallbackShowError error,
                                 const std::string& message) {
    Log::Warning("[Ads] Orla Ads show failed (" + placementId + "): " + FallbackErrorName(error) + " - " +
                 message);
    if (placementId == orlaInterPlacement) {
        FinishInterstitial();
    } else if (placementId == orlaRewardedPlacement) {
        _rewardEarned = false;
        FinishRewarded();
    }
}

// ---- Banner ----------------------------------------------------------------------------------

bool IxAds::IsBannerOnScreen() const {
    return _banner && _bannerLoaded && _bannerVisible;
}

void IxAds::ShowBanner() {
    ShowBanner(AdPosition::Bottom, useAdaptiveBanner);
}
void IxAds::ShowBanner(AdPosition position) {
    ShowBanner(position, useAdaptiveBanner);
}

void IxAds::ShowBanner(AdPosition position, bool adaptive) {
    _bannerTouchedThisScene = true;
    if (!ShouldLoad(AdKind::Banner)) return;
    _bannerVisible = true;
    if (forceBannerBottom) position = AdPosition::Bottom;
    if (!_adMobReady) {
        _bannerPosition = position;
        _bannerAdaptive = adaptive;
        _bannerRequestedBeforeInit = true;
        return;
    }
    if (!_banner || adaptive != _bannerAdaptive) {
        DestroyBanner();
        _bannerPosition = position;
        _bannerAdaptive = adaptive;
        _bannerVisible = true;
        BannerSize size =
            adaptive ? BannerSize::AnchoredAdaptive(BannerSize::FullWidth()) : BannerSize::Standard();
        auto view = BannerAd::Create(bannerId, size, position);
        std::weak_ptr<BannerAd> weak = view;
        view->onLoaded = [self = Ref<IxAds>(this), weak] {
            PostTo(self, [weak](IxAds& s) { s.OnBannerLoaded(weak.lock()); });
        };
        view->onLoadFailed = [self = Ref<IxAds>(this), weak](const AdError& e) {
            PostTo(self, [weak, e](IxAds& s) { s.OnBannerLoadFailed(weak.lock(), e); });
        };
        view->onOpened = [self = Ref<IxAds>(this), weak] {
            PostTo(self, [weak](IxAds& s) {
                if (weak.lock() == s._banner && s._banner) s.MarkFullScreenOpened();
            });
        };
        view->onClosed = [self = Ref<IxAds>(this), weak] {
            PostTo(self, [weak](IxAds& s) {
                if (weak.lock() == s._banner && s._banner) s.MarkFullScreenClosed();
            });
        };
        _banner = view;
        view->Load(AdRequest{});
        return;
    }
    if (position != _bannerPosition) {
        _bannerPosition = position;
        _banner->SetPosition(position);
    }
    if (_bannerLoaded) _banner->Show();
}

void IxAds::OnBannerLoaded(const std::shared_ptr<BannerAd>& view) {
    if (!view || view != _banner) return;
    _bannerLoaded = true;
    ResetRetry("banner");
    if (_bannerVisible)
        _banner->Show();
    else
        _banner->Hide();
}

void IxAds::OnBannerLoadFailed(const std::shared_ptr<BannerAd>& view, const AdError& e) {
    if (!view || view != _banner) return;
    Log::Warning("[Ads] Banner load failed: " + e.text());
    std::weak_ptr<BannerAd> weak = view;
    ScheduleRetry("banner", [weak](IxAds& s) {
        auto v = weak.lock();
        if (v && v == s._banner) v->Load(AdRequest{});
    });
}

void IxAds::HideBanner() {
    _bannerTouchedThisScene = true;
    _bannerVisible = false;
    _bannerRequestedBeforeInit = false;
    if (_banner) _banner->Hide();
}

void IxAds::DestroyBanner() {
    if (_banner) {
        _banner->Destroy();
        _banner.reset();
    }
    _bannerLoaded = false;
    _bannerVisible = false;
}

void IxAds::OnSceneLoadedBanner(const SceneInfo&) {
    _bannerTouchedThisScene = false;
    StartSequence(BannerSceneRule());
}

Sequence IxAds::BannerSceneRule() {
    co_await NextFrame();
    co_await EndOfFrame();
    // A scene that wants a banner asks for it in its first full frame.
    if (_bannerTouchedThisScene) co_return;
    _bannerVisible = false;
    _bannerRequestedBeforeInit = false;
    _bannerTouchedThisScene = true;
    if (_banner) _banner->Hide();
}

// ---- Native overlay --------------------------------------------------------------------------

void IxAds::LoadNative() {
    if (!ShouldLoad(AdKind::Native)) return;
    if (!_adMobReady || _nativeLoading || _native) return;
    _nativeLoading = true;
    NativeOverlayAd::Load(
        nativeId, AdRequest{}, nativeOptions,
        [self = Ref<IxAds>(this)](std::shared_ptr<NativeOverlayAd> ad, std::optional<AdError> error) {
            PostTo(self, [ad, error](IxAds& s) {
                s._nativeLoading = false;
                if (error || !ad) {
                    Log::Warning("[Ads] Native overlay load failed: " + ErrorText(error));
                    s.ScheduleRetry("native", &IxAds::LoadNative);
                    return;
                }
                s.ResetRetry("native");
                s._native = ad;
                if (s._showNativeWhenLoaded) {
                    s._showNativeWhenLoaded = false;
                    s.ShowNative(s._nativePosition);
                }
            });
        });
}

void IxAds::ShowNative(AdPosition position) {
    if (IsBlocked(AdKind::Native)) return;
    _nativePosition = position;
    if (!_native) {
        _showNativeWhenLoaded = true;
        LoadNative();
    } else if (!_nativeShown) {
        _native->RenderTemplate(nativeStyle, position);
        _native->Show();
        _nativeShown = true;
    }
}

void IxAds::HideNative() {
    _showNativeWhenLoaded = false;
    if (_native) {
        _native->Hide();
        _native->Destroy();
        _native.reset();
    }
    _nativeShown = false;
    LoadNative();
}
