#pragma once
// The one entry point through which game code asks for ads: block checks and interstitial pacing
// in front of the ad service, one rewarded callback with a bool, and the stored answers of the
// older consent dialog. Without a live ad service every show does nothing and calls nothing back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "boot/AdSettings.h"
#include "platform/Alias.h"
#include "platform/ads/AdsSystem.h"
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

class Advertisements {
  public:
    static constexpr const char* userConsent = "UserConsent";
    static constexpr const char* ccpaConsent = "CcpaConsent";
    static inline bool initialized = false;

    // The process-wide object, made on first use.
    static Advertisements& Instance();

    void Initialize() { initialized = true; }
    // The settings asset "AdSettingsData", loaded on first use.
    std::shared_ptr<PelkMobileAds::AdSettings> adSettings();
    bool debug();

    // Paced interstitial; `onClosed` runs only when a show was attempted.
    void ShowInterstitial(std::function<void()> onClosed = {});
    // Unpaced; `onClosed` gets "Admob".
    void ShowInterstitial(std::function<void(std::string)> onClosed);
    void ShowInterstitial(const std::string& advertiser, std::function<void()> onClosed);
    // Seconds between two interstitials in the current mode.
    float GetInterCooldown();
    void ShowRewardedVideo(std::function<void(bool)> complete);
    void ShowRewardedVideo(std::function<void(bool, std::string)> complete);
    void ShowRewardedVideo(const std::string& advertiser, std::function<void(bool)> complete);
    void ShowRewardedInterstitial(std::function<void(bool)> complete);
    void ShowBanner(BannerPosition position, BannerType bannerType);
    void ShowBanner(const std::string& advertiser, BannerPosition position, BannerType bannerType);
    void HideBanner();
    bool IsBannerOnScreen();
    bool IsBannerAvailable();
    void ShowAppOpen();
    bool IsAppOpenAvailable();
    void ShowNative(kp::AdPosition position);
    void ShowNative(BannerPosition position);
    void HideNative();
    bool IsRewardVideoAvailable();
    bool IsInterstitialAvailable();
    bool IsRewardedInterstitialAvailable();
    static kp::AdPosition ToAdPosition(BannerPosition position);
    static std::function<void()> Wrap(std::function<void()> action) { return action; }
    std::vector<std::string> GetAllAdvertisers() { return {}; }
    std::vector<std::string> GetBannerAdvertisers() { return {}; }
    std::vector<std::string> GetInterstitialAdvertisers() { return {}; }
    std::vector<std::string> GetRewardedAdvertisers() { return {}; }

    void SetUserConsent(bool accept);
    void SetCCPAConsent(bool accept);
    UserConsent GetUserConsent();
    UserConsent GetCCPAConsent();
    UserConsent GetConsent(const std::string& key);
    bool UserConsentWasSet();
    bool CCPAConsentWasSet();

  private:
    std::shared_ptr<PelkMobileAds::AdSettings> _adSettings;
};

// Shows a short countdown on screen and then asks for a paced interstitial, again and again at
// random intervals.
class AdCountdown : public kp::Component {
    KEZO_COMPONENT(AdCountdown)
  public:
    kp::Ref<kp::Text> countdownText;
    int countdownSeconds = 4;
    float TimeWait_From = 15.0f;
    float TimeWait_To = 120.0f;

    void Start() override;

  private:
    kp::Sequence CountdownLoop();
    void ShowLabel(bool show);
};
