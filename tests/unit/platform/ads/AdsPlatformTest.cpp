// The stand-ins' plumbing: profiles from files, the remote data address, callbacks on a worker
// thread or the main thread, and the consent service's stored answers.
#include <thread>

#include "platform/ads/ConsentSdk.h"
#include "platform/ads/FallbackAdNetwork.h"
#include "platform/ads/PrimaryAdNetwork.h"
#include "unit/ads/AdsFixture.h"

namespace kezo::testing {
namespace {

using namespace platform;

class AdsPlatformTest : public AdsTest {};

TEST_F(AdsPlatformTest, AdsProfilesLoadFromFilesAndNameTheirErrors) {
    assets.Write("ads/slow.json", R"({"primary": {"interstitial": {"latency": 7, "fill": 0.5}}})");
    assets.Write("ads/typo.json", R"({"primary": {"interstitial": {"latncy": 7}}})");
    assets.Write("ads/badform.json", R"({"consent": {"form": "maybe"}})");
    std::string path = assets.Write("elsewhere/mine.json", R"({"waitForClick": true})");
    struct Case {
        std::string name;
        bool ok;
        std::string errorPart;
    };
    // The error is matched by a fragment, because the full text may also carry the temporary
    // folder, which differs from run to run.
    const Case cases[] = {
        {"slow", true, ""},
        {path, true, ""},
        {"typo", false, "typo.json: primary.interstitial.latncy: unknown member"},
        {"badform", false, "consent.form: expected \"accept\", \"deny\" or \"wait\", found \"maybe\""},
        {"nowhere", false, "Ad profile 'nowhere' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdProfile profile;
        std::string error;
        EXPECT_EQ(LoadAdProfile(c.name, profile, &error), c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        }
    }
    // This load passes no error string, so the loader has to accept null there. The file sets two
    // members of one format, which lets the checks below tell values that were read from defaults
    // that were kept.
    AdProfile slow;
    ASSERT_TRUE(LoadAdProfile("slow", slow, nullptr));
    EXPECT_FLOAT_EQ(slow.primary.interstitial.latency, 7);
    EXPECT_FLOAT_EQ(slow.primary.interstitial.fill, 0.5f);
    EXPECT_FLOAT_EQ(slow.primary.rewarded.latency, 1) << "members left out keep the defaults";

    // The shipped profiles all read.
    for (const char* shipped : {"default", "no-fill", "fallback-only", "eea-form", "consent-denied",
                                "wait-for-click", "slow-consent"}) {
        // The shipped profiles are named by full path because the fixture's asset folder is a
        // temporary one that does not hold them.
        std::string error;
        AdProfile p;
        EXPECT_TRUE(
            LoadAdProfile(std::string(KEZO_SOURCE_DIR) + "/assets/ads/" + shipped + ".json", p, &error))
            << error;
    }
}

TEST_F(AdsPlatformTest, AdsBadProfileOptionFallsBackToTheHealthyDefaultWithAnError) {
    assets.Write("ads/typo.json", R"({"primary": {"latncy": 7}})");
    // The order matters: the option must be set and the log capture running before the engine is
    // built again, since the profile is read and its error logged during that start.
    SetAdsOptions({"typo", ""});
    LogCapture log;
    engine.reset();
    EngineConfig config;
    config.assetsDir = assets.str();
    config.dataDir = data.str();
    engine = std::make_unique<Engine>(config);
    const AdProfile& p = AdsSystem::Get()->profile();
    EXPECT_FLOAT_EQ(p.primary.interstitial.fill, 1);
    EXPECT_TRUE(log.Contains("typo.json: primary.latncy: unknown member"));
}

// The query is joined with "?" when the base address has none and with "&" when it already has
// one. The id is percent-encoded, so "a b&c" becomes a%20b%26c; a bare "&" would end the id and
// begin another parameter.
TEST_F(AdsPlatformTest, AdsRemoteDataUrlAppendsTheDownloadQuery) {
    SetAdsOptions({});
    EXPECT_EQ(RemoteDataUrl("1AbC-d_e"), "https://drive.google.com/uc?export=download&id=1AbC-d_e");
    SetAdsOptions({"", "http://127.0.0.1:8080/data"});
    EXPECT_EQ(RemoteDataUrl("a b&c"), "http://127.0.0.1:8080/data?export=download&id=a%20b%26c");
    SetAdsOptions({"", "http://127.0.0.1:8080/data?key=1"});
    EXPECT_EQ(RemoteDataUrl("x"), "http://127.0.0.1:8080/data?key=1&export=download&id=x");
}

TEST_F(AdsPlatformTest, AdsCallbacksArriveOnAWorkerUnlessAskedOnTheMainThread) {
    std::thread::id main = std::this_thread::get_id();
    bool initialized = false;
    PrimaryAdNetwork::Initialize([&](const InitializationStatus* s) { initialized = s != nullptr; });
    Run(1);
    ASSERT_TRUE(initialized);
    for (bool onMain : {false, true}) {
        SCOPED_TRACE(onMain ? "main thread" : "worker");
        PrimaryAdNetwork::SetAdEventsOnMainThread(onMain);
        // The callback writes both locals by reference, so the runs below must carry the load past
        // its latency before they go out of scope. A default thread id equals no running thread,
        // which is why loaded is checked too: without it the worker case would pass with no
        // callback at all.
        std::thread::id seen;
        bool loaded = false;
        FullScreenAd::Load(FullScreenFormat::Interstitial, "unit", AdRequest{},
                           [&](std::shared_ptr<FullScreenAd> ad, std::optional<AdError>) {
                               seen = std::this_thread::get_id();
                               loaded = ad != nullptr;
                           });
        // The default latency is 1 second: after 0.9 the load is still pending, and the further
        // 0.3 brings the total to 1.2, past the end.
        Run(0.9f);
        EXPECT_FALSE(loaded) << "a load takes the profile's latency";
        Run(0.3f);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(seen == main, onMain);
    }
    // Without a unit id, a load fails with an error text.
    std::optional<AdError> error;
    FullScreenAd::Load(FullScreenFormat::Rewarded, "", AdRequest{},
                       [&](std::shared_ptr<FullScreenAd>, std::optional<AdError> e) { error = e; });
    Run(1.2f);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->text(), "Invalid ad unit id.");
}

TEST_F(AdsPlatformTest, AdsConsentServiceKeepsItsStatusAcrossRuns) {
    bool done = false;
    ConsentSdk::Update({}, [&](std::optional<ConsentError>) { done = true; });
    Run(0.5f);
    ASSERT_TRUE(done);
    EXPECT_EQ(ConsentSdk::status(), ConsentStatus::NotRequired);
    EXPECT_TRUE(ConsentSdk::CanRequestAds());
    // No Update follows this launch, so the permission can only come from the answer stored by the
    // run before. Reset then drops that answer and the status returns to Unknown, which does not
    // permit ad requests.
    Launch();
    EXPECT_TRUE(ConsentSdk::CanRequestAds()) << "before this run's refresh";
    ConsentSdk::Reset();
    EXPECT_EQ(ConsentSdk::status(), ConsentStatus::Unknown);
    EXPECT_FALSE(ConsentSdk::CanRequestAds());
}

}  // namespace
}  // namespace kezo::testing
