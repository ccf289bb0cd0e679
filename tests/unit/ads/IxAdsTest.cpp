// The ad service: retries with back-off, rewarded outcomes on both networks, app-open expiry and
// guard, the ban and review rules, and the app pause a full-screen ad causes.
#include <cmath>
#include <vector>

#include "boot/LoadData_ATT.h"
#include "platform/input/Input.h"
#include "unit/ads/AdsFixture.h"

namespace kezo::testing {
namespace {

using namespace platform;
using PelkMobileAds::Constants;

// The tests play the ad service against two simulated networks whose fill, failures and latency
// come from an AdProfile. Launch applies the profile first, StartService then creates the service,
// and frames are stepped until an ad is ready or a callback has run. Results are read from the
// service, the host's full-screen state, the load counts and the log. Tests about the app pause
// step with AdsSystem::RunFrame, which holds the game back while an ad covers it.
class AdsServiceTest : public AdsTest {};

}  // namespace

// Counts its own updates, so a number that stands still shows that no game frame ran.
class AdsFrameCounter : public platform::Component {
    KEZO_COMPONENT(AdsFrameCounter)
  public:
    int updates = 0;
    void Update() override { ++updates; }
};
KEZO_REGISTER(AdsFrameCounter) {}

namespace {

TEST_F(AdsServiceTest, AdsRetriesBackOffInRealTimeAndResetOnSuccess) {
    AdProfile profile;
    // Seven failures make the eighth request the first to succeed, which gives seven waits to
    // measure.
    profile.primary.interstitial.failFirst = 7;
    profile.primary.interstitial.latency = 0.25f;
    Launch(profile);
    LogCapture log;
    IxAds* ads = StartService(false);
    ASSERT_TRUE(RunUntil([&] { return ads->adMobReady(); }, 5));
    // The game's pause must not hold the retries back.
    Time::SetTimeScale(0);

    std::vector<double> starts;  // real time of each interstitial load request
    std::vector<int> counts;     // retry count after each failure
    int seen = PrimaryAdNetwork::LoadCount("interstitial");
    starts.push_back(Time::realtimeSinceStartup());
    // The waits add up to 2 + 4 + 8 + 16 + 32 + 64 + 64 = 190 s, plus 7 x 0.25 s of latency, so
    // 400 s is ample and only stops a run whose retries have dried up.
    while (starts.size() < 8 && Time::realtimeSinceStartup() < 400) {
        int before = ads->RetryCount("inter");
        engine->Step();
        // Only a change is recorded. The seventh failure leaves the count at 6, so seven failures
        // give six entries.
        if (ads->RetryCount("inter") != before) counts.push_back(ads->RetryCount("inter"));
        if (PrimaryAdNetwork::LoadCount("interstitial") > seen) {
            seen = PrimaryAdNetwork::LoadCount("interstitial");
            starts.push_back(Time::realtimeSinceStartup());
        }
    }
    ASSERT_EQ(starts.size(), 8u);
    // The wait is 2 to the power of the retry count, which is capped at 6. It runs from the
    // failure, not from the request, so the latency is added to each gap: the first is 2 + 0.25 =
    // 2.25 s.
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(starts[i + 1] - starts[i], expected[i] + 0.25, 0.1) << "retry " << i + 1;
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 6})) << "the count stops at 6 (64 s)";
    EXPECT_TRUE(RunUntil([&] { return ads->RetryCount("inter") == 0; }, 5))
        << "a success resets the back-off";
    EXPECT_TRUE(ads->IsInterstitialReady());
    EXPECT_EQ(log.Count("[Ads] Interstitial load failed: No fill."), 7);
}

TEST_F(AdsServiceTest, AdsRewardedClosedEarlyEarnsNothingOnBothNetworks) {
    struct Case {
        const char* name;
        bool fallbackOnly;
        float closeAfter;  // < 0: let it play to its end
        bool rewarded;
    };
    const Case cases[] = {
        {"primary, watched", false, -1, true},
        {"primary, closed early", false, 1.0f, false},
        {"fallback, watched", true, -1, true},
        {"fallback, closed early", true, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdProfile profile;
        // With the primary network failing to start, a rewarded ad can only come from the
        // fallback, which the orlaRewardedReady check below confirms.
        profile.primary.initFails = c.fallbackOnly;
        Launch(profile);
        IxAds* ads = StartService(false);
        ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedReady(); }, 10));
        EXPECT_EQ(ads->orlaRewardedReady(), c.fallbackOnly);
        int earned = 0, failed = 0;
        ads->ShowRewarded([&] { ++earned; }, [&] { ++failed; });
        Frames(2);
        EXPECT_TRUE(host->fullScreenShowing());
        if (c.closeAfter >= 0) {
            Run(c.closeAfter);
            EXPECT_TRUE(host->ClickClose());
        }
        // Waits for either outcome, so a wrong one fails the counts below instead of running into
        // the time limit.
        ASSERT_TRUE(RunUntil([&] { return earned + failed > 0; }, 10));
        // Extra frames give a second or late callback the chance to show up in the counts.
        Frames(5);
        EXPECT_EQ(earned, c.rewarded ? 1 : 0);
        EXPECT_EQ(failed, c.rewarded ? 0 : 1);
        EXPECT_FALSE(ads->isShowingFullScreen());
    }
}

TEST_F(AdsServiceTest, AdsShowWithNothingReadyAnswersAtOnceAndStartsALoad) {
    AdProfile profile;
    // Both networks are left without fill, or the fallback could supply an ad to show.
    profile.primary.interstitial.fill = 0;
    profile.fallback.interstitial.fill = 0;
    Launch(profile);
    LogCapture log;
    IxAds* ads = StartService(false);
    // The first failure has been counted, so the service is now waiting out its back-off and any
    // new load comes from the show call.
    ASSERT_TRUE(RunUntil([&] { return ads->RetryCount("inter") == 1; }, 5));
    int loads = PrimaryAdNetwork::LoadCount("interstitial");
    int closed = 0;
    ads->ShowInterstitial([&] { ++closed; });
    // No frame is stepped after the show, so the callback must have run inside the call itself.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(log.Count("[Ads] Interstitial chưa sẵn sàng."), 1);
    EXPECT_EQ(PrimaryAdNetwork::LoadCount("interstitial"), loads + 1);
    EXPECT_FALSE(host->fullScreenShowing());
}

TEST_F(AdsServiceTest, AdsAppOpenExpiresAfterFourHoursAndWaitsTwoSecondsAfterAFullScreenAd) {
    IxAds* ads = StartService();
    ASSERT_TRUE(RunUntil([&] { return ads->IsAppOpenReady(); }, 5));

    // Returning from an interstitial brings the app to the foreground: no app-open ad then.
    ads->ShowInterstitial({});
    ASSERT_TRUE(RunUntil([&] { return !ads->isShowingFullScreen(); }, 10));
    // One second after the close is inside the guard; the 1.5 s further down brings it to 2.5 s,
    // past it.
    Run(1.0f);
    EXPECT_FALSE(host->fullScreenShowing()) << "the 2 s guard after a full-screen ad";
    ads->ShowAppOpen();
    EXPECT_FALSE(host->fullScreenShowing());
    Run(1.5f);
    ads->ShowAppOpen();
    Frames(1);
    EXPECT_EQ(host->fullScreenLabel(), "appOpen");
    // Waits for the next app-open ad as well, since the expiry check below needs one that is held.
    ASSERT_TRUE(RunUntil([&] { return !ads->isShowingFullScreen() && ads->IsAppOpenReady(); }, 15));

    // A phone left alone for four hours: the held ad is stale and a fresh one is loaded instead.
    Run(2.5f);
    DeviceClock::Advance(4 * 3600.0);
    EXPECT_FALSE(ads->IsAppOpenReady());
    int loads = PrimaryAdNetwork::LoadCount("appOpen");
    ads->ShowAppOpen();
    Frames(2);
    EXPECT_FALSE(host->fullScreenShowing());
    EXPECT_EQ(PrimaryAdNetwork::LoadCount("appOpen"), loads + 1);
    EXPECT_TRUE(RunUntil([&] { return ads->IsAppOpenReady(); }, 5));
}

TEST_F(AdsServiceTest, AdsBanAdsBlocksExactlyItsKind) {
    IxAds* ads = StartService(false);
    const AdKind kinds[] = {AdKind::Banner,  AdKind::Interstitial, AdKind::Rewarded,
                            AdKind::AppOpen, AdKind::Native,       AdKind::RewardedInterstitial};
    for (int ban = 0; ban <= 6; ++ban) {
        ads->adSettings->banAds = ban;
        for (AdKind kind : kinds) {
            // A ban is matched against the kind's numeric value, so renumbering AdKind would
            // change which kind a given banAds blocks.
            bool banned = static_cast<int>(kind) == ban;
            EXPECT_EQ(ads->IsBlocked(kind), banned) << "banAds " << ban << " kind " << static_cast<int>(kind);
            EXPECT_EQ(ads->ShouldLoad(kind), !banned)
                << "banAds " << ban << " kind " << static_cast<int>(kind);
        }
    }
    ads->adSettings->banAds = 0;
    ads->adSettings->testType = PelkMobileAds::TestType::NoAds;
    EXPECT_TRUE(ads->IsBlocked(AdKind::Interstitial));
    EXPECT_TRUE(ads->IsBlocked(AdKind::Banner));
    EXPECT_FALSE(ads->IsBlocked(AdKind::Rewarded));
    // Blocking and loading are separate questions: with NoAds a rewarded ad is not blocked, yet
    // none is loaded.
    EXPECT_FALSE(ads->ShouldLoad(AdKind::Rewarded));
}

TEST_F(AdsServiceTest, AdsReviewModeBlocksInterstitialAndAppOpenButStillLoadsThem) {
    // A boot driver that stays idle: only its switches matter here.
    GameObject* bootObject = GameObject::Create("Boot");
    // The component is added to an inactive object and disabled before activation, so it is never
    // both active and enabled. It still becomes the instance, which is what the service's checks
    // need.
    bootObject->SetActive(false);
    auto* boot = bootObject->AddComponent<PelkMobileAds::LoadData_ATT>();
    boot->SetEnabled(false);
    bootObject->SetActive(true);
    ASSERT_EQ(PelkMobileAds::LoadData_ATT::instance(), boot);
    Constants::isReview = true;
    bool consented = false;
    ConsentManager::Instance()->RequestConsentInfoUpdate([&](bool can) { consented = can; });
    // The flag takes the answer's value, so a refusal would fail here and not later as ads that
    // never load.
    ASSERT_TRUE(RunUntil([&] { return consented; }, 5));
    IxAds* ads = StartService(false);
    ads->StartAds(true);
    ASSERT_TRUE(RunUntil([&] { return ads->IsInterstitialReady() && ads->IsAppOpenReady(); }, 10));
    EXPECT_TRUE(ads->IsBlocked(AdKind::Interstitial));
    EXPECT_TRUE(ads->IsBlocked(AdKind::AppOpen));
    EXPECT_FALSE(ads->IsBlocked(AdKind::Rewarded));
    EXPECT_FALSE(ads->IsBlocked(AdKind::Banner));
    // The switches are read at each call: changing one takes effect without restarting the
    // service.
    boot->isNoAd_InReview = false;
    EXPECT_FALSE(ads->IsBlocked(AdKind::Interstitial));
    boot->useAds.isReward = false;
    EXPECT_TRUE(ads->IsBlocked(AdKind::Rewarded)) << "a kind the game does not use";
}

TEST_F(AdsServiceTest, AdsFullScreenAdPausesTheGameLoopUntilItCloses) {
    IxAds* ads = StartService();
    auto* counter = GameObject::Create("Counter")->AddComponent<AdsFrameCounter>();
    int closed = 0;
    ads->ShowInterstitial([&] { ++closed; });
    // The pause begins inside the show call, before another frame is run.
    EXPECT_TRUE(host->appPaused());
    int before = counter->updates;
    double gameTime = Time::timeAsDouble();
    int paused = 0;
    // The bound keeps an ad that never closes from hanging the test.
    while (host->appPaused() && paused < 1000) {
        AdsSystem::RunFrame(*engine);
        ++paused;
    }
    // 5 s at 60 frames a second is 300 frames, with two to spare either way.
    EXPECT_NEAR(paused, 5 * 60, 2) << "the ad plays its 5 s on the virtual clock";
    EXPECT_EQ(counter->updates, before) << "no game updates while the app is in the background";
    EXPECT_EQ(Time::timeAsDouble(), gameTime);
    // The close callback is held until game frames run again, so game code is not called while the
    // app is paused.
    EXPECT_EQ(closed, 0);
    for (int i = 0; i < 5; ++i)
        AdsSystem::RunFrame(*engine);
    EXPECT_EQ(counter->updates, before + 5);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ads->isShowingFullScreen());
}

TEST_F(AdsServiceTest, AdsWaitingAdClosesOnAPressWhileTheAppIsPaused) {
    AdProfile profile;
    profile.waitForClick = true;
    Launch(profile);
    InputSystem* input = InputSystem::Install(*engine);
    IxAds* ads = StartService();
    int earned = 0, failed = 0;
    ads->ShowRewarded([&] { ++earned; }, [&] { ++failed; });
    // 600 frames are 10 s at 60 frames a second.
    for (int i = 0; i < 600; ++i)
        AdsSystem::RunFrame(*engine);
    EXPECT_TRUE(host->fullScreenShowing()) << "played, but waiting for its close button";
    input->Queue(InputEvent::MouseButton(0, host->closeButton()->center(), 0, true));
    AdsSystem::RunFrame(*engine);
    EXPECT_FALSE(host->appPaused());
    for (int i = 0; i < 3; ++i)
        AdsSystem::RunFrame(*engine);
    // The ad had played out before the press, so closing it by hand still earns the reward, unlike
    // an early close.
    EXPECT_EQ(earned, 1);
    EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace kezo::testing
