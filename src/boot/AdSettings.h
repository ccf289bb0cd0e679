#pragma once
// The ad settings data asset "AdSettingsData", the process-wide pacing values and the remote data
// record. The boot writes into the shared asset in memory at every launch; nothing is written back.
#include <memory>
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/TypeInfo.h"

namespace PelkMobileAds {

enum class SupportedAdvertisers : int32_t {
    Admob = 0,
    Vungle = 1,
    AdColony = 2,
    Chartboost = 3,
    Orla = 4,
    Heyzap = 5,
    AppLovin = 6,
    Facebook = 7,
    MoPub = 8,
    IronSource = 9
};
enum class SupportedPlatforms : int32_t { Android = 0, iOS = 1, Windows = 2 };
enum class SupportedMediation : int32_t { OrderMediation = 0, PercentMediation = 1 };
enum class SupportedAdTypes : int32_t { None = 0, Banner = 1, Interstitial = 2, Rewarded = 3 };
enum class ReviewType : int32_t { NoCheck = 0, InReview = 1, NoReview = 2 };
enum class TestType : int32_t { Normal = 0, TestAds = 1, NoAds = 2 };

// "Android" or "iOS" (or "Windows").
std::string PlatformName(SupportedPlatforms platform);

struct AdvertiserId {
    std::string id;
    std::string displayName;
    bool notRequired = false;
    static void Reflect(kp::RecordBuilder<AdvertiserId>& r);
};

struct PlatformSettings {
    SupportedPlatforms platform = SupportedPlatforms::Android;
    bool enabled = false;
    std::string gameName;
    AdvertiserId appId, idBanner, idInterstitial, idRewarded, idOpenAd, idNativeAd, idIntReward;
    bool hasBanner = false, hasInterstitial = false, hasRewarded = false, directedForChildren = false;
    static void Reflect(kp::RecordBuilder<PlatformSettings>& r);
};

struct AdvertiserSettings {
    SupportedAdvertisers advertiser = SupportedAdvertisers::Admob;
    bool useSDK = false;
    std::string preprocessorDirective;
    std::string sdkLink;
    std::vector<PlatformSettings> platformSettings;
    static void Reflect(kp::RecordBuilder<AdvertiserSettings>& r);
};

struct AdTypeSettings {
    SupportedAdTypes adType = SupportedAdTypes::None;
    int orderAndroid = 0, orderiOS = 0, orderWindows = 0;
    int weightAndroid = 0, weightiOS = 0, weightWindows = 0;
    int percentAndroid = 0, percentiOS = 0, percentWindows = 0;
    static void Reflect(kp::RecordBuilder<AdTypeSettings>& r);
};

struct MediationSettings {
    SupportedAdvertisers advertiser = SupportedAdvertisers::Admob;
    std::string advertiserName;
    AdTypeSettings bannerSettings, interstitialSettings, rewardedSettings;
    static void Reflect(kp::RecordBuilder<MediationSettings>& r);
};

struct AdSettings {
    std::vector<MediationSettings> mediationSettings;
    std::vector<AdvertiserSettings> advertiserSettings;
    ReviewType isReview = ReviewType::NoCheck;
    TestType testType = TestType::Normal;
    int banAds = 0;
    float TimeShowAds_Change = 0;
    float timeShowAds = 10.0f;
    std::string sceneLoad;
    std::string homeScene;
    float timeShowAds_review = 50.0f;
    std::string sceneLoad_review;
    std::string homeScene_review;
    std::string urlName;
    std::string url_Data;
    int Version = 0;
    bool isShowAdmob1 = false;
    std::string admob_Android_gameName, admob_Android_gameID, admob_Android_bannerID, admob_Android_interID,
        admob_Android_rewardID, admob_Android_OpenAd, admob_Android_nativeID, admob_Android_interRewardID;
    std::string admob_ios_gameName, admob_ios_gameID, admob_ios_bannerID, admob_ios_interID,
        admob_ios_rewardID, admob_ios_OpenAd, admob_ios_nativeID, admob_ios_interRewardID;
    bool admod_android2_enable = false;
    float percentCall = 30.0f;
    std::string admob_Android_gameName2, admob_Android_gameID2, admob_Android_bannerID2,
        admob_Android_interID2, admob_Android_rewardID2, admob_Android_OpenAd2, admob_Android_nativeID2,
        admob_Android_interRewardID2;
    bool admod_ios2_enable = false;
    std::string admob_ios_gameName2, admob_ios_gameID2, admob_ios_bannerID2, admob_ios_interID2,
        admob_ios_rewardID2, admob_ios_OpenAd2, admob_ios_nativeID2, admob_ios_interRewardID2;
    bool debugMode = false;
    // Switches for outside visual-scripting tools; not read.
    bool enableVisualScripting = false, enableFlowGraphs = false, enableNodeEvents = false;
    bool enableATT = false;
    std::string nativePopupText = "We will use your data to provide a better and personalized ad experience.";
    SupportedMediation bannerMediation = SupportedMediation::OrderMediation;
    SupportedMediation interstitialMediation = SupportedMediation::OrderMediation;
    SupportedMediation rewardedMediation = SupportedMediation::OrderMediation;
    std::string externalFileUrl = "Paste your external config file url here";

    static void Reflect(kp::RecordBuilder<AdSettings>& r);

    // The shared asset "AdSettingsData", or nullptr (with an error line) when it is missing or broken.
    static std::shared_ptr<AdSettings> Load();
};

// Process-wide values read by the rest of the game.
class Constants {
  public:
    static inline std::shared_ptr<AdSettings> adSettings;
    static inline float TimeLast_Ads = 0;
    static inline bool isReview = false;
    static inline float timeShowAds = 10.0f;
    static inline float timeShowAds_review = 50.0f;
    static inline std::string sceneLoad;
    static inline std::string sceneLoadReview;
    static inline bool isShowDebug = true;
    static inline float Time2ShowAds = 0;

    // Copies the settings' scene names and cooldowns and picks the cooldown of the current mode.
    static void Get_Data();
    // Back to the values a new run starts with.
    static void Reset();
};

// The remote data file: one flat JSON object; missing members read as 0, false or empty.
struct Ix_DATA {
    int isReview_GG = 0;
    int isReview_IOS = 0;
    int banAds = 0;
    std::string TimeShowAds_Change;
    std::string admob_Android_gameName, admob_Android_gameID, admob_Android_bannerID, admob_Android_interID,
        admob_Android_rewardID, admob_Android_openAdID, admob_Android_nativeID, admob_Android_interRewardID;
    std::string admob_ios_gameName, admob_ios_gameID, admob_ios_bannerID, admob_ios_interID,
        admob_ios_rewardID, admob_ios_openAdID, admob_ios_nativeID, admob_ios_interRewardID;
    bool admod_android2_enable = false;
    float percentCall = 0;
    std::string admob_Android_gameName2, admob_Android_gameID2, admob_Android_bannerID2,
        admob_Android_interID2, admob_Android_rewardID2, admob_Android_openAdID2, admob_Android_nativeID2,
        admob_Android_interRewardID2;
    bool admod_ios2_enable = false;
    std::string admob_ios_gameName2, admob_ios_gameID2, admob_ios_bannerID2, admob_ios_interID2,
        admob_ios_rewardID2, admob_ios_openAdID2, admob_ios_nativeID2, admob_ios_interRewardID2;
    std::string orla_android_Name;
    int orla_android_ID = 0;
    std::string orla_ios_Name;
    int orla_ios_ID = 0;
    int Version = 0;

    static void Reflect(kp::RecordBuilder<Ix_DATA>& r);
    // Reads `json` with the engine's reader rules, except that unknown members are ignored and a
    // member of the wrong type (null among them) is read as if it were missing, with one line
    // naming it appended to `skipped`; false with `error` only on bad JSON or a non-object.
    static bool FromJson(const std::string& json, Ix_DATA& out, std::string* error,
                         std::vector<std::string>* skipped = nullptr);
};

}  // namespace PelkMobileAds

KEZO_ENUM_NAMES(PelkMobileAds::SupportedAdvertisers, {"Admob", 0}, {"Vungle", 1}, {"AdColony", 2},
                {"Chartboost", 3}, {"Orla", 4}, {"Heyzap", 5}, {"AppLovin", 6}, {"Facebook", 7}, {"MoPub", 8},
                {"IronSource", 9})
KEZO_ENUM_NAMES(PelkMobileAds::SupportedPlatforms, {"Android", 0}, {"iOS", 1}, {"Windows", 2})
KEZO_ENUM_NAMES(PelkMobileAds::SupportedMediation, {"OrderMediation", 0}, {"PercentMediation", 1})
KEZO_ENUM_NAMES(PelkMobileAds::SupportedAdTypes, {"None", 0}, {"Banner", 1}, {"Interstitial", 2},
                {"Rewarded", 3})
KEZO_ENUM_NAMES(PelkMobileAds::ReviewType, {"NoCheck", 0}, {"InReview", 1}, {"NoReview", 2})
KEZO_ENUM_NAMES(PelkMobileAds::TestType, {"Normal", 0}, {"TestAds", 1}, {"NoAds", 2})
