#pragma once
// The boot driver: fetches the remote data file (or falls back to the cached copy), applies it,
// decides review mode, gathers consent, starts the ads and loads the first scene; then, for the
// whole run, applies the per-scene banner, orientation and interstitial rules after every load.
#include <memory>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "boot/AdSettings.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderDevice.h"

namespace PelkMobileAds {

enum class Status : int32_t {
    start = 0,
    loadData = 1,
    checkReview = 2,
    checkATT = 3,
    goNextScene = 4,
    done = 5
};

// Which ad kinds the game uses.
struct AdToggles {
    bool isBanner = true, isInter = true, isReward = true, isOpen = true, isNative = true,
         isInterReward = true;
    static void Reflect(kp::RecordBuilder<AdToggles>& r);
};

struct myBanner {
    std::string sceneName;
    bool isBanner = false;
    BannerPosition bannerPosition = BannerPosition::TOP;
    static void Reflect(kp::RecordBuilder<myBanner>& r);
};

struct myScreenOrientation {
    std::string sceneName;
    kp::ScreenOrientation screenOrientation = kp::ScreenOrientation::LandscapeLeft;
    static void Reflect(kp::RecordBuilder<myScreenOrientation>& r);
};

class LoadData_ATT : public kp::Component {
    KEZO_COMPONENT(LoadData_ATT)
  public:
    static constexpr const char* KeyVersion = "Ix_DataVersion";
    static constexpr const char* KeyVersionJson = "Ix_DataVersionJson";
    static constexpr const char* KeyLastJson = "Ix_DataLastJson";
    static constexpr const char* KeyPick = "Ix_AdmobPick_";

    // The live boot driver, or nullptr.
    static LoadData_ATT* instance();

    float limit_loading = 10.0f;
    std::string admob_Android_gameName_test = "test Admob android";
    std::string admob_Android_gameID_test = "ca-app-pub-3940256099942544~3347511713";
    std::string admob_Android_bannerID_test = "ca-app-pub-3940256099942544/6300978111";
    std::string admob_Android_interID_test = "ca-app-pub-3940256099942544/1033173712";
    std::string admob_Android_rewardID_test = "ca-app-pub-3940256099942544/5224354917";
    std::string admob_Android_openAdID_test = "ca-app-pub-3940256099942544/9257395921";
    std::string admob_Android_nativeID_test = "ca-app-pub-3940256099942544/2247696110";
    std::string admob_Android_interRewardID_test = "ca-app-pub-3940256099942544/5354046379";
    std::string admob_ios_gameName_test = "test Admob ios";
    std::string admob_ios_gameID_test = "ca-app-pub-3940256099942544~1458002511";
    std::string admob_ios_bannerID_test = "ca-app-pub-3940256099942544/2934735716";
    std::string admob_ios_interID_test = "ca-app-pub-3940256099942544/4411468910";
    std::string admob_ios_rewardID_test = "ca-app-pub-3940256099942544/1712485313";
    std::string admob_ios_openAdID_test = "ca-app-pub-3940256099942544/5575463023";
    std::string admob_ios_nativeID_test = "ca-app-pub-3940256099942544/3986624511";
    std::string admob_ios_interRewardID_test = "ca-app-pub-3940256099942544/6978759866";
    Status myStatus = Status::start;
    bool isWorking = false;
    bool isNoAd_InReview = true;
    bool isShowDebug = true;
    AdToggles useAds;
    bool isShowInter = false;
    std::vector<std::string> inter_SceneName;
    bool isBanner = true;
    BannerPosition bannerPosition = BannerPosition::TOP;
    BannerType bannerType = BannerType::Banner;
    std::vector<myBanner> otherBanner;
    bool isBanner_Current = true;
    BannerPosition bannerPosition_Current = BannerPosition::TOP;
    bool isOrienChange = false;
    kp::ScreenOrientation screenOrientation = kp::ScreenOrientation::LandscapeLeft;
    bool isEnable = true;
    std::vector<myScreenOrientation> otherScreenOrientation;
    bool stickyAdmobChoice = true;
    kp::Ref<kp::GameObject> objLoading;
    std::string strSceneLoad;
    Ix_DATA data;
    bool isDone = false;
    std::string url_Data;
    std::shared_ptr<AdSettings> adSettings;
    bool isReview = false;
    bool fetchedOk = false;
    std::string fetchedJson;
    kp::Ref<kp::GameObject> contextScreenPrefab;

    // The data version the player runs on (0 when none is stored).
    static int PlayerDataVersion();

    // Loads `strSceneLoad` (a button on the loading screen).
    void btnGoPlay();
    // Starts the consent-and-ads step now.
    void CheckATT();
    // Forgets the stored data version, its file, the last file and the account picks.
    void ResetDataVersion();

    // ---- Remote data ----
    // Downloads the remote file; at its end hands over to checkReview if still loading data.
    kp::Sequence Get_Data();
    // Parses a remote file; false (and a warning for bad text) leaves `result` empty. A member of
    // the wrong type is read as missing, with a warning that names it.
    static bool TryParseData(const std::string& json, Ix_DATA& result);
    // Seconds from the file's text: blank or not a number gives 0; negatives give 0.
    static float ParseSeconds(const std::string& raw);
    static std::string Or(const std::string& fromData, const std::string& current);
    void ApplyRemoteData();
    void Get_Admob_Data(const Ix_DATA& file);
    void Get_Orla_Data(const Ix_DATA& file);
    void Switch_Admob_1vs2();
    bool PickAdmob2(const std::string& platform);
    void Apply_Admod_Test();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    // Runs the per-frame step of the current state and of every later state that is ready at once.
    void Advance();
    // The per-frame step of the current state.
    void Step();
    kp::Sequence ConsentAndAds();
    kp::Sequence LoadNextScene();
    kp::Sequence InitPelk_Start();
    kp::Sequence BannerWatchdog();
    void WorkOutBannerRule();
    void ShowBannerCurrent();
    void OnSceneLoaded(const kp::SceneInfo& scene);
    PlatformSettings* Entry(size_t advertiser, size_t platform);
    bool subscribed_ = false;
};

}  // namespace PelkMobileAds
