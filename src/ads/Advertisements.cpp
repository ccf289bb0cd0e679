/*
 * Passes ad requests from game code on to IxAds, which is looked up again for each request, so a
 * missing service turns a show into a no-op and a query into false. The paced interstitial path
 * reads and stamps one shared clock, Constants::TimeLast_Ads, while the settings asset supplies
 * the cooldown and the NoAds test mode. Consent answers do not touch the service and live in
 * Prefs. AdCountdown is a client of the paced path: its sequence waits, counts down on a label,
 * requests an ad and starts over.
 */
#include "ads/Advertisements.h"

#include <cmath>

#include "ads/IxAds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Trace.h"
#include "platform/store/PersistentStore.h"

using namespace kezo::platform;
using PelkMobileAds::Constants;
using PelkMobileAds::TestType;

// The object is allocated once and not deleted, so it stays usable while other statics are
// destroyed at exit.
Advertisements& Advertisements::Instance() {
    static Advertisements* instance = new Advertisements();
    return *instance;
}

std::shared_ptr<PelkMobileAds::AdSettings> Advertisements::adSettings() {
    // The asset is shared per engine; a new engine (a new run) loads it again.
    auto current = PelkMobileAds::AdSettings::Load();
    // A failed load keeps the last settings that did load, so the result is null only until the
    // first success. Callers still have to check for null.
    if (current) _adSettings = current;
    return _adSettings;
}

bool Advertisements::debug() {
    auto s = adSettings();
    return s && s->debugMode;
}

// A positive TimeShowAds_Change wins; zero, a negative value or missing settings fall back to
// Constants::Time2ShowAds.
float Advertisements::GetInterCooldown() {
    auto s = adSettings();
    if (s && s->TimeShowAds_Change > 0) return s->TimeShowAds_Change;
    return Constants::Time2ShowAds;
}

void Advertisements::ShowInterstitial(std::function<void()> onClosed) {
    IxAds* ads = IxAds::Instance();
    if (!ads || ads->IsBlocked(AdKind::Interstitial)) return;
    // With a cooldown of 30 and the last ad at 100, a request at 112 leaves 30 - 12 = 18 and is
    // refused; at 130 nothing is left and it goes ahead.
    float remaining = GetInterCooldown() - (Time::time() - Constants::TimeLast_Ads);
    if (remaining > 0) {
        kezo::platform::Trace::Event("ad-request", {{"kind", "interstitial"}, {"outcome", "cooldown"}});
        // Halves round to the even number, as the original pacing printed them.
        long shown = std::lrint(static_cast<double>(remaining));
        Log::Info("Show Ads - còn " + std::to_string(shown) + "s nữa");
        return;
    }
    bool ready = ads->IsInterstitialReady();
    kezo::platform::Trace::Event("ad-request",
                                 {{"kind", "interstitial"}, {"outcome", ready ? "show" : "none ready"}});
    // Stamping before the show makes the cooldown cover requests that arrive while the ad is open;
    // the second stamp in the callback restarts it from closing. When no ad was ready the clock is
    // left alone, so a failed attempt does not delay the next one.
    if (ready) Constants::TimeLast_Ads = Time::time();
    ads->ShowInterstitial([ready, onClosed] {
        if (ready) Constants::TimeLast_Ads = Time::time();
        if (onClosed) onClosed();
    });
}

// This overload neither checks nor stamps TimeLast_Ads, so it does not affect when the paced one
// may show next.
void Advertisements::ShowInterstitial(std::function<void(std::string)> onClosed) {
    IxAds* ads = IxAds::Instance();
    if (!ads || ads->IsBlocked(AdKind::Interstitial)) return;
    ads->ShowInterstitial([onClosed] {
        if (onClosed) onClosed("Admob");
    });
}

// The advertiser name is ignored, and the callback type selects the paced overload.
void Advertisements::ShowInterstitial(const std::string&, std::function<void()> onClosed) {
    ShowInterstitial(std::move(onClosed));
}

void Advertisements::ShowRewardedVideo(std::function<void(bool)> complete) {
    IxAds* ads = IxAds::Instance();
    if (!ads || ads->IsBlocked(AdKind::Rewarded)) return;
    auto s = adSettings();
    // In NoAds mode the reward is granted at once without showing anything. The service and block
    // checks come first, so a blocked kind gets no callback even in this mode.
    if (s && s->testType == TestType::NoAds) {
        if (complete) complete(true);
        return;
    }
    ads->ShowRewarded(
        [complete] {
            if (complete) complete(true);
        },
        [complete] {
            if (complete) complete(false);
        });
}

// Unlike the overload with a plain bool, this one has no NoAds shortcut and goes to the service in
// that mode too.
void Advertisements::ShowRewardedVideo(std::function<void(bool, std::string)> complete) {
    IxAds* ads = IxAds::Instance();
    if (!ads || ads->IsBlocked(AdKind::Rewarded)) return;
    ads->ShowRewarded(
        [complete] {
            if (complete) complete(true, "Admob");
        },
        [complete] {
            if (complete) complete(false, "Admob");
        });
}

void Advertisements::ShowRewardedVideo(const std::string&, std::function<void(bool)> complete) {
    ShowRewardedVideo(std::move(complete));
}

// Works like the bool form of ShowRewardedVideo, but is blocked under its own kind, separately
// from Rewarded.
void Advertisements::ShowRewardedInterstitial(std::function<void(bool)> complete) {
    IxAds* ads = IxAds::Instance();
    if (!ads || ads->IsBlocked(AdKind::RewardedInterstitial)) return;
    auto s = adSettings();
    if (s && s->testType == TestType::NoAds) {
        if (complete) complete(true);
        return;
    }
    ads->ShowRewardedInterstitial(
        [complete] {
            if (complete) complete(true);
        },
        [complete] {
            if (complete) complete(false);
        });
}

void Advertisements::ShowBanner(BannerPosition position, BannerType bannerType) {
    IxAds* ads = IxAds::Instance();
    if (!ads || ads->IsBlocked(AdKind::Banner)) return;
    ads->ShowBanner(ToAdPosition(position), bannerType != BannerType::Banner);
}

void Advertisements::ShowBanner(const std::string&, BannerPosition position, BannerType bannerType) {
    ShowBanner(position, bannerType);
}

// There is no block check here, so a banner shown before its kind was blocked can still be taken
// down.
void Advertisements::HideBanner() {
    if (IxAds* ads = IxAds::Instance()) ads->HideBanner();
}

bool Advertisements::IsBannerOnScreen() {
    IxAds* ads = IxAds::Instance();
    return ads && ads->IsBannerOnScreen();
}

// Tells only that the service exists, not that a banner is loaded or allowed.
bool Advertisements::IsBannerAvailable() {
    return IxAds::Instance() != nullptr;
}

void Advertisements::ShowAppOpen() {
    IxAds* ads = IxAds::Instance();
    if (ads && !ads->IsBlocked(AdKind::AppOpen)) ads->ShowAppOpen();
}

bool Advertisements::IsAppOpenAvailable() {
    IxAds* ads = IxAds::Instance();
    return ads && !ads->IsBlocked(AdKind::AppOpen) && ads->IsAppOpenReady();
}

void Advertisements::ShowNative(AdPosition position) {
    IxAds* ads = IxAds::Instance();
    if (ads && !ads->IsBlocked(AdKind::Native)) ads->ShowNative(position);
}

void Advertisements::ShowNative(BannerPosition position) {
    ShowNative(ToAdPosition(position));
}

void Advertisements::HideNative() {
    if (IxAds* ads = IxAds::Instance()) ads->HideNative();
}

bool Advertisements::IsRewardVideoAvailable() {
    IxAds* ads = IxAds::Instance();
    return ads && ads->IsRewardedReady();
}

bool Advertisements::IsInterstitialAvailable() {
    IxAds* ads = IxAds::Instance();
    return ads && ads->IsInterstitialReady();
}

bool Advertisements::IsRewardedInterstitialAvailable() {
    IxAds* ads = IxAds::Instance();
    return ads && ads->IsRewardedInterstitialReady();
}

AdPosition Advertisements::ToAdPosition(BannerPosition position) {
    return position == BannerPosition::TOP ? AdPosition::Top : AdPosition::Bottom;
}

void Advertisements::SetUserConsent(bool accept) {
    // The numbers must match UserConsent's Accept (1) and Deny (2), because GetConsent casts the
    // stored value straight back to the enum.
    Prefs::SetInt(userConsent, accept ? 1 : 2);
}
void Advertisements::SetCCPAConsent(bool accept) {
    Prefs::SetInt(ccpaConsent, accept ? 1 : 2);
}

UserConsent Advertisements::GetConsent(const std::string& key) {
    // A missing key is what marks an unanswered question; the setters write only 1 or 2.
    if (!Prefs::HasKey(key)) return UserConsent::Unset;
    return static_cast<UserConsent>(Prefs::GetInt(key, 0));
}

UserConsent Advertisements::GetUserConsent() {
    return GetConsent(userConsent);
}
UserConsent Advertisements::GetCCPAConsent() {
    return GetConsent(ccpaConsent);
}
// True after a refusal as well as an acceptance, since only the key's presence counts.
bool Advertisements::UserConsentWasSet() {
    return Prefs::HasKey(userConsent);
}
bool Advertisements::CCPAConsentWasSet() {
    return Prefs::HasKey(ccpaConsent);
}

// ---- AdCountdown -----------------------------------------------------------------------------

KEZO_REGISTER(AdCountdown) {
    t.Field("countdownText", &AdCountdown::countdownText);
    t.Field("countdownSeconds", &AdCountdown::countdownSeconds);
    t.Field("TimeWait_From", &AdCountdown::TimeWait_From);
    t.Field("TimeWait_To", &AdCountdown::TimeWait_To);
}

void AdCountdown::ShowLabel(bool show) {
    if (Text* label = countdownText.get()) label->gameObject()->SetActive(show);
}

void AdCountdown::Start() {
    StartSequence(CountdownLoop());
}

// With the default fields a cycle waits 15 to 120 seconds, shows 4, 3, 2, 1 for a second each,
// then the final text for 0.9 seconds, so the request comes about 4.9 seconds after the label
// appears.
Sequence AdCountdown::CountdownLoop() {
    ShowLabel(false);
    for (;;) {
        co_await Seconds(Random::Range(TimeWait_From, TimeWait_To));
        ShowLabel(true);
        // A countdownSeconds of zero or less skips the numbers and goes straight to the final
        // text.
        for (int t = countdownSeconds; t >= 1; --t) {
            // The label is fetched again after each wait, because it may have gone away while the
            // sequence was suspended.
            if (Text* label = countdownText.get())
                label->text = "Ad will show in " + std::to_string(t) + " seconds";
            co_await Seconds(1.0f);
        }
        if (Text* label = countdownText.get()) label->text = "Ad is starting!";
        co_await Seconds(0.9f);
        // Without arguments this picks the paced overload, so the request can still be refused by
        // the cooldown after a full countdown. The label is hidden right after the call, whatever
        // its outcome.
        Advertisements::Instance().ShowInterstitial();
        ShowLabel(false);
    }
}
