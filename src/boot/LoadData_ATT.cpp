/*
 * Drives the start of the app as a small state machine and then applies banner, orientation and
 * interstitial rules to each loaded scene. Update calls Advance, which steps through fetching the
 * remote file, merging it into the ad settings, asking for consent and loading the first real
 * scene. Steps that take time run as sequences: isWorking holds the machine still until the
 * sequence clears it and sets the next state. Remote data is also kept in Prefs, so a start
 * without a connection still has the last good file. Scene rules wait until the state is done.
 */
#include "boot/LoadData_ATT.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>

#include "ads/Advertisements.h"
#include "ads/ConsentManager.h"
#include "ads/IxAds.h"
#include "boot/Init_Pelk.h"
#include "platform/ads/AdProfile.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/net/HttpDownload.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/PersistentStore.h"

using namespace kezo::platform;

namespace PelkMobileAds {

namespace {
Ref<LoadData_ATT> gInstance;
const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// Positions of the entries the remote data writes into.
constexpr size_t kPrimaryEntry = 1;
// Both constants are positions in advertiserSettings, so reordering that list would send the
// identifiers to another advertiser. Within an entry, platform 0 is Android and 1 is iOS.
constexpr size_t kFallbackEntry = 4;

// The eight identifiers of one account on one platform, as text fields.
template <class Text>
struct AccountFields {
    // KEZO_ACCOUNT fills these by position, so the order here and in the macro must match. The
    // pointers borrow the owner's strings and must not outlive it.
    Text *gameName, *gameID, *banner, *inter, *reward, *openAd, *native, *interReward;
};
using Account = AccountFields<std::string>;
using FileAccount = AccountFields<const std::string>;

// The account whose fields in `owner` are named PREFIX<id>SUFFIX; the open-ad identifier is
// named differently in the settings asset, the remote file and the test identifiers.
#define KEZO_ACCOUNT(owner, prefix, openAdId, suffix)                                 \
    {                                                                                 \
        &(owner).prefix##gameName##suffix, &(owner).prefix##gameID##suffix,           \
            &(owner).prefix##bannerID##suffix, &(owner).prefix##interID##suffix,      \
            &(owner).prefix##rewardID##suffix, &(owner).prefix##openAdId##suffix,     \
            &(owner).prefix##nativeID##suffix, &(owner).prefix##interRewardID##suffix \
    }

// The suffix is empty for the first account and 2 for the second: Android with second set yields
// admob_Android_bannerID2 and its siblings. Writing through the returned pointers changes the
// settings themselves.
Account FromSettings(AdSettings& s, bool ios, bool second) {
    if (!ios && !second) return KEZO_ACCOUNT(s, admob_Android_, OpenAd, );
    if (!ios) return KEZO_ACCOUNT(s, admob_Android_, OpenAd, 2);
    if (!second) return KEZO_ACCOUNT(s, admob_ios_, OpenAd, );
    return KEZO_ACCOUNT(s, admob_ios_, OpenAd, 2);
}

// The read-only counterpart of FromSettings: the const fields let MergeAccount read the file but
// not write to it.
FileAccount FromFile(const Ix_DATA& d, bool ios, bool second) {
    if (!ios && !second) return KEZO_ACCOUNT(d, admob_Android_, openAdID, );
    if (!ios) return KEZO_ACCOUNT(d, admob_Android_, openAdID, 2);
    if (!second) return KEZO_ACCOUNT(d, admob_ios_, openAdID, );
    return KEZO_ACCOUNT(d, admob_ios_, openAdID, 2);
}

// Every field keeps its value when the file leaves it empty.
void MergeAccount(const Account& to, const FileAccount& from) {
    *to.gameName = LoadData_ATT::Or(*from.gameName, *to.gameName);
    *to.gameID = LoadData_ATT::Or(*from.gameID, *to.gameID);
    *to.banner = LoadData_ATT::Or(*from.banner, *to.banner);
    *to.inter = LoadData_ATT::Or(*from.inter, *to.inter);
    *to.reward = LoadData_ATT::Or(*from.reward, *to.reward);
    *to.openAd = LoadData_ATT::Or(*from.openAd, *to.openAd);
    *to.native = LoadData_ATT::Or(*from.native, *to.native);
    *to.interReward = LoadData_ATT::Or(*from.interReward, *to.interReward);
}

// Copies the text, so a later change to the account doesn't reach the entry until this runs again.
// Unlike MergeAccount it also copies empty identifiers over what the entry held.
void CopyInto(PlatformSettings& entry, const Account& a) {
    entry.gameName = *a.gameName;
    entry.appId.id = *a.gameID;
    entry.idBanner.id = *a.banner;
    entry.idInterstitial.id = *a.inter;
    entry.idRewarded.id = *a.reward;
    entry.idOpenAd.id = *a.openAd;
    entry.idNativeAd.id = *a.native;
    entry.idIntReward.id = *a.interReward;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}
}  // namespace

void AdToggles::Reflect(RecordBuilder<AdToggles>& r) {
    r.Field("isBanner", &AdToggles::isBanner)
        .Field("isInter", &AdToggles::isInter)
        .Field("isReward", &AdToggles::isReward)
        .Field("isOpen", &AdToggles::isOpen)
        .Field("isNative", &AdToggles::isNative)
        .Field("isInterReward", &AdToggles::isInterReward);
}

void myBanner::Reflect(RecordBuilder<myBanner>& r) {
    r.Field("sceneName", &myBanner::sceneName)
        .Field("isBanner", &myBanner::isBanner)
        .Field("bannerPosition", &myBanner::bannerPosition);
}

void myScreenOrientation::Reflect(RecordBuilder<myScreenOrientation>& r) {
    r.Field("sceneName", &myScreenOrientation::sceneName)
        .Field("screenOrientation", &myScreenOrientation::screenOrientation);
}

KEZO_REGISTER(LoadData_ATT) {
    using T = LoadData_ATT;
    t.Field("limit_loading", &T::limit_loading);
    // The eight test identifiers of one platform, admob_<platform>_<id>_test.
#define KEZO_TEST_FIELD(name) t.Field(#name, &T::name)
// The platform is pasted in before the name is turned into text, so the registered name and the
// member come from one token, such as admob_Android_gameName_test, and can't drift apart.
#define KEZO_TEST_ACCOUNT_FIELDS(platform)             \
    KEZO_TEST_FIELD(admob_##platform##_gameName_test); \
    KEZO_TEST_FIELD(admob_##platform##_gameID_test);   \
    KEZO_TEST_FIELD(admob_##platform##_bannerID_test); \
    KEZO_TEST_FIELD(admob_##platform##_interID_test);  \
    KEZO_TEST_FIELD(admob_##platform##_rewardID_test); \
    KEZO_TEST_FIELD(admob_##platform##_openAdID_test); \
    KEZO_TEST_FIELD(admob_##platform##_nativeID_test); \
    KEZO_TEST_FIELD(admob_##platform##_interRewardID_test)
    KEZO_TEST_ACCOUNT_FIELDS(Android);
    KEZO_TEST_ACCOUNT_FIELDS(ios);
#undef KEZO_TEST_ACCOUNT_FIELDS
#undef KEZO_TEST_FIELD
    t.Field("isNoAd_InReview", &T::isNoAd_InReview);
    t.Field("isShowDebug", &T::isShowDebug);
    t.Field("useAds", &T::useAds);
    t.Field("isShowInter", &T::isShowInter);
    t.Field("inter_SceneName", &T::inter_SceneName);
    t.Field("isBanner", &T::isBanner);
    t.Field("bannerPosition", &T::bannerPosition);
    t.Field("bannerType", &T::bannerType);
    t.Field("otherBanner", &T::otherBanner);
    t.Field("isOrienChange", &T::isOrienChange);
    t.Field("screenOrientation", &T::screenOrientation);
    t.Field("isEnable", &T::isEnable);
    t.Field("otherScreenOrientation", &T::otherScreenOrientation);
    t.Field("stickyAdmobChoice", &T::stickyAdmobChoice);
    t.Field("objLoading", &T::objLoading);
    t.Field("contextScreenPrefab", &T::contextScreenPrefab);
    t.Method("btnGoPlay", &T::btnGoPlay);
    t.Method("CheckATT", &T::CheckATT);
    t.Method("ResetDataVersion", &T::ResetDataVersion);
}

LoadData_ATT* LoadData_ATT::instance() {
    return gInstance.get();
}

// Reads 0 until a version has been stored, so a first file needs Version 1 or higher to be taken
// as newer.
int LoadData_ATT::PlayerDataVersion() {
    return Prefs::GetInt(KeyVersion, 0);
}

// ---- Lifecycle -------------------------------------------------------------------------------

void LoadData_ATT::Awake() {
    if (!gInstance.get()) {
        gInstance = this;
        // The driver has to outlive the boot scene: LoadNextScene is still waiting while the
        // scenes change, and OnSceneLoaded must hear about later scenes.
        DontDestroyOnLoad(gameObject());
    } else if (gInstance.get() != this) {
        Destroy(gameObject());
    }
    adSettings = AdSettings::Load();
    if (adSettings) url_Data = adSettings->url_Data;
    if (GameObject* loading = objLoading.get()) loading->SetActive(true);
    myStatus = Status::start;
}

void LoadData_ATT::Start() {
    isWorking = false;
    myStatus = Status::loadData;
    // Subscribed here, after the boot scene's own load notice: the first real scene is the first
    // one the per-scene rules hear about.
    SceneManager::sceneLoaded().Add(this, &LoadData_ATT::OnSceneLoaded);
    subscribed_ = true;
}

void LoadData_ATT::OnDestroy() {
    // An object destroyed before its Start has not subscribed, and so has nothing to remove.
    if (subscribed_) SceneManager::sceneLoaded().Remove(this, &LoadData_ATT::OnSceneLoaded);
    if (gInstance.get() == this) gInstance = nullptr;
}

void LoadData_ATT::Update() {
    Advance();
}

void LoadData_ATT::Advance() {
    // A state whose work is done at once hands over to the next in the same frame: the states
    // still run in their order, each once, with their log lines in theirs, without a frame (a
    // phone's 30 to 100 ms at the start) between them.
    for (;;) {
        // With no data address, one call runs loadData, checkReview and checkATT in a row and
        // stops here, because CheckATT has set isWorking. The comparison after Step ends the loop
        // for a state that did not move, such as start.
        if (isWorking) return;
        const Status before = myStatus;
        Step();
        if (myStatus == before) return;
    }
}

void LoadData_ATT::Step() {
    switch (myStatus) {
        // Nothing happens until Start sets loadData, so an earlier Advance returns without effect.
        case Status::start:
            break;
        case Status::loadData:
            if (!url_Data.empty()) {
                // Set before the sequence starts, as the sequence itself clears it; setting it
                // afterwards could undo that and hold the machine for good.
                isWorking = true;
                StartSequence(Get_Data());
            } else {
                myStatus = Status::checkReview;
            }
            break;
        case Status::checkReview:
            ApplyRemoteData();
            // Comes after ApplyRemoteData so that the test identifiers replace whichever account
            // was put into the primary entry.
            if (adSettings && adSettings->testType == TestType::TestAds) Apply_Admod_Test();
            // ApplyRemoteData has just set the shared flag. This copy is the one
            // Ix_Events::Go_Home reads.
            isReview = Constants::isReview;
            Constants::Get_Data();
            myStatus = Status::checkATT;
            break;
        case Status::checkATT:
            CheckATT();
            break;
        case Status::goNextScene:
            isWorking = true;
            StartSequence(LoadNextScene());
            break;
        // Parks the machine: with isWorking set, later updates return at once. InitPelk_Start
        // looks at the state and not at isWorking, so the scene rules still run.
        case Status::done:
            isWorking = true;
            break;
    }
}

void LoadData_ATT::CheckATT() {
    isWorking = true;
    StartSequence(ConsentAndAds());
}

Sequence LoadData_ATT::ConsentAndAds() {
    Log::Info("=== Start Request UMP Consent ===");
    co_await Seconds(0.3f);
    struct Answer {
        bool done = false;
        bool can = false;
    };
    // Shared between the sequence and the callback, so the answer has a valid place to go
    // whichever of them ends first.
    auto answer = std::make_shared<Answer>();
    ConsentManager::Instance()->RequestConsentInfoUpdate([answer](bool can) {
        answer->can = can;
        answer->done = true;
    });
    // Ends when the callback has run, whether consent was given or not, so the first scene load
    // waits for the answer.
    while (!answer->done)
        co_await NextFrame();
    Log::Info(std::string("=== [UMP Done] canRequestAds = ") + TrueFalse(answer->can));
    if (IxAds* ads = IxAds::Instance()) ads->StartAds(answer->can);
    // The state is not done yet, so this run keeps retrying until the first scene is in place.
    StartSequence(InitPelk_Start());
    // Both values must be set before Advance, which returns at once while isWorking is true.
    isWorking = false;
    myStatus = Status::goNextScene;
    Advance();
}

Sequence LoadData_ATT::LoadNextScene() {
    strSceneLoad = Constants::isReview ? Constants::sceneLoadReview : Constants::sceneLoad;
    std::string active = SceneManager::GetActiveScene().name;
    if (strSceneLoad.empty()) strSceneLoad = active;
    Log::Info(std::string("Constants.isReview = ") + TrueFalse(Constants::isReview));
    Log::Info("Scene cần load: " + strSceneLoad);
    // Reached when the wanted scene is already active or no name is configured. Nothing is loaded;
    // the loading object is hidden and the machine goes straight to done.
    if (strSceneLoad == active) {
        if (GameObject* loading = objLoading.get()) loading->SetActive(false);
        isWorking = false;
        myStatus = Status::done;
        co_return;
    }
    if (GameObject* loading = objLoading.get()) loading->SetActive(true);
    std::shared_ptr<AsyncSceneLoad> load = SceneManager::LoadSceneAsync(strSceneLoad);
    // Activation is held back until progress reaches 0.9 and a further 0.5 seconds have passed.
    // The released flag keeps that pause from being repeated on the frames between release and
    // completion.
    load->allowSceneActivation = false;
    bool released = false;
    for (;;) {
        if (load->isDone()) {
            if (GameObject* loading = objLoading.get()) loading->SetActive(false);
            isWorking = false;
            // This state is what the waiting InitPelk_Start runs test for, so it is set once the
            // new scene is in place and not before.
            myStatus = Status::done;
            co_return;
        }
        if (!released && load->progress() >= 0.9f) {
            Log::Info("Scene load gần hoàn tất...");
            co_await Seconds(0.5f);
            load->allowSceneActivation = true;
            released = true;
        }
        co_await NextFrame();
    }
}

// Has no effect while strSceneLoad is empty; LoadNextScene fills it.
void LoadData_ATT::btnGoPlay() {
    if (!strSceneLoad.empty()) SceneManager::LoadScene(strSceneLoad);
}

// ---- Per-scene rules -------------------------------------------------------------------------

void LoadData_ATT::OnSceneLoaded(const SceneInfo& scene) {
    Log::Info("OnSceneLoaded: " + scene.name);
    StartSequence(InitPelk_Start());
}

// Starts from the defaults and lets the last matching rule win, as the loop has no break: if two
// rules name the scene, the first with the banner on and the second with it off, it ends up off.
// ShowBannerCurrent uses the results, so this has to run before it.
void LoadData_ATT::WorkOutBannerRule() {
    std::string scene = SceneManager::GetActiveScene().name;
    isBanner_Current = isBanner;
    bannerPosition_Current = bannerPosition;
    for (const myBanner& rule : otherBanner)
        if (rule.sceneName == scene) {
            isBanner_Current = rule.isBanner;
            bannerPosition_Current = rule.bannerPosition;
        }
}

void LoadData_ATT::ShowBannerCurrent() {
    Advertisements::Instance().ShowBanner(bannerPosition_Current, bannerType);
}

Sequence LoadData_ATT::InitPelk_Start() {
    co_await Seconds(0.1f);
    Log::Info("InitPelk_Start() after Consent");
    // Polls by starting a fresh run of itself and ending this one, so the state is looked at about
    // every 0.1 seconds until boot has finished.
    if (myStatus != Status::done) {
        StartSequence(InitPelk_Start());
        co_return;
    }
    WorkOutBannerRule();
    // A scene with its own Init_Pelk is left to that component. The banner rule is worked out
    // first, so the _Current members describe this scene even then.
    if (Init_Pelk::instance()) co_return;
    Log::Info("init Ads");
    Advertisements::Instance().Initialize();
    std::string scene = SceneManager::GetActiveScene().name;
    if (isOrienChange) {
        ScreenOrientation orientation = screenOrientation;
        // The first matching rule wins here, unlike the banner rules; without a match the general
        // screenOrientation applies.
        for (const myScreenOrientation& rule : otherScreenOrientation)
            if (rule.sceneName == scene) {
                orientation = rule.screenOrientation;
                break;
            }
        Screen::SetOrientation(orientation);
    }
    if (isBanner_Current) {
        // A banner from the scene before may still be up at another position, so it is hidden
        // before the new one is requested.
        Advertisements::Instance().HideBanner();
        ShowBannerCurrent();
        StartSequence(BannerWatchdog());
    }
    // All three conditions must hold: the switch is on, the review flag is off and the scene is
    // listed. An empty list therefore shows no interstitial.
    if (isShowInter && !Constants::isReview &&
        std::find(inter_SceneName.begin(), inter_SceneName.end(), scene) != inter_SceneName.end())
        Advertisements::Instance().ShowInterstitial();
}

// Retries a banner that did not appear. If it is missing after 20 seconds it is requested again,
// and if it is there at 40 seconds the sequence ends. The rule is worked out anew each round, so a
// watchdog started in one scene follows the rule of the scene active now and stops if that one
// wants no banner.
Sequence LoadData_ATT::BannerWatchdog() {
    for (;;) {
        co_await Seconds(20.0f);
        WorkOutBannerRule();
        if (!isBanner_Current || Advertisements::Instance().IsBannerOnScreen()) co_return;
        ShowBannerCurrent();
    }
}

// ---- Remote data -----------------------------------------------------------------------------

Sequence LoadData_ATT::Get_Data() {
    fetchedOk = false;
    fetchedJson.clear();
    auto download = std::make_shared<HttpDownload>();
    // Leaves two seconds of the loading limit unused but gives the download at least three: a
    // limit of 10 gives 8, and a limit of 4 gives 3 instead of 2. Fractions are cut first, so 7.9
    // gives 5.
    int timeout = std::max(3, static_cast<int>(limit_loading) - 2);
    download->Start(RemoteDataUrl(url_Data), timeout);
    // A named predicate with a plain pointer: GCC 12 mishandles owning captures in a temporary
    // awaited directly (the capture is released twice). The frame keeps the download alive.
    HttpDownload* pending = download.get();
    std::function<bool()> finished = [pending] { return pending->IsDone(); };
    co_await Until(finished);
    const HttpResult& result = download->Result();
    Ix_DATA parsed;
    if (result.ok && TryParseData(result.body, parsed)) {
        data = parsed;
        fetchedOk = true;
        fetchedJson = result.body;
        // Saved after the text has parsed, so a broken file can't replace the last good one.
        Prefs::SetString(KeyLastJson, result.body);
        Prefs::Save();
    } else if (result.ok) {
        // The download worked and TryParseData has said what is wrong with the text; naming the
        // download's "Success" with no error here would read as a failure without a cause.
        Log::Warning(std::string("[Data] Không tải được data (") +
                     HttpOutcomeName(HttpOutcome::DataProcessingError) +
                     " the file does not parse as the data record) -> dùng data đã lưu");
    } else {
        Log::Warning(std::string("[Data] Không tải được data (") + HttpOutcomeName(result.outcome) + " " +
                     result.error + ") -> dùng data đã lưu");
    }
    // result may refer into the download, so the release comes after its last use.
    download.reset();
    // Hands over if the machine is still waiting for this download. Had the state moved on
    // meanwhile, it would not be pulled back to checkReview.
    if (myStatus == Status::loadData) {
        isWorking = false;
        myStatus = Status::checkReview;
        Advance();
    }
}

bool LoadData_ATT::TryParseData(const std::string& json, Ix_DATA& result) {
    // Cleared first, so a failure leaves default values and not those of an earlier file. Empty
    // text fails without a log line, as it is the normal case before anything has been stored.
    result = Ix_DATA{};
    if (Trim(json).empty()) return false;
    std::string error;
    std::vector<std::string> skipped;
    Ix_DATA parsed;
    if (!Ix_DATA::FromJson(json, parsed, &error, &skipped)) {
        Log::Warning("[Data] File data sai định dạng: " + error);
        return false;
    }
    for (const std::string& member : skipped)
        Log::Warning("[Data] A member of the wrong type keeps its value, the rest of the file applies: " +
                     member);
    result = std::move(parsed);
    return true;
}

// Unusable text counts as zero seconds. "2.5" gives 2.5 and "1e2" gives 100; "2,5" gives 0 because
// parsing stops at the comma, and "-3" is raised to 0 at the end.
float LoadData_ATT::ParseSeconds(const std::string& raw) {
    std::string text = Trim(raw);
    if (text.empty()) return 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    // Culture-independent: digits, one decimal point and an exponent; nothing else.
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.')) return 0;
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return 0;
    if (negative) value = -value;
    return static_cast<float>(std::max(value, 0.0));
}

// Empty text counts as absent, so a remote file can replace an identifier but can't blank one.
std::string LoadData_ATT::Or(const std::string& fromData, const std::string& current) {
    return fromData.empty() ? current : fromData;
}

// Callers must test for nullptr, which means the settings are missing or either list is too short.
// The pointer leads into the vectors and is good until they are resized.
PlatformSettings* LoadData_ATT::Entry(size_t advertiser, size_t platform) {
    if (!adSettings || adSettings->advertiserSettings.size() <= advertiser ||
        adSettings->advertiserSettings[advertiser].platformSettings.size() <= platform) {
        Log::Error("AdSettingsData: no platform entry " + std::to_string(platform) +
                   " in advertiserSettings[" + std::to_string(advertiser) + "]");
        return nullptr;
    }
    return &adSettings->advertiserSettings[advertiser].platformSettings[platform];
}

// Works on two levels. The review flag, banAds and the ad interval follow the newest readable file
// at each start. Account identifiers come from the file stored with the last higher Version. With
// version 3 stored, a changed banner identifier in another Version 3 file is ignored until the
// file says 4, while its review flag applies at once.
void LoadData_ATT::ApplyRemoteData() {
    bool withData = false;
    if (!url_Data.empty()) {
        if (fetchedOk)
            withData = true;
        else
            withData = TryParseData(Prefs::GetString(KeyLastJson, ""), data);
    }
    if (withData) {
        Constants::isReview = data.isReview_GG == 1;
        if (adSettings) {
            adSettings->banAds = data.banAds;
            adSettings->TimeShowAds_Change = ParseSeconds(data.TimeShowAds_Change);
        }
    } else {
        Constants::isReview = false;
    }

    int stored = Prefs::GetInt(KeyVersion, 0);
    // fetchedOk is required because fetchedJson, stored just below, holds text only after a good
    // download.
    if (fetchedOk && data.Version > stored) {
        Log::Info("[Data] Version " + std::to_string(stored) + " -> " + std::to_string(data.Version) +
                  ": cập nhật data cho người chơi");
        Prefs::SetInt(KeyVersion, data.Version);
        Prefs::SetString(KeyVersionJson, fetchedJson);
        // Forgets the remembered account choices, so Switch_Admob_1vs2 below draws again under the
        // new version's percentage.
        Prefs::DeleteKey(std::string(KeyPick) + "Android");
        Prefs::DeleteKey(std::string(KeyPick) + "iOS");
        Prefs::Save();
        stored = data.Version;
    }
    if (adSettings) adSettings->Version = stored;

    Ix_DATA versioned;
    std::string versionJson = Prefs::GetString(KeyVersionJson, "");
    // Applied again at each start, also without a connection. If no version was ever stored the
    // text is empty, and the identifiers from the settings stay.
    if (TryParseData(versionJson, versioned)) {
        Get_Admob_Data(versioned);
        Get_Orla_Data(versioned);
    }
    // Must follow Get_Admob_Data, which can change the accounts, the enable flags and percentCall
    // this relies on.
    Switch_Admob_1vs2();
    isDone = true;
}

void LoadData_ATT::Get_Admob_Data(const Ix_DATA& file) {
    if (!adSettings) return;
    AdSettings& s = *adSettings;
    // The first account takes the file's identifiers only when the file names its game, and the
    // primary entry shows it at once.
    for (bool ios : {false, true}) {
        if ((ios ? file.admob_ios_gameID : file.admob_Android_gameID).empty()) continue;
        Account a = FromSettings(s, ios, false);
        MergeAccount(a, FromFile(file, ios, false));
        if (PlatformSettings* e = Entry(kPrimaryEntry, ios ? 1 : 0)) CopyInto(*e, a);
    }
    // Zero or less leaves the configured percentage in place. In the same way the flags below can
    // switch a second account on but not off. The second account is merged into the settings here
    // and reaches the primary entry through Switch_Admob_1vs2.
    if (file.percentCall > 0) s.percentCall = file.percentCall;
    if (file.admod_android2_enable) {
        s.admod_android2_enable = true;
        MergeAccount(FromSettings(s, false, true), FromFile(file, false, true));
    }
    if (file.admod_ios2_enable) {
        s.admod_ios2_enable = true;
        MergeAccount(FromSettings(s, true, true), FromFile(file, true, true));
    }
}

void LoadData_ATT::Get_Orla_Data(const Ix_DATA& file) {
    auto apply = [this](size_t platform, const std::string& name, int id) {
        // An id of 0 means the file has nothing for this platform, and the fallback entry stays as
        // it is. Otherwise the name and application id are replaced and the ad unit identifiers
        // are left alone.
        if (id == 0) return;
        if (PlatformSettings* e = Entry(kFallbackEntry, platform)) {
            e->gameName = name;
            e->appId.id = std::to_string(id);
        }
    };
    apply(0, file.orla_android_Name, file.orla_android_ID);
    apply(1, file.orla_ios_Name, file.orla_ios_ID);
}

// True means the second account. With percentCall at 30, a draw of 12.5 picks the second and a
// draw of 30 the first. A sticky choice is stored as 1 or 2 and reused at later starts until a
// higher Version or ResetDataVersion deletes it; otherwise each call draws anew.
bool LoadData_ATT::PickAdmob2(const std::string& platform) {
    std::string key = std::string(KeyPick) + platform;
    if (stickyAdmobChoice && Prefs::HasKey(key)) return Prefs::GetInt(key, 1) == 2;
    float r = Random::Range(0.0f, 100.0f);
    bool second = adSettings && r < adSettings->percentCall;
    if (stickyAdmobChoice) {
        Prefs::SetInt(key, second ? 2 : 1);
        Prefs::Save();
    }
    Log::Info("[Data] " + platform + ": dùng Admob " + (second ? "2" : "1"));
    return second;
}

void LoadData_ATT::Switch_Admob_1vs2() {
    if (!adSettings) return;
    AdSettings& s = *adSettings;
    auto pick = [&](bool ios, const char* notice, const char* platform) {
        Log::Info(notice);
        bool second = PickAdmob2(platform);
        // Copies even when the first account wins, since Get_Admob_Data skips that copy if the
        // file names no game, and the entry would then keep its old identifiers.
        if (PlatformSettings* e = Entry(kPrimaryEntry, ios ? 1 : 0))
            CopyInto(*e, FromSettings(s, ios, second));
    };
    if (s.admod_android2_enable) pick(false, "Switch android Admob", "Android");
    if (s.admod_ios2_enable) pick(true, "Switch ios Admob", "iOS");
}

// Covers both platforms, whichever one is running. The accounts point at this component's own test
// fields, so the real identifiers in the settings stay intact and just the primary entry changes.
void LoadData_ATT::Apply_Admod_Test() {
    const Account android = KEZO_ACCOUNT(*this, admob_Android_, openAdID, _test);
    const Account ios = KEZO_ACCOUNT(*this, admob_ios_, openAdID, _test);
    if (PlatformSettings* e = Entry(kPrimaryEntry, 0)) CopyInto(*e, android);
    if (PlatformSettings* e = Entry(kPrimaryEntry, 1)) CopyInto(*e, ios);
}

// The next start then behaves like a first one: version 0, no saved file to fall back on and a new
// account draw. Values already applied in this run stay in effect.
void LoadData_ATT::ResetDataVersion() {
    Prefs::DeleteKey(KeyVersion);
    Prefs::DeleteKey(KeyVersionJson);
    Prefs::DeleteKey(KeyLastJson);
    Prefs::DeleteKey(std::string(KeyPick) + "Android");
    Prefs::DeleteKey(std::string(KeyPick) + "iOS");
    Prefs::Save();
    Log::Info("[Data] Đã xoá version data của người chơi");
}

#undef KEZO_ACCOUNT

}  // namespace PelkMobileAds
