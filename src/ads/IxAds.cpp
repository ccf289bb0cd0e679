/*
 * Loads and shows ads from a primary network, with a fallback network behind it for interstitials
 * and rewarded ads. Start-up goes from consent to StartAds, which reads the ids, starts the
 * fallback network and, if allowed, the primary one, whose success triggers preloading. The
 * full-screen formats share one cycle of load, show, finish and reload, driven by a table of their
 * differences and one slot of state per format. Banner and native overlay have their own paths.
 * Network callbacks are posted to the main thread and dropped there if the component is gone.
 */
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
// In seconds, added to the load time in OnFullScreenLoaded: an app-open ad loaded at second 1000
// counts as ready until second 15400.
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

// Unlike ConsentManager::Instance, this creates nothing, so callers must expect null before Awake
// and after OnDestroy.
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
    // Marks the copy that won. Start and OnDestroy return at once without it, so a duplicate
    // neither starts ads nor unregisters things it never registered.
    live_ = true;
    DontDestroyOnLoad(gameObject());
    adSettings = PelkMobileAds::AdSettings::Load();
    // The listener holds a Ref and resolves it inside the main-thread action, so a state change
    // that arrives while the component is being destroyed finds null and does nothing.
    appStateListener_ = PrimaryAdNetwork::AddAppStateListener([self = Ref<IxAds>(this)](AppState state) {
        PrimaryAdNetwork::RunOnMainThread([self, state] {
            if (IxAds* ads = self.get()) ads->OnAppStateChanged(state);
        });
    });
    SceneManager::sceneLoaded().Add(this, &IxAds::OnSceneLoadedBanner);
}

void IxAds::Start() {
    if (!live_) return;
    // With a LoadData_ATT present, Start makes no consent request of its own, and StartAds is not
    // reached from here.
    if (!LoadData_ATT::instance())
        ConsentManager::Instance()->RequestConsentInfoUpdate([self = Ref<IxAds>(this)](bool can) {
            if (IxAds* ads = self.get()) ads->StartAds(can);
        });
}

void IxAds::OnDestroy() {
    if (!live_) return;
    PrimaryAdNetwork::RemoveAppStateListener(appStateListener_);
    SceneManager::sceneLoaded().Remove(this, &IxAds::OnSceneLoadedBanner);
    // The fallback network was handed `this` as a plain pointer, once for each listener role, so
    // each role has to be withdrawn before the object goes away.
    FallbackAdNetwork::Forget(static_cast<FallbackInitListener*>(this));
    FallbackAdNetwork::Forget(static_cast<FallbackLoadListener*>(this));
    FallbackAdNetwork::Forget(static_cast<FallbackShowListener*>(this));
    DestroyBanner();
    for (FullScreenSlot& slot : _fullScreen)
        if (slot.ad) {
            slot.ad->Destroy();
            slot.ad.reset();
        }
    if (_native) {
        _native->Destroy();
        _native.reset();
    }
    if (gInstance.get() == this) gInstance = nullptr;
}

// Takes a Ref instead of using `this`, so network callbacks can call it even after the component
// has been destroyed; the action is then skipped.
void IxAds::PostTo(Ref<IxAds> self, std::function<void(IxAds&)> action) {
    PrimaryAdNetwork::RunOnMainThread([self, action] {
        if (IxAds* ads = self.get()) action(*ads);
    });
}

// For calls made on a live component, such as the fallback listener methods below. Callbacks that
// may outlive it use PostTo with a Ref they captured earlier.
void IxAds::OnMain(std::function<void(IxAds&)> action) {
    PostTo(Ref<IxAds>(this), std::move(action));
}

// ---- State and policy ------------------------------------------------------------------------

bool IxAds::IsInterstitialReady() const {
    return PrimaryReady(kInterstitial) || _orlaInterReady;
}
bool IxAds::IsRewardedReady() const {
    return PrimaryReady(kRewarded) || _orlaRewardedReady;
}
bool IxAds::IsRewardedInterstitialReady() const {
    return PrimaryReady(kRewardedInterstitial);
}

bool IxAds::IsAppOpenReady() const {
    return PrimaryReady(kAppOpen);
}

// Looks the key up without inserting it; a key that has not failed yet counts as 0.
int IxAds::RetryCount(const std::string& key) const {
    auto it = _retryCount.find(key);
    return it == _retryCount.end() ? 0 : it->second;
}

// Without a LoadData_ATT each kind counts as enabled. App-open ads must also pass the component's
// own enableAppOpenAd switch.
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

// The order of the checks decides: a switched-off kind or the one named by banAds is blocked even
// if rewarded, while the rewarded kinds skip the NoAds and review rules after that. Without
// settings, just the switches count.
bool IxAds::IsBlocked(AdKind kind) const {
    if (!IsEnabled(kind)) return true;
    if (!adSettings) return false;
    if (static_cast<int>(kind) == adSettings->banAds) return true;
    if (kind == AdKind::Rewarded || kind == AdKind::RewardedInterstitial) return false;
    if (adSettings->testType == TestType::NoAds) return true;
    const LoadData_ATT* boot = LoadData_ATT::instance();
    // In review the flag holds back just the two kinds that interrupt the player; banner and
    // native overlay pass.
    if (Constants::isReview && boot && boot->isNoAd_InReview)
        return kind == AdKind::Interstitial || kind == AdKind::AppOpen;
    return false;
}

// Decides on fetching, not showing. It differs from IsBlocked in two ways: NoAds stops the
// rewarded kinds here too, and the review flag is not looked at, so an ad can be loaded in review
// and still be blocked from showing.
bool IxAds::ShouldLoad(AdKind kind) const {
    if (!IsEnabled(kind)) return false;
    if (!adSettings) return true;
    return static_cast<int>(kind) != adSettings->banAds && adSettings->testType != TestType::NoAds;
}

// ---- Start-up --------------------------------------------------------------------------------

void IxAds::StartAds(bool canRequestAds) {
    // One start per component, whatever the answer was: a later call with a different
    // canRequestAds does nothing.
    if (_started) return;
    _started = true;
    // The ids must come first, since InitOrlaAds reads orlaGameId and the loads read the unit ids
    // and placements.
    LoadAdIds();
    InitOrlaAds();
    if (canRequestAds) {
        InitializeAds();
    } else {
        Log::Warning("[Ads] Chưa được phép request ads (consent) - chỉ dùng Orla Ads fallback.");
        // The fallback network may still be initializing at this point; the two loads are then
        // noted as pending and made by HandleOrlaInitialized.
        LoadOrlaInterstitial();
        LoadOrlaRewarded();
    }
}

// The returned pointer refers into adSettings and is good only while those settings live. The
// first entry for the advertiser settles the search: if it lacks the platform the result is null,
// even if a later entry has it.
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
    // Values found here replace those set on the component's fields. Without a matching entry the
    // fields keep what they had, and start-up goes on with them.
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
    // rfind with position 0 can match at the start only, so this is a prefix test: an id such as
    // \"YOUR_GAME\" counts as not filled in.
    if (orlaGameId.empty() || orlaGameId.rfind("YOUR_", 0) == 0) {
        Log::Warning("[Ads] Chưa có orlaGameId - Orla Ads fallback sẽ không hoạt động.");
        return;
    }
    // The network can already be up before this component asks, so the follow-up work is run
    // directly instead of waiting for an initialization callback.
    if (FallbackAdNetwork::IsInitialized()) {
        HandleOrlaInitialized();
        return;
    }
    FallbackAdNetwork::Initialize(orlaGameId, orlaTestMode, this);
}

void IxAds::InitializeAds() {
    // Stops a second initialization while one is under way or done. A failure clears the flag
    // again, so a later call can retry.
    if (_adMobInitStarted) return;
    // Asks the consent service itself, whatever StartAds was told, so a direct call cannot start
    // the primary network without consent.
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
    // Added to the local copy, so the component's own list does not grow when initialization is
    // tried again.
    configuration.testDeviceIds.push_back("SIMULATOR");
    PrimaryAdNetwork::SetRequestConfiguration(configuration);
    PrimaryAdNetwork::Initialize([self = Ref<IxAds>(this)](const InitializationStatus* status) {
        // Reduced to a bool before the hop to the main thread, so the posted action does not
        // depend on how long the status object lives.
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
            // Must be set before the two steps below: until it is, LoadFullScreen turns to the
            // fallback network, LoadNative returns, and ShowBanner merely records the request
            // again.
            ads->_adMobReady = true;
            ads->PreloadAll();
            // Replays a ShowBanner made too early, with the position and size type it saved.
            // HideBanner or the scene rule may have withdrawn it in the meantime.
            if (ads->_bannerRequestedBeforeInit) {
                ads->_bannerRequestedBeforeInit = false;
                ads->ShowBanner(ads->_bannerPosition, ads->_bannerAdaptive);
            }
        });
    });
}

// ---- Retries ---------------------------------------------------------------------------------

void IxAds::ScheduleRetry(const std::string& key, std::function<void(IxAds&)> load) {
    // The wait doubles with each failure in a row and the cap limits it: counts 1, 2, 3 give 2, 4,
    // 8 seconds, and from the sixth failure on it stays at 64.
    int count = std::min(RetryCount(key) + 1, 6);
    _retryCount[key] = count;
    // Real time: retries go on while the game is paused.
    StartSequence(RetryAfter(std::ldexp(1.0f, count), std::move(load)));
}

void IxAds::ResetRetry(const std::string& key) {
    _retryCount[key] = 0;
}

// Both parameters are taken by value because the coroutine outlives the call that starts it; a
// reference to the caller's function would dangle across the wait.
Sequence IxAds::RetryAfter(float seconds, std::function<void(IxAds&)> load) {
    co_await SecondsRealtime(seconds);
    load(*this);
}

// ---- Full-screen bookkeeping -----------------------------------------------------------------

void IxAds::MarkFullScreenOpened() {
    _isShowingFullScreen = true;
}

// The time noted here starts the short pause in which ShowAppOpen refuses to show.
void IxAds::MarkFullScreenClosed() {
    _isShowingFullScreen = false;
    _lastFullScreenClosedUtc = DeviceClock::UtcNow();
}

// ---- Full-screen formats ---------------------------------------------------------------------

namespace {

// What tells the four full-screen formats apart.
struct FullScreenInfo {
    FullScreenFormat format;
    AdKind kind;
    const char* name;       // in log lines
    const char* traceKind;  // in trace lines
    // Each format has its own key, so failures of one do not lengthen the waits of another.
    const char* retryKey;
    // A pointer to the member, not a copy of the id: the table is built before LoadAdIds fills the
    // fields, and the id is read at load time.
    std::string IxAds::*unitId;
    bool rewards;           // closes as watched or not
    bool warnsWhenUnready;  // a Show with nothing loaded says so
};

// In FullScreenKind order.
const FullScreenInfo kFullScreenInfo[] = {
    {FullScreenFormat::Interstitial, AdKind::Interstitial, "Interstitial", "interstitial", "inter",
     &IxAds::interId, false, true},
    {FullScreenFormat::Rewarded, AdKind::Rewarded, "Rewarded", "rewarded", "rewarded", &IxAds::rewardedId,
     true, true},
    {FullScreenFormat::RewardedInterstitial, AdKind::RewardedInterstitial, "Rewarded interstitial",
     "rewardedInterstitial", "rewardedInter", &IxAds::rewardedInterId, true, true},
    {FullScreenFormat::AppOpen, AdKind::AppOpen, "App open", "appOpen", "appOpen", &IxAds::openAppId, false,
     false},
};

}  // namespace

bool IxAds::PrimaryReady(FullScreenKind kind) const {
    const FullScreenSlot& slot = _fullScreen[kind];
    const bool ready = slot.ad && slot.ad->CanShowAd();
    // An app-open ad also expires. Once past its time it counts as not ready, and the next
    // LoadFullScreen destroys and replaces it.
    return kind == kAppOpen ? ready && DeviceClock::UtcNow() < _appOpenExpireUtc : ready;
}

void IxAds::LoadFullScreen(FullScreenKind kind) {
    const FullScreenInfo& info = kFullScreenInfo[kind];
    FullScreenSlot& slot = _fullScreen[kind];
    if (!ShouldLoad(info.kind)) return;
    if (!_adMobReady) {
        // The fallback network carries interstitials and rewarded ads only.
        if (kind == kInterstitial) LoadOrlaInterstitial();
        if (kind == kRewarded) LoadOrlaRewarded();
        return;
    }
    // One request per format at a time, and none while a usable ad is held. This makes repeated
    // calls harmless, as when a done callback has already started a load before FinishFullScreen
    // does.
    if (slot.loading || PrimaryReady(kind)) return;
    // What is left here is an ad that can no longer be shown, for example an expired app-open one.
    if (slot.ad) {
        slot.ad->Destroy();
        slot.ad.reset();
    }
    slot.loading = true;
    FullScreenAd::Load(
        info.format, this->*info.unitId, AdRequest{},
        [self = Ref<IxAds>(this), kind](std::shared_ptr<FullScreenAd> ad, std::optional<AdError> error) {
            PostTo(self, [kind, ad, error](IxAds& s) { s.OnFullScreenLoaded(kind, ad, error); });
        });
}

void IxAds::OnFullScreenLoaded(FullScreenKind kind, std::shared_ptr<FullScreenAd> ad,
                               const std::optional<AdError>& error) {
    const FullScreenInfo& info = kFullScreenInfo[kind];
    FullScreenSlot& slot = _fullScreen[kind];
    slot.loading = false;
    if (error || !ad) {
        Log::Warning(std::string("[Ads] ") + info.name + " load failed: " + ErrorText(error));
        // Both paths are taken at once: the fallback ad covers the gap while the primary load is
        // retried after the wait.
        if (kind == kInterstitial) LoadOrlaInterstitial();
        if (kind == kRewarded) LoadOrlaRewarded();
        ScheduleRetry(info.retryKey, [kind](IxAds& s) { s.LoadFullScreen(kind); });
        return;
    }
    // Starts the waits over, so the next failure is retried after 2 seconds again.
    ResetRetry(info.retryKey);
    slot.ad = ad;
    if (kind == kAppOpen) _appOpenExpireUtc = DeviceClock::UtcNow() + kAppOpenLifetime;
    // The handlers belong to the ad, so they capture just the component's Ref and the kind;
    // capturing `ad` would make it keep itself alive.
    ad->onClosed = [self = Ref<IxAds>(this), kind] {
        PostTo(self, [kind](IxAds& a) { a.FinishFullScreen(kind); });
    };
    ad->onShowFailed = [self = Ref<IxAds>(this), kind](const AdError& e) {
        PostTo(self, [kind, e](IxAds& a) {
            Log::Warning(std::string("[Ads] ") + kFullScreenInfo[kind].name + " show failed: " + e.text());
            a.FinishFullScreen(kind);
        });
    };
}

// Answers the caller once per show: here if nothing is ready, otherwise from FinishFullScreen
// after the ad closes or fails. The callbacks wait in the slot in between.
void IxAds::ShowFullScreen(FullScreenKind kind, Callback onDone, Callback onFailed) {
    const FullScreenInfo& info = kFullScreenInfo[kind];
    FullScreenSlot& slot = _fullScreen[kind];
    // The fallback network carries interstitials and rewarded ads only.
    bool* fallbackReady = nullptr;
    // Stays null for the other two formats, which therefore depend on the primary network alone.
    if (kind == kInterstitial) fallbackReady = &_orlaInterReady;
    if (kind == kRewarded) fallbackReady = &_orlaRewardedReady;
    const bool primary = PrimaryReady(kind);
    if (!primary && !(fallbackReady && *fallbackReady)) {
        if (info.warnsWhenUnready) Log::Warning(std::string("[Ads] ") + info.name + " chưa sẵn sàng.");
        // Without an ad, an interstitial reports done so that the game carries on, while a
        // rewarded format reports failure so that no reward is given.
        const Callback& answer = info.rewards ? onFailed : onDone;
        if (answer) answer();
        LoadFullScreen(kind);
        return;
    }
    slot.onDone = std::move(onDone);
    slot.onFailed = std::move(onFailed);
    // Reset for this show, so that a reward left from an earlier one cannot count.
    slot.earned = false;
    _isShowingFullScreen = true;
    if (primary) {
        TraceShow(info.traceKind, "primary");
        if (info.rewards) {
            // The reward is just noted here. The caller hears of it when the ad closes and
            // FinishFullScreen reads the mark.
            slot.ad->Show([self = Ref<IxAds>(this), kind](const AdReward&) {
                PostTo(self, [kind](IxAds& s) { s._fullScreen[kind].earned = true; });
            });
        } else {
            slot.ad->Show();
        }
        return;
    }
    *fallbackReady = false;
    // The primary had nothing, so by the early exit above fallbackReady points at a flag that was
    // set. It is now cleared, since the ad is used up and LoadOrla calls skip a placement marked
    // ready.
    TraceShow(info.traceKind, "fallback");
    FallbackAdNetwork::Show(kind == kInterstitial ? orlaInterPlacement : orlaRewardedPlacement, this);
}

// The common end of a show on either network, successful or not. It frees the ad, tells the caller
// and fetches the next one.
void IxAds::FinishFullScreen(FullScreenKind kind) {
    const FullScreenInfo& info = kFullScreenInfo[kind];
    FullScreenSlot& slot = _fullScreen[kind];
    MarkFullScreenClosed();
    if (slot.ad) {
        slot.ad->Destroy();
        slot.ad.reset();
    }
    const bool earned = slot.earned;
    TraceClosed(info.traceKind, info.rewards && earned);
    // The slot is emptied before the callbacks run, because a callback may show the same format
    // again and fill it anew. The explicit nulls are needed as a moved-from std::function has no
    // specified content.
    Callback done = std::move(slot.onDone), failed = std::move(slot.onFailed);
    slot.onDone = nullptr;
    slot.onFailed = nullptr;
    slot.earned = false;
    // Non-rewarded formats report done even after a failed show; rewarded ones do so only if the
    // reward was earned.
    if (!info.rewards || earned) {
        if (done) done();
    } else if (failed) {
        failed();
    }
    LoadFullScreen(kind);
}

void IxAds::LoadInterstitial() {
    LoadFullScreen(kInterstitial);
}

void IxAds::ShowInterstitial(Callback onClosed) {
    ShowFullScreen(kInterstitial, std::move(onClosed), nullptr);
}

void IxAds::LoadRewarded() {
    LoadFullScreen(kRewarded);
}

void IxAds::ShowRewarded(Callback onRewarded, Callback onFailed) {
    ShowFullScreen(kRewarded, std::move(onRewarded), std::move(onFailed));
}

void IxAds::LoadRewardedInterstitial() {
    LoadFullScreen(kRewardedInterstitial);
}

void IxAds::ShowRewardedInterstitial(Callback onRewarded, Callback onFailed) {
    // Tested before the slot is touched, so a blocked call fails at once without starting a load.
    if (IsBlocked(AdKind::RewardedInterstitial)) {
        if (onFailed) onFailed();
        return;
    }
    ShowFullScreen(kRewardedInterstitial, std::move(onRewarded), std::move(onFailed));
}

void IxAds::LoadAppOpen() {
    LoadFullScreen(kAppOpen);
}

void IxAds::ShowAppOpen() {
    if (!enableAppOpenAd || !_adMobReady || IsBlocked(AdKind::AppOpen) || _isShowingFullScreen) return;
    // Returning from a full-screen ad also brings the app to the foreground.
    if (DeviceClock::UtcNow() - _lastFullScreenClosedUtc < kAppOpenGuard) return;
    ShowFullScreen(kAppOpen, nullptr, nullptr);
}

void IxAds::OnAppStateChanged(AppState state) {
    if (state != AppState::Foreground) return;
    OnMain([](IxAds& s) { s.ShowAppOpen(); });
}

// Needs _adMobReady to be set. Banners are left out, since ShowBanner creates them on demand.
void IxAds::PreloadAll() {
    LoadInterstitial();
    LoadRewarded();
    LoadRewardedInterstitial();
    LoadNative();
    LoadAppOpen();
}

// ---- Fallback network ------------------------------------------------------------------------

void IxAds::LoadOrlaInterstitial() {
    // An empty placement is dropped without being marked pending, so it is not tried again after
    // initialization.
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

// This and the listener methods below only forward to the main thread. The lambdas capture copies
// of the strings, since a reference parameter need not outlive the call.
void IxAds::OnInitializationComplete() {
    OnMain([](IxAds& s) { s.HandleOrlaInitialized(); });
}

void IxAds::HandleOrlaInitialized() {
    // Reached from InitOrlaAds or from the network's callback; whichever comes second finds the
    // work done.
    if (_orlaInitialized) return;
    Log::Info("[Ads] Orla Ads initialized.");
    _orlaInitialized = true;
    if (_orlaInterPending) {
        // Cleared before the load, which may set it again if the network still says it is not
        // initialized; clearing it afterwards would lose that request.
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

// Schedules no retry of its own. The next attempt comes with a later LoadOrla call, such as the
// one made when a primary load fails.
void IxAds::OnOrlaAdsFailedToLoad(const std::string& placementId, FallbackLoadError error,
                                  const std::string& message) {
    Log::Warning("[Ads] Orla Ads load failed (" + placementId + "): " + FallbackErrorName(error) + " - " +
                 message);
}

void IxAds::OnOrlaAdsShowStart(const std::string&) {}
void IxAds::OnOrlaAdsShowClick(const std::string&) {}

void IxAds::OnOrlaAdsShowComplete(const std::string& placementId, FallbackShowCompletion state) {
    if (placementId == orlaInterPlacement) {
        FinishFullScreen(kInterstitial);
    } else if (placementId == orlaRewardedPlacement) {
        // Only a view to the end earns the reward; with another state FinishFullScreen calls
        // onFailed. Interstitials ignore the state.
        _fullScreen[kRewarded].earned = state == FallbackShowCompletion::Completed;
        FinishFullScreen(kRewarded);
    }
}

// Ends the show like a close, so _isShowingFullScreen is cleared and the caller gets its answer:
// done for an interstitial, failed for a rewarded ad.
void IxAds::OnOrlaAdsShowFailure(const std::string& placementId, FallbackShowError error,
                                 const std::string& message) {
    Log::Warning("[Ads] Orla Ads show failed (" + placementId + "): " + FallbackErrorName(error) + " - " +
                 message);
    if (placementId == orlaInterPlacement) {
        FinishFullScreen(kInterstitial);
    } else if (placementId == orlaRewardedPlacement) {
        _fullScreen[kRewarded].earned = false;
        FinishFullScreen(kRewarded);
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
    // Noted even if the banner is then refused or postponed: the scene has spoken, so
    // BannerSceneRule leaves its choice alone.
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
    // A change of size type needs a new view, while a change of position alone is applied to the
    // existing one further down.
    if (!_banner || adaptive != _bannerAdaptive) {
        DestroyBanner();
        _bannerPosition = position;
        _bannerAdaptive = adaptive;
        // Set again because DestroyBanner has just cleared it; otherwise OnBannerLoaded would hide
        // the new banner.
        _bannerVisible = true;
        BannerSize size =
            adaptive ? BannerSize::AnchoredAdaptive(BannerSize::FullWidth()) : BannerSize::Standard();
        auto view = BannerAd::Create(bannerId, size, position);
        // The handlers are stored in the view itself, so a shared pointer in them would keep it
        // alive for good. The weak one also lets late events from a replaced banner be told apart.
        std::weak_ptr<BannerAd> weak = view;
        view->onLoaded = [self = Ref<IxAds>(this), weak] {
            PostTo(self, [weak](IxAds& s) { s.OnBannerLoaded(weak.lock()); });
        };
        view->onLoadFailed = [self = Ref<IxAds>(this), weak](const AdError& e) {
            PostTo(self, [weak, e](IxAds& s) { s.OnBannerLoadFailed(weak.lock(), e); });
        };
        view->onOpened = [self = Ref<IxAds>(this), weak] {
            PostTo(self, [weak](IxAds& s) {
                // An opened banner counts as a full-screen ad, so coming back from it does not
                // bring up an app-open ad. The second test keeps two null pointers from passing as
                // a match.
                if (weak.lock() == s._banner && s._banner) s.MarkFullScreenOpened();
            });
        };
        view->onClosed = [self = Ref<IxAds>(this), weak] {
            PostTo(self, [weak](IxAds& s) {
                if (weak.lock() == s._banner && s._banner) s.MarkFullScreenClosed();
            });
        };
        // Stored before Load, because OnBannerLoaded ignores a view that is not the current
        // _banner.
        _banner = view;
        view->Load(AdRequest{});
        return;
    }
    if (position != _bannerPosition) {
        _bannerPosition = position;
        _banner->SetPosition(position);
    }
    // If loading is not finished, nothing more is needed: _bannerVisible is set, and
    // OnBannerLoaded will show it.
    if (_bannerLoaded) _banner->Show();
}

void IxAds::OnBannerLoaded(const std::shared_ptr<BannerAd>& view) {
    if (!view || view != _banner) return;
    _bannerLoaded = true;
    ResetRetry("banner");
    // HideBanner may have been called during the load, so the latest wish decides, not the one
    // that started it.
    if (_bannerVisible)
        _banner->Show();
    else
        _banner->Hide();
}

void IxAds::OnBannerLoadFailed(const std::shared_ptr<BannerAd>& view, const AdError& e) {
    if (!view || view != _banner) return;
    Log::Warning("[Ads] Banner load failed: " + e.text());
    std::weak_ptr<BannerAd> weak = view;
    // The wait is not cancelled when the banner is replaced or destroyed; the weak pointer and the
    // comparison make such a retry do nothing.
    ScheduleRetry("banner", [weak](IxAds& s) {
        auto v = weak.lock();
        if (v && v == s._banner) v->Load(AdRequest{});
    });
}

void IxAds::HideBanner() {
    _bannerTouchedThisScene = true;
    _bannerVisible = false;
    // Also withdraws a request made before initialization, which would otherwise bring the banner
    // up later.
    _bannerRequestedBeforeInit = false;
    if (_banner) _banner->Hide();
}

// Leaves both flags cleared even without a banner, so callers that want a new one visible must set
// _bannerVisible afterwards.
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

// Hides a banner carried over from the previous scene unless the new one called ShowBanner or
// HideBanner by the end of the next frame. The view is kept, so a later ShowBanner need not load
// it again.
Sequence IxAds::BannerSceneRule() {
    co_await NextFrame();
    co_await EndOfFrame();
    // A scene that wants a banner asks for it in its first full frame.
    if (_bannerTouchedThisScene) co_return;
    _bannerVisible = false;
    _bannerRequestedBeforeInit = false;
    // Counts as this scene's decision, so a second rule still waiting after two quick scene loads
    // stops at the check above.
    _bannerTouchedThisScene = true;
    if (_banner) _banner->Hide();
}

// ---- Native overlay --------------------------------------------------------------------------

void IxAds::LoadNative() {
    if (!ShouldLoad(AdKind::Native)) return;
    // Keeps at most one overlay, loaded or on its way. Before initialization it just returns, as
    // PreloadAll calls it again later.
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
                // Serves a ShowNative that came before the ad. _native is already set here, so the
                // call renders it instead of loading again.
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
        // Remembered even if LoadNative cannot start yet: a call before initialization shows the
        // overlay once PreloadAll has loaded it.
        _showNativeWhenLoaded = true;
        LoadNative();
    } else if (!_nativeShown) {
        _native->RenderTemplate(nativeStyle, position);
        _native->Show();
        _nativeShown = true;
    }
}

void IxAds::HideNative() {
    // Cancels a waiting ShowNative as well; otherwise the replacement loaded below would appear by
    // itself.
    _showNativeWhenLoaded = false;
    if (_native) {
        _native->Hide();
        _native->Destroy();
        // The overlay is used for one showing. LoadNative returns while _native is set, so it must
        // be reset before the next one can be fetched.
        _native.reset();
    }
    _nativeShown = false;
    LoadNative();
}
