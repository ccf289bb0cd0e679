/*
 * Acts out the primary network's ads: a load settles its result at once, reports it after the
 * format's latency, and hands out an ad object that puts itself on screen through the ad host.
 * Initialize has to finish before loads succeed. Full-screen ads take the host's single
 * full-screen slot, while banners and native overlays are screen items that the host places each
 * frame and whose clicks open a landing page. Ad events pass through RaiseEvent, which picks the
 * thread. Screen items and timers refer to banners and overlays weakly, so dropping the last
 * pointer removes them.
 */
#include "platform/ads/PrimaryAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/render/RenderSystem.h"

namespace kezo::platform {
namespace {

struct PrimaryState {
    bool initialized = false;
    bool eventsOnMainThread = false;
    bool pauseOnBackground = false;
    RequestConfiguration configuration;
    // Load requests by format name, refused and failed ones included.
    std::map<std::string, int> loads;
};

AdsSystem& Host() {
    return *AdsSystem::Get();
}
PrimaryState& State() {
    return Host().State<PrimaryState>();
}

// Ad events honour the main-thread switch; everything else calls back on the worker.
void RaiseEvent(std::function<void()> callback) {
    // The switch is read as the event is raised, so changing it also affects loads already under
    // way.
    Host().Raise(std::move(callback), State().eventsOnMainThread);
}

const char* FormatName(FullScreenFormat f) {
    switch (f) {
        case FullScreenFormat::Interstitial:
            return "interstitial";
        case FullScreenFormat::Rewarded:
            return "rewarded";
        case FullScreenFormat::RewardedInterstitial:
            return "rewardedInterstitial";
        case FullScreenFormat::AppOpen:
            return "appOpen";
    }
    return "interstitial";
}

// A name not listed here falls back to the interstitial profile.
const AdFormatProfile& FormatProfile(const std::string& name) {
    const PrimaryNetworkProfile& p = Host().profile().primary;
    if (name == "rewarded") return p.rewarded;
    if (name == "rewardedInterstitial") return p.rewardedInterstitial;
    if (name == "appOpen") return p.appOpen;
    if (name == "banner") return p.banner;
    if (name == "native") return p.native;
    return p.interstitial;
}

// Decides a load's outcome when it is asked for, so the same run gives the same answers.
std::optional<AdError> DecideLoad(const std::string& format, const std::string& unitId) {
    PrimaryState& st = State();
    int attempt = st.loads[format]++;
    const AdFormatProfile& p = FormatProfile(format);
    // Drawn before the checks, so a refused load uses up a number too and later draws depend just
    // on how many loads came before.
    double draw = Host().Draw();
    if (!st.initialized) return AdError{0, "The SDK is not initialized."};
    if (unitId.empty()) return AdError{1, "Invalid ad unit id."};
    // With failFirst 1 and fill 0.8, attempt 0 fails whatever it draws; attempt 1 fails on a draw
    // of 0.85 and fills on 0.5.
    if (attempt < p.failFirst || draw >= p.fill) return AdError{3, p.error};
    return std::nullopt;
}

Color FormatColor(FullScreenFormat f) {
    switch (f) {
        case FullScreenFormat::Interstitial:
            return {0.12f, 0.2f, 0.45f, 1};
        case FullScreenFormat::Rewarded:
            return {0.35f, 0.15f, 0.45f, 1};
        case FullScreenFormat::RewardedInterstitial:
            return {0.1f, 0.35f, 0.35f, 1};
        case FullScreenFormat::AppOpen:
            return {0.1f, 0.3f, 0.15f, 1};
    }
    return {0.2f, 0.2f, 0.2f, 1};
}

// The advertiser's page a click on a banner or native ad opens; it covers the app until closed.
void OpenLandingPage(std::function<void()> onClosed) {
    FullScreenSpec showing;
    showing.label = "advertiser page";
    showing.color = {0.25f, 0.27f, 0.3f, 1};
    showing.length = 2;
    showing.closeableEarly = true;
    showing.onClosed = [onClosed](FullScreenEnd) {
        if (onClosed) onClosed();
    };
    Host().BeginFullScreen(std::move(showing));
}

}  // namespace

std::string AdError::text() const {
    return message;
}

// ---- Network ---------------------------------------------------------------------------------

void PrimaryAdNetwork::SetAppPauseOnBackground(bool pause) {
    State().pauseOnBackground = pause;
}
void PrimaryAdNetwork::SetAdEventsOnMainThread(bool onMainThread) {
    State().eventsOnMainThread = onMainThread;
}
void PrimaryAdNetwork::SetRequestConfiguration(const RequestConfiguration& c) {
    State().configuration = c;
}
RequestConfiguration PrimaryAdNetwork::requestConfiguration() {
    return State().configuration;
}
bool PrimaryAdNetwork::IsInitialized() {
    return State().initialized;
}

void PrimaryAdNetwork::Initialize(std::function<void(const InitializationStatus*)> onDone) {
    AdsSystem& host = Host();
    // A repeat call skips the latency but still goes through a timer, so its callback does not run
    // inside this call.
    double latency = State().initialized ? 0.0 : host.profile().primary.initLatency;
    host.After(latency, [onDone] {
        AdsSystem& h = Host();
        // Once initialised, a repeat call reports success even if the profile now says
        // initialisation fails.
        if (h.profile().primary.initFails && !State().initialized) {
            h.Raise([onDone] {
                if (onDone) onDone(nullptr);
            });
            return;
        }
        State().initialized = true;
        // The callback gets a plain pointer into this shared object, which the raised closure
        // keeps alive; the receiver must copy what it wants to keep.
        auto status = std::make_shared<InitializationStatus>();
        status->adapters = {{"PrimaryAdNetwork", true}};
        h.Raise([onDone, status] {
            if (onDone) onDone(status.get());
        });
    });
}

void PrimaryAdNetwork::RunOnMainThread(std::function<void()> callback) {
    // Goes straight to the engine's queue, whatever the event switch says. Without an engine the
    // callback is dropped.
    if (Engine* engine = Engine::Current()) engine->Post(std::move(callback));
}

int PrimaryAdNetwork::AddAppStateListener(std::function<void(AppState)> listener) {
    return Host().AddAppStateListener(std::move(listener));
}

void PrimaryAdNetwork::RemoveAppStateListener(int id) {
    if (AdsSystem* host = AdsSystem::Find()) host->RemoveAppStateListener(id);
}

int PrimaryAdNetwork::LoadCount(const std::string& format) {
    auto& loads = State().loads;
    // Looked up with find, so asking about a format that was not loaded adds no entry.
    auto it = loads.find(format);
    return it == loads.end() ? 0 : it->second;
}

// ---- Full-screen ads -------------------------------------------------------------------------

FullScreenAd::FullScreenAd(FullScreenFormat format, std::string unitId, double loadedAt, double expiry)
    : format_(format), unitId_(std::move(unitId)), loadedAt_(loadedAt), expiry_(expiry) {}

// The error, latency and expiry are taken from the profile now, while the ad is created and
// time-stamped when the timer fires, so the latency does not eat into its lifetime. The callback
// gets either an ad or an error, the other being empty.
void FullScreenAd::Load(FullScreenFormat format, const std::string& unitId, const AdRequest&,
                        LoadCallback onLoaded) {
    std::string name = FormatName(format);
    std::optional<AdError> error = DecideLoad(name, unitId);
    const AdFormatProfile& p = FormatProfile(name);
    double expiry = p.expiry;
    Host().After(p.latency, [format, unitId, error, expiry, onLoaded] {
        std::shared_ptr<FullScreenAd> ad;
        if (!error) ad = std::make_shared<FullScreenAd>(format, unitId, Host().Now(), expiry);
        RaiseEvent([onLoaded, ad, error] {
            if (onLoaded) onLoaded(ad, error);
        });
    });
}

bool FullScreenAd::CanShowAd() const {
    AdsSystem* host = AdsSystem::Find();
    // The limit is strict: an ad loaded at 100 with an expiry of 3600 can be shown up to, but not
    // at, 3700 on the host's clock. Without a host the answer is false.
    return !shown_ && !destroyed_ && host && host->Now() - loadedAt_ < expiry_;
}

// Needs an ad owned by a shared_ptr, as Load creates it. The closures hold that pointer, so the ad
// survives while it is on screen even if the game lets go of its own.
void FullScreenAd::Show(std::function<void(const AdReward&)> onReward) {
    auto self = shared_from_this();
    auto fail = [self](std::string message) {
        // Handlers are copied on the way into an event, so the callback uses the one set at this
        // moment and does not read the ad's fields from the worker thread.
        auto cb = self->onShowFailed;
        AdError error{4, std::move(message)};
        RaiseEvent([cb, error] {
            if (cb) cb(error);
        });
    };
    // A destroyed ad stays silent: not even onShowFailed is raised.
    if (destroyed_) return;
    if (shown_ || !CanShowAd()) {
        fail(shown_ ? "The ad has already been shown." : "The ad has expired.");
        return;
    }
    const AdFormatProfile& p = FormatProfile(FormatName(format_));
    if (p.showFails) {
        // Set at once, so a second Show during the short delay reports an ad already shown. The
        // message is copied because the profile may change before the timer fires.
        shown_ = true;
        std::string message = p.showError;
        Host().After(0.1, [fail, message] { fail(message); });
        return;
    }
    bool rewarded =
        format_ == FullScreenFormat::Rewarded || format_ == FullScreenFormat::RewardedInterstitial;
    FullScreenSpec showing;
    showing.label = FormatName(format_);
    showing.color = FormatColor(format_);
    showing.length = p.length;
    showing.closeableEarly = rewarded;
    if (rewarded)
        showing.onCompleted = [self, onReward] {
            // The reward hangs on playing the full length, not on closing, and an ad destroyed
            // before that point gives none.
            if (self->destroyed_ || !onReward) return;
            RaiseEvent([onReward] { onReward(AdReward{}); });
        };
    showing.onClosed = [self](FullScreenEnd) {
        if (self->destroyed_) return;
        auto cb = self->onClosed;
        RaiseEvent([cb] {
            if (cb) cb();
        });
    };
    // shown_ is still false here, so an ad refused because another is up can be tried again until
    // it expires.
    if (!Host().BeginFullScreen(std::move(showing))) {
        fail("Another full-screen ad is showing.");
        return;
    }
    shown_ = true;
    auto opened = onOpened;
    RaiseEvent([opened] {
        if (opened) opened();
    });
}

// Just sets the flag: an ad already on screen stays until it ends, but its reward and closed
// events are no longer raised.
void FullScreenAd::Destroy() {
    destroyed_ = true;
}

// ---- Banners ---------------------------------------------------------------------------------

int BannerSize::FullWidth() {
    return static_cast<int>(std::lround(Screen::width() / AdPixelsPerPoint()));
}

BannerSize BannerSize::AnchoredAdaptive(int width) {
    // A negative width asks for the full screen width in points.
    int w = width < 0 ? FullWidth() : width;
    // As on a phone: about a sixth of the width, at most 90 points and 15% of the screen height.
    float screenHeight = Screen::height() / AdPixelsPerPoint();
    // A width of 360 gives 56.25, so 56; a width of 640 gives 100, cut to 90.
    int h = std::clamp(static_cast<int>(std::lround(w / 6.4)), 50, 90);
    // The screen cap comes second and may go below 50: on a screen 360 points high, 90 becomes 54.
    // The floor of 32 wins last, so a height of 200 gives 32, not 30.
    h = std::max(32, std::min(h, static_cast<int>(std::lround(screenHeight * 0.15f))));
    return {w, h, true};
}

BannerAd::BannerAd(std::string unitId, BannerSize size, AdPosition position)
    : unitId_(std::move(unitId)), size_(size), position_(position) {}

std::shared_ptr<BannerAd> BannerAd::Create(const std::string& unitId, const BannerSize& size,
                                           AdPosition position) {
    auto banner = std::make_shared<BannerAd>(unitId, size, position);
    // The host stores the item's closures, so a strong pointer here would keep the banner alive
    // and its destructor, which removes the item, would not run.
    std::weak_ptr<BannerAd> weak = banner;
    ScreenItem item;
    item.color = {0.93f, 0.94f, 0.96f, 1};
    item.label = size.adaptive ? "Test Ad: adaptive banner" : "Test Ad: banner";
    item.place = [weak] {
        auto b = weak.lock();
        return b ? b->rect() : ScreenRect{};
    };
    item.onClick = [weak] {
        auto b = weak.lock();
        if (!b || b->destroyed_) return;
        auto opened = b->onOpened;
        RaiseEvent([opened] {
            if (opened) opened();
        });
        OpenLandingPage([weak] {
            // Locked again, since the banner may be dropped or destroyed while the page is up.
            auto banner = weak.lock();
            if (!banner || banner->destroyed_) return;
            auto closed = banner->onClosed;
            RaiseEvent([closed] {
                if (closed) closed();
            });
        });
    };
    banner->item_ = Host().AddItem(item);
    return banner;
}

// Destroy has already removed the item when destroyed_ is set. Find() lets a banner outlive the
// engine. A pending load needs no cancelling, as its weak pointer no longer locks.
BannerAd::~BannerAd() {
    if (!destroyed_)
        if (AdsSystem* host = AdsSystem::Find()) host->RemoveItem(item_);
}

ScreenRect BannerAd::rect() const {
    float ppp = AdPixelsPerPoint();
    int w = size_.width < 0 ? BannerSize::FullWidth() : size_.width;
    Vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    // Width is capped at the screen: 320 points at 3 pixels each make 960, which fits 1080 but
    // becomes 800 on a screen 800 wide. Height is not capped.
    Vec2 px(std::min(w * ppp, screen.x), size_.height * ppp);
    return PlaceOnScreen(position_, px, screen);
}

void BannerAd::Refresh() {
    if (destroyed_) return;
    // Looked up by id each time, not kept as a pointer, because the host holds its items in a
    // vector that moves them as it grows.
    if (ScreenItem* i = Host().item(item_)) {
        // Both flags are needed, so a banner hidden during its load stays hidden when the load
        // completes.
        i->visible = loaded_ && visible_;
        i->rect = rect();
    }
}

void BannerAd::Load(const AdRequest&) {
    if (destroyed_) return;
    std::optional<AdError> error = DecideLoad("banner", unitId_);
    std::weak_ptr<BannerAd> weak = shared_from_this();
    // A new load replaces a pending one, whose callbacks then do not come; its attempt and draw
    // stay counted. Timer ids start at 1, so 0 means none is pending.
    if (loading_) Host().Cancel(loading_);
    loading_ = Host().After(FormatProfile("banner").latency, [weak, error] {
        auto b = weak.lock();
        if (!b || b->destroyed_) return;
        b->loading_ = 0;
        // loaded_ is left alone, so a failed reload keeps an earlier ad on screen.
        if (error) {
            auto cb = b->onLoadFailed;
            RaiseEvent([cb, error] {
                if (cb) cb(*error);
            });
            return;
        }
        b->loaded_ = true;
        b->Refresh();
        auto cb = b->onLoaded;
        RaiseEvent([cb] {
            if (cb) cb();
        });
    });
}

void BannerAd::SetPosition(AdPosition position) {
    position_ = position;
    Refresh();
}

void BannerAd::Show() {
    visible_ = true;
    Refresh();
}

void BannerAd::Hide() {
    visible_ = false;
    Refresh();
}

void BannerAd::Destroy() {
    if (destroyed_) return;
    // Set first, so closures that still hold the banner see it and raise nothing further. The item
    // is removed here without waiting for the destructor.
    destroyed_ = true;
    if (AdsSystem* host = AdsSystem::Find()) {
        if (loading_) host->Cancel(loading_);
        host->RemoveItem(item_);
    }
    loaded_ = false;
    visible_ = false;
}

// ---- Native overlay --------------------------------------------------------------------------

NativeOverlayAd::NativeOverlayAd(std::string unitId, NativeAdOptions options)
    : unitId_(std::move(unitId)), options_(options) {}

// The ad handed out has no screen item yet; RenderTemplate creates it.
void NativeOverlayAd::Load(const std::string& unitId, const AdRequest&, const NativeAdOptions& options,
                           LoadCallback onLoaded) {
    std::optional<AdError> error = DecideLoad("native", unitId);
    Host().After(FormatProfile("native").latency, [unitId, options, error, onLoaded] {
        std::shared_ptr<NativeOverlayAd> ad;
        if (!error) ad = std::make_shared<NativeOverlayAd>(unitId, options);
        RaiseEvent([onLoaded, ad, error] {
            if (onLoaded) onLoaded(ad, error);
        });
    });
}

NativeOverlayAd::~NativeOverlayAd() {
    // item_ is 0 until the first render, as item ids start at 1.
    if (!destroyed_ && item_)
        if (AdsSystem* host = AdsSystem::Find()) host->RemoveItem(item_);
}

ScreenRect NativeOverlayAd::rect() const {
    float ppp = AdPixelsPerPoint();
    Vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    Vec2 points = style_.templateId == "small" ? Vec2(320, 100) : Vec2(300, 250);
    // Each side is limited to 90% of the screen on its own, so the shape can change: a small
    // template at 3 pixels per point is 960 by 300, and on a screen 800 wide and 1280 high it
    // becomes 720 by 300.
    Vec2 px = glm::min(points * ppp, screen * 0.9f);
    return PlaceOnScreen(position_, px, screen);
}

void NativeOverlayAd::RenderTemplate(const NativeTemplateStyle& style, AdPosition position) {
    if (destroyed_) return;
    style_ = style;
    position_ = position;
    rendered_ = true;
    // The item is made once. Later calls just change style_ and position_, which the item's place
    // closure picks up through rect() on the next frame.
    if (!item_) {
        std::weak_ptr<NativeOverlayAd> weak = shared_from_this();
        ScreenItem item;
        item.color = {0.98f, 0.97f, 0.92f, 1};
        item.label = "Test Ad: native " + style.templateId;
        item.place = [weak] {
            auto n = weak.lock();
            return n ? n->rect() : ScreenRect{};
        };
        item.onClick = [] { OpenLandingPage({}); };
        item_ = Host().AddItem(item);
    }
    if (ScreenItem* i = Host().item(item_)) i->visible = visible_;
}

void NativeOverlayAd::Show() {
    // A Show before the first render is ignored and not remembered; call it again after
    // RenderTemplate.
    if (destroyed_ || !rendered_) return;
    visible_ = true;
    if (ScreenItem* i = Host().item(item_)) i->visible = true;
}

void NativeOverlayAd::Hide() {
    // Recorded before the check, so a later RenderTemplate keeps the overlay hidden.
    visible_ = false;
    if (destroyed_) return;
    if (ScreenItem* i = Host().item(item_)) i->visible = false;
}

void NativeOverlayAd::Destroy() {
    // A second call does nothing, and since destroyed_ is set the destructor does not remove the
    // item again.
    if (destroyed_) return;
    destroyed_ = true;
    visible_ = false;
    if (item_)
        if (AdsSystem* host = AdsSystem::Find()) host->RemoveItem(item_);
}

}  // namespace kezo::platform
