// The remote data file: download, cache, versioning, the two-account split, review mode and the
// fall-back to the cached copy, driven by the boot driver against a loopback server.
#include <chrono>
#include <string>

#include "LoopbackServer.h"
#include "boot/LoadData_ATT.h"
#include "platform/store/PersistentStore.h"
#include "unit/ads/AdsFixture.h"

namespace kezo::testing {
namespace {

using namespace platform;
using PelkMobileAds::Constants;
using PelkMobileAds::LoadData_ATT;

// Builds a remote file whose identifiers end in the tag, so File(3, "A") offers "app-A" for the
// first account and "app2-A" for the second. The text is the same for the same arguments, which
// lets the tests compare stored copies with a fresh call. With percentCall at 50 either account
// may be drawn, so a caller has to read the stored pick before it expects an identifier. No
// interstitial identifier is written.
std::string File(int version, const std::string& tag, int review = 0, const std::string& cooldown = "") {
    return R"({"Version": )" + std::to_string(version) + R"(, "isReview_GG": )" + std::to_string(review) +
           R"(, "banAds": 0, "TimeShowAds_Change": ")" + cooldown + R"(", "admob_Android_gameID": "app-)" +
           tag + R"(", "admob_Android_bannerID": "banner-)" + tag +
           R"(", "admod_android2_enable": true, "percentCall": 50, "admob_Android_gameID2": "app2-)" + tag +
           R"(", "admob_Android_bannerID2": "banner2-)" + tag +
           R"(", "orla_android_ID": 0, "unknownMember": [1, 2]})";
}

// Each test has its own loopback server. Stored preferences survive from one Boot() to the next
// within a test, which is what lets a second boot see the version, account and cached file of the
// first.
class RemoteDataTest : public AdsTest {
  protected:
    LoopbackServer server;

    void SetUp() override {
        AdsTest::SetUp();
        assets.Write("scenes/Menu.json", R"({"objects": []})");
    }

    // One launch of the game whose remote file is served at `path`.
    LoadData_ATT* Boot(const std::string& path, float limit = 10) {
        SetAdsOptions({"", server.Url(path)});
        Launch();
        LoadData_ATT* boot = GameObject::Create("Boot")->AddComponent<LoadData_ATT>();
        // Set after the component is added but before the first frame runs. The time-out test
        // depends on the boot still taking the limit at this point.
        boot->limit_loading = limit;
        // EXPECT and not ASSERT, because an ASSERT macro returns without a value and this method
        // returns the boot.
        EXPECT_TRUE(RunUntil([boot] { return boot->isDone; }, 20));
        return boot;
    }
    // Entry 1 of the advertisers is the Admob one, with platform 0 for Android and 1 for iOS. The
    // reference points into the settings of the boot passed in, so ask again with the new pointer
    // after another Boot().
    static PelkMobileAds::PlatformSettings& Android(LoadData_ATT* boot) {
        return boot->adSettings->advertiserSettings[1].platformSettings[0];
    }
};

// Three boots in a row serve versions 3, 3 and 4. Only the first and last raise the stored
// version, so only they may change identifiers and draw an account.
TEST_F(RemoteDataTest, RemoteDataVersionsApplyIdentifiersOnlyWhenTheVersionRises) {
    server.Route("/uc", {200, File(3, "A")});
    // Created before Boot() so that it catches the lines of the whole launch. Each boot gets its
    // own capture, which keeps the lines of earlier boots out of its counts.
    LogCapture first;
    LoadData_ATT* boot = Boot("/uc");
    EXPECT_EQ(first.Count("[Data] Version 0 -> 3: cập nhật data cho người chơi"), 1);
    EXPECT_EQ(Prefs::GetInt("Ix_DataVersion"), 3);
    // Two copies are stored: the file whose version was last applied, and the file last
    // downloaded. They are equal here and part ways at the second boot.
    EXPECT_EQ(Prefs::GetString("Ix_DataVersionJson"), File(3, "A"));
    EXPECT_EQ(Prefs::GetString("Ix_DataLastJson"), File(3, "A"));
    ASSERT_TRUE(Prefs::HasKey("Ix_AdmobPick_Android"));
    // The draw is random at 50 percent, so the test reads which account was kept and derives the
    // expected identifiers from it: a pick of 2 means "app2-A" and "banner2-A", otherwise "app-A"
    // and "banner-A".
    int pick = Prefs::GetInt("Ix_AdmobPick_Android");
    EXPECT_EQ(first.Count("[Data] Android: dùng Admob " + std::to_string(pick)), 1);
    EXPECT_EQ(first.Count("Switch android Admob"), 1);
    std::string appA = pick == 2 ? "app2-A" : "app-A";
    EXPECT_EQ(Android(boot).appId.id, appA);
    EXPECT_EQ(Android(boot).idBanner.id, pick == 2 ? "banner2-A" : "banner-A");
    EXPECT_EQ(Android(boot).idInterstitial.id, "ca-app-pub-3940256099942544/1033173712") << "kept (Or)";
    EXPECT_EQ(boot->adSettings->Version, 3);
    EXPECT_EQ(LoadData_ATT::PlayerDataVersion(), 3);
    // The boot adds its own query to the configured address, and the route registered under the
    // bare path still answers. at() throws if no request arrived.
    std::string requested = server.Requests().at(0);
    EXPECT_EQ(requested, "/uc?export=download&id=1KezoRemoteData-v1_Q8zP2");

    // The same version with other identifiers changes nothing, and the account stays.
    server.Route("/uc", {200, File(3, "B")});
    LogCapture second;
    boot = Boot("/uc");
    EXPECT_FALSE(second.Contains("[Data] Version"));
    EXPECT_FALSE(second.Contains("dùng Admob"));
    EXPECT_EQ(Android(boot).appId.id, appA);
    // The newest download is cached even though its version did not rise, while the applied copy
    // stays on file A.
    EXPECT_EQ(Prefs::GetString("Ix_DataLastJson"), File(3, "B"));
    EXPECT_EQ(Prefs::GetString("Ix_DataVersionJson"), File(3, "A"));

    // A higher version applies its identifiers and draws the account again.
    server.Route("/uc", {200, File(4, "C")});
    LogCapture third;
    boot = Boot("/uc");
    EXPECT_EQ(third.Count("[Data] Version 3 -> 4: cập nhật data cho người chơi"), 1);
    // A rising version draws again even though a pick is stored. The new pick is not compared with
    // the old one, since an even draw may land on the same account.
    EXPECT_EQ(third.CountContaining("[Data] Android: dùng Admob "), 1);
    int pickC = Prefs::GetInt("Ix_AdmobPick_Android");
    EXPECT_EQ(Android(boot).appId.id, pickC == 2 ? "app2-C" : "app-C");
    EXPECT_EQ(boot->adSettings->Version, 4);

    boot->ResetDataVersion();
    for (const char* key :
         {"Ix_DataVersion", "Ix_DataVersionJson", "Ix_DataLastJson", "Ix_AdmobPick_Android"})
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
}

// Both files carry version 3, so the identifiers stay put, yet the review switch and the cooldown
// must still come from the second file.
TEST_F(RemoteDataTest, RemoteDataReviewAndCooldownFollowTheNewestFileEvenAtAnEqualVersion) {
    server.Route("/uc", {200, File(3, "A", 0, "")});
    Boot("/uc");
    EXPECT_FALSE(Constants::isReview);
    server.Route("/uc", {200, File(3, "A", 1, "30")});
    LoadData_ATT* boot = Boot("/uc");
    EXPECT_TRUE(Constants::isReview);
    EXPECT_TRUE(boot->isReview);
    EXPECT_FLOAT_EQ(boot->adSettings->TimeShowAds_Change, 30);
    // The file's 30 reaches the settings, but the cooldown in force is 50 while review mode is on.
    EXPECT_FLOAT_EQ(Constants::Time2ShowAds, 50) << "the review cooldown";
}

// The first boot caches a file with review on and a cooldown of 30. Both differ from what applies
// without a cache (off and 0), so each failing download shows whether the cached copy was really
// used.
TEST_F(RemoteDataTest, RemoteDataFailuresFallBackToTheCachedFile) {
    server.Route("/uc", {200, File(3, "A", 1, "30")});
    Boot("/uc");
    server.Route("/missing", {404, "not here"});
    server.Route("/garbage", {200, "<html>quota exceeded</html>"});
    // Leading blanks before an empty object are valid JSON, so only the size cap can refuse this
    // body. That is why its case expects a processing error without a format warning.
    server.Route("/huge", {200, std::string(70 * 1024, ' ') + "{}"});
    // Fits the cap, and was nested deep enough to overflow a phone's stack at every launch.
    server.Route("/deep", {200, std::string(32000, '[') + std::string(32000, ']')});
    struct Case {
        std::string url;
        std::string outcome;
        // True when the body got as far as the parser and was refused there; the outcome name
        // alone does not tell this from a body over the size cap.
        bool parseWarning;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9/uc", "ConnectionError", false},
        {server.Url("/missing"), "ProtocolError", false},
        {server.Url("/garbage"), "DataProcessingError", true},
        {server.Url("/deep"), "DataProcessingError", true},
        {server.Url("/huge"), "DataProcessingError", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        // Boot() turns a path into an address of the loopback server, and the first case needs one
        // where no server is expected to listen, so the launch is spelled out here.
        SetAdsOptions({"", c.url});
        Launch();
        LogCapture log;
        LoadData_ATT* boot = GameObject::Create("Boot")->AddComponent<LoadData_ATT>();
        ASSERT_TRUE(RunUntil([boot] { return boot->isDone; }, 20));
        EXPECT_EQ(log.CountContaining("[Data] Không tải được data (" + c.outcome + " "), 1);
        EXPECT_EQ(log.CountContaining(") -> dùng data đã lưu"), 1);
        EXPECT_EQ(log.CountContaining("(Success"), 0) << "a download that worked is no download failure";
        EXPECT_EQ(log.CountContaining("[Data] File data sai định dạng: "), c.parseWarning ? 1 : 0);
        EXPECT_TRUE(Constants::isReview) << "review mode of the cached file";
        EXPECT_FLOAT_EQ(boot->adSettings->TimeShowAds_Change, 30);
        // A failed download must leave the cached file as it was; the next case falls back to the
        // same copy.
        EXPECT_EQ(Prefs::GetString("Ix_DataLastJson"), File(3, "A", 1, "30"));
    }
    // With nothing cached, review mode is off and the asset's values apply.
    Prefs::DeleteKey("Ix_DataLastJson");
    SetAdsOptions({"", server.Url("/missing")});
    Launch();
    LoadData_ATT* boot = GameObject::Create("Boot")->AddComponent<LoadData_ATT>();
    ASSERT_TRUE(RunUntil([boot] { return boot->isDone; }, 20));
    EXPECT_FALSE(Constants::isReview);
    EXPECT_FLOAT_EQ(boot->adSettings->TimeShowAds_Change, 0);
}

TEST_F(RemoteDataTest, RemoteDataDownloadGivesUpAfterTheLoadingBudgetLessTwo) {
    // The answer comes after 6 s, well past the time-out, so a boot that waited for it would break
    // the upper bound below.
    server.Route("/slow", {.status = 200, .body = File(3, "A"), .delay = std::chrono::milliseconds(6000)});
    auto start = std::chrono::steady_clock::now();
    LogCapture log;
    Boot("/slow", 4);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The bounds leave room around 3 s: less than 2.5 s means the boot gave up early, more than 5
    // s that it ignored its limit.
    EXPECT_GT(waited, 2.5);
    EXPECT_LT(waited, 5.0) << "limit_loading 4 gives a 3 s time-out";
    // A time-out is reported under the same name as a refused connection.
    EXPECT_EQ(log.CountContaining("[Data] Không tải được data (ConnectionError "), 1);
}

// A percentCall of 150 makes the draw certain, so the second iOS account can be expected by name
// instead of being read from the preferences.
TEST_F(RemoteDataTest, RemoteDataFillsTheIosAndFallbackEntriesAndTheTestAccountOverridesAll) {
    server.Route("/uc",
                 {200, R"({"Version": 5, "admob_ios_gameID": "ios-app", "admob_ios_bannerID": "ios-banner",
        "admod_ios2_enable": true, "percentCall": 150, "admob_ios_gameID2": "ios2-app",
        "admob_ios_interID2": "ios2-inter", "orla_android_Name": "orla-a", "orla_android_ID": 77,
        "orla_ios_Name": "orla-i", "orla_ios_ID": 88})"});
    LogCapture log;
    LoadData_ATT* boot = Boot("/uc");
    PelkMobileAds::AdSettings& s = *boot->adSettings;
    // The first account's fields are filled from the file even though the second account is the
    // one in use.
    EXPECT_EQ(s.admob_ios_gameID, "ios-app");
    EXPECT_EQ(s.admob_ios_bannerID, "ios-banner");
    EXPECT_EQ(log.Count("Switch ios Admob"), 1);
    EXPECT_EQ(log.Count("[Data] iOS: dùng Admob 2"), 1);
    const PelkMobileAds::PlatformSettings& ios = s.advertiserSettings[1].platformSettings[1];
    EXPECT_EQ(ios.appId.id, "ios2-app");
    EXPECT_EQ(ios.idInterstitial.id, "ios2-inter");
    // The file names no banner for the second account, so the value the settings already held is
    // the one that reaches the entry.
    EXPECT_EQ(ios.idBanner.id, s.admob_ios_bannerID2) << "kept (Or)";
    // Entry 4 takes its identifier from a JSON number, kept as text: 77 becomes "77".
    for (size_t platform : {0u, 1u}) {
        const PelkMobileAds::PlatformSettings& orla = s.advertiserSettings[4].platformSettings[platform];
        EXPECT_EQ(orla.gameName, platform == 0 ? "orla-a" : "orla-i");
        EXPECT_EQ(orla.appId.id, platform == 0 ? "77" : "88");
    }

    // The test account replaces every identifier of both primary entries.
    SetAdsOptions({"", server.Url("/uc")});
    Launch();
    boot = GameObject::Create("Boot")->AddComponent<LoadData_ATT>();
    // Boot() would finish before the test type could be set. Here no frame runs until RunUntil
    // below, so the type and the test identifiers are in place before the boot reads them.
    boot->adSettings->testType = PelkMobileAds::TestType::TestAds;
    // The columns must keep the order of the shown array below, since the two are compared index
    // by index.
    std::string* test[2][8] = {
        {&boot->admob_Android_gameName_test, &boot->admob_Android_gameID_test,
         &boot->admob_Android_bannerID_test, &boot->admob_Android_interID_test,
         &boot->admob_Android_rewardID_test, &boot->admob_Android_openAdID_test,
         &boot->admob_Android_nativeID_test, &boot->admob_Android_interRewardID_test},
        {&boot->admob_ios_gameName_test, &boot->admob_ios_gameID_test, &boot->admob_ios_bannerID_test,
         &boot->admob_ios_interID_test, &boot->admob_ios_rewardID_test, &boot->admob_ios_openAdID_test,
         &boot->admob_ios_nativeID_test, &boot->admob_ios_interRewardID_test}};
    // Each field gets its own value, such as "test-0-3" for the Android interstitial, so two
    // swapped fields cannot pass.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 8; ++i)
            *test[p][i] = "test-" + std::to_string(p) + "-" + std::to_string(i);
    ASSERT_TRUE(RunUntil([boot] { return boot->isDone; }, 20));
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const PelkMobileAds::PlatformSettings& e =
            boot->adSettings->advertiserSettings[1].platformSettings[p];
        const std::string shown[8] = {e.gameName,      e.appId.id,    e.idBanner.id,   e.idInterstitial.id,
                                      e.idRewarded.id, e.idOpenAd.id, e.idNativeAd.id, e.idIntReward.id};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(shown[i], *test[p][i]) << i;
    }
}

// Tests only percentages with a certain result: 0 never picks the second account, while 100.5 and
// 150 always do. Fifty draws would expose a stray one.
TEST_F(RemoteDataTest, RemoteDataAccountSplitByPercent) {
    struct Case {
        float percent;
        bool second;
    };
    for (Case c : {Case{0, false}, Case{100.5f, true}, Case{150, true}}) {
        SCOPED_TRACE(c.percent);
        Launch();
        GameObject* g = GameObject::Create("Boot");
        // The object is inactive while the component is added, and the component is disabled
        // before the object becomes active again. The boot is thus never enabled on an active
        // object, and PickAdmob2 is called directly.
        g->SetActive(false);
        auto* boot = g->AddComponent<LoadData_ATT>();
        boot->SetEnabled(false);
        g->SetActive(true);
        // A kept pick would answer the later calls, so the sticky choice is off and each call has
        // to draw.
        boot->stickyAdmobChoice = false;
        boot->adSettings->percentCall = c.percent;
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(boot->PickAdmob2("Android"), c.second);
        EXPECT_FALSE(Prefs::HasKey("Ix_AdmobPick_Android")) << "nothing kept without the sticky choice";
    }
}

TEST_F(RemoteDataTest, RemoteDataParseSeconds) {
    struct Case {
        const char* raw;
        float seconds;
    };
    // The text counts as a whole or not at all: blanks around a number, a plus sign, an exponent
    // and a missing leading zero are fine, while "12s", "3,5" and "0x10" give 0 and not the digits
    // they begin with. Negative values also become 0.
    const Case cases[] = {{"30", 30},  {" 12.5 ", 12.5f}, {"+4", 4},        {"1e1", 10}, {".5", 0.5f},
                          {"-3", 0},   {"abc", 0},        {"", 0},          {"   ", 0},  {"3,5", 0},
                          {"0x10", 0}, {"12s", 0},        {"1.5e-1", 0.15f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LoadData_ATT::ParseSeconds(c.raw), c.seconds) << "'" << c.raw << "'";
}

// Separates two kinds of bad input. Text that is not a JSON object refuses the whole file, while a
// member of the wrong type is skipped with a warning and the others are still read.
TEST_F(RemoteDataTest, RemoteDataReaderKeepsDefaultsIgnoresExtrasAndSkipsOnlyAMistypedMember) {
    struct Case {
        const char* json;
        bool ok;
        int rejected;  // "file data sai định dạng" warnings: the whole file is refused
        int skipped;   // members of the wrong type read as missing, each named in a warning
        int version;
    };
    // Three results are easy to miss. A null counts as a wrong type, so the row with it skips two
    // members. A cut-off object gives version 0, although 2 could be read before the end. Empty or
    // blank text fails without a warning.
    const Case cases[] = {
        {R"({"Version": 2, "extra": {"deep": true}})", true, 0, 0, 2},
        {R"({})", true, 0, 0, 0},
        {R"({"Version": "2"})", true, 0, 1, 0},
        {R"({"Version": 2, "percentCall": "fifty"})", true, 0, 1, 2},
        // Numbers the record cannot hold read as missing members, never as -1 or infinity.
        {R"({"Version": 18446744073709551615})", true, 0, 1, 0},
        {R"({"Version": 1e300, "banAds": 3000000000})", true, 0, 2, 0},
        {R"({"Version": 2, "percentCall": 1e39})", true, 0, 1, 2},
        // No double holds 1e400: the text is no JSON the reader can take, and the stored data stays.
        {R"({"Version": 1e400, "banAds": 1})", false, 1, 0, 0},
        {R"({"admod_android2_enable": 1, "Version": 2, "banAds": null})", true, 0, 2, 2},
        {R"([1, 2])", false, 1, 0, 0},
        {R"({"Version": 2)", false, 1, 0, 0},
        {"", false, 0, 0, 0},
        {"  \n ", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        LogCapture log;
        PelkMobileAds::Ix_DATA data;
        // A value set beforehand shows whether the parse clears the record: 7 must be gone in each
        // case, even when the text is refused.
        data.banAds = 7;
        EXPECT_EQ(LoadData_ATT::TryParseData(c.json, data), c.ok);
        EXPECT_EQ(log.CountContaining("[Data] File data sai định dạng: "), c.rejected);
        EXPECT_EQ(log.CountContaining("[Data] A member of the wrong type keeps its value"), c.skipped);
        EXPECT_EQ(data.banAds, 0) << "a failed parse leaves an empty record; missing members read as 0";
        EXPECT_EQ(data.Version, c.version);
    }
    LogCapture log;
    PelkMobileAds::Ix_DATA data;
    EXPECT_TRUE(LoadData_ATT::TryParseData(R"({"Version": "2", "isReview_GG": 1})", data));
    EXPECT_EQ(log.CountContaining("Version"), 1) << "the warning names the member";
}

TEST_F(RemoteDataTest, RemoteDataFileWithOneMistypedMemberAppliesTheRest) {
    // The file's version is text, not a number: it keeps the stored version, while the review
    // switch and the ad ban of the same file take effect.
    server.Route("/uc",
                 {200, R"({"Version": "9", "isReview_GG": 1, "banAds": 3, "TimeShowAds_Change": "30"})"});
    LogCapture log;
    LoadData_ATT* boot = Boot("/uc");
    // A skipped member does not make the download a failure, so the fall-back line must not appear
    // either.
    EXPECT_TRUE(boot->fetchedOk);
    EXPECT_TRUE(Constants::isReview);
    EXPECT_EQ(boot->adSettings->banAds, 3);
    EXPECT_FLOAT_EQ(boot->adSettings->TimeShowAds_Change, 30.0f);
    // Nothing was stored before this boot, so the version that is kept is 0 and not 9.
    EXPECT_EQ(boot->adSettings->Version, 0);
    EXPECT_EQ(log.CountContaining("[Data] A member of the wrong type keeps its value"), 1);
    EXPECT_EQ(log.CountContaining("[Data] Không tải được data"), 0);
}

}  // namespace
}  // namespace kezo::testing
