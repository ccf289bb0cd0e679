// The façade's pacing and shortcuts, and the banner and native overlay with the per-scene rule.
#include <string>

#include "boot/LoadData_ATT.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/PersistentStore.h"
#include "unit/ads/AdsFixture.h"

namespace kezo::testing {
namespace {

using namespace platform;
using PelkMobileAds::Constants;

// Adds nothing to AdsTest but the suite name. Each test gets fresh temporary directories, reset
// Constants and an engine on the default ad profile from the base SetUp.
class AdsFacadeTest : public AdsTest {};

TEST_F(AdsFacadeTest, AdsPacingLogsTheRemainingCooldownRoundedHalfToEven) {
    IxAds* ads = StartService();
    Constants::Time2ShowAds = 10;
    struct Case {
        float sinceLast;
        const char* line;
    };
    // The line shows 10 - sinceLast, rounded with halves going to the even number: 9.5 leaves 0.5
    // and shows 0, 8.5 leaves 1.5 and shows 2, 7.5 leaves 2.5 and also shows 2, while 6.4 leaves
    // 3.6 and shows 4.
    const Case cases[] = {
        {5.0f, "Show Ads - còn 5s nữa"}, {9.5f, "Show Ads - còn 0s nữa"}, {8.5f, "Show Ads - còn 2s nữa"},
        {7.5f, "Show Ads - còn 2s nữa"}, {6.4f, "Show Ads - còn 4s nữa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // One capture per case: two cases expect the same "2s" line, which a capture shared by the
        // loop would count twice.
        LogCapture log;
        Constants::TimeLast_Ads = Time::time() - c.sinceLast;
        int closed = 0;
        Advertisements::Instance().ShowInterstitial([&] { ++closed; });
        EXPECT_EQ(log.Count(c.line), 1);
        EXPECT_FALSE(host->fullScreenShowing());
        EXPECT_EQ(closed, 0) << "a request stopped by the cooldown reports nothing";
    }
    // An ad was ready all along, so the refusals above came from the cooldown and not from an
    // empty stock.
    EXPECT_TRUE(ads->IsInterstitialReady());

    // Paused, the game clock stands still and so does the cooldown.
    Constants::TimeLast_Ads = Time::time() - 5;
    Time::SetTimeScale(0);
    // Twenty seconds would outlast the ten-second cooldown if it ran on unscaled time; the 5
    // seconds left below show that it does not.
    Run(20);
    LogCapture log;
    Advertisements::Instance().ShowInterstitial();
    EXPECT_EQ(log.Count("Show Ads - còn 5s nữa"), 1);
    Time::SetTimeScale(1);

    // The settings' override wins over the mode's cooldown.
    ads->adSettings->TimeShowAds_Change = 30;
    EXPECT_FLOAT_EQ(Advertisements::Instance().GetInterCooldown(), 30);
}

TEST_F(AdsFacadeTest, AdsPacedInterstitialStampsTheCloseAndSkipsTheStampWithNothingReady) {
    IxAds* ads = StartService();
    Constants::Time2ShowAds = 10;
    // Longer than the cooldown of 10, so pacing does not stop the request below.
    Run(11);
    int closed = 0;
    Advertisements::Instance().ShowInterstitial([&] { ++closed; });
    EXPECT_TRUE(host->fullScreenShowing());
    // Nothing presses a close button here; stepping the engine is enough for the simulated ad to
    // end and report its close.
    ASSERT_TRUE(RunUntil([&] { return closed == 1; }, 10));
    EXPECT_NEAR(Constants::TimeLast_Ads, Time::time(), 0.1) << "the cooldown counts from the close";

    // Nothing ready: the service answers at once and no cooldown starts.
    Run(11);
    ads->adSettings->banAds = 0;
    // Uses up the loaded interstitials by asking the service directly, not the façade, and waits
    // for each ad to end before looking again.
    while (ads->IsInterstitialReady()) {
        ads->ShowInterstitial({});
        RunUntil([&] { return !ads->isShowingFullScreen(); }, 10);
    }
    // A stamp of -100 is far past the cooldown, so the request gets through to the service, and it
    // is a value no stamp from the running clock could equal.
    float stamp = Constants::TimeLast_Ads = -100;
    closed = 0;
    Advertisements::Instance().ShowInterstitial([&] { ++closed; });
    // No frame has run since the request, so the callback must have come from inside the call.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Constants::TimeLast_Ads, stamp);
}

TEST_F(AdsFacadeTest, AdsRewardedVideoShortcutsOfTheFacade) {
    IxAds* ads = StartService();
    struct Case {
        const char* name;
        PelkMobileAds::TestType testType;
        bool rewardToggle;
        int calls;  // callbacks expected at once
        bool value;
    };
    // Both switches are set for every case, so neither inherits from the one before. The second
    // keeps the Normal test type, leaving the reward toggle as the only thing that can hold the ad
    // back.
    const Case cases[] = {
        {"NoAds test mode grants without an ad", PelkMobileAds::TestType::NoAds, true, 1, true},
        {"rewarded switched off never calls back", PelkMobileAds::TestType::Normal, false, 0, false},
    };
    GameObject* bootObject = GameObject::Create("Boot");
    // The component is disabled before its object becomes active, so it is never active and
    // enabled at once. The test needs it only for its useAds toggles.
    bootObject->SetActive(false);
    auto* boot = bootObject->AddComponent<PelkMobileAds::LoadData_ATT>();
    boot->SetEnabled(false);
    bootObject->SetActive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads->adSettings->testType = c.testType;
        boot->useAds.isReward = c.rewardToggle;
        int calls = 0;
        bool value = false;
        Advertisements::Instance().ShowRewardedVideo([&](bool ok) {
            ++calls;
            value = ok;
        });
        // Gives a late callback time to arrive: a count of 0 then means silence rather than delay,
        // and a second grant would show up too.
        Run(8);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(value, c.value);
        EXPECT_FALSE(host->fullScreenShowing());
    }
}

TEST_F(AdsFacadeTest, AdsStoredConsentAnswers) {
    Advertisements& a = Advertisements::Instance();
    EXPECT_FALSE(a.UserConsentWasSet());
    EXPECT_EQ(a.GetUserConsent(), UserConsent::Unset);
    // A refusal is an answer as well: it is stored as 2 and reads back as Deny, distinct from the
    // Unset of a new data directory.
    a.SetUserConsent(false);
    EXPECT_EQ(Prefs::GetInt("UserConsent"), 2);
    EXPECT_EQ(a.GetUserConsent(), UserConsent::Deny);
    a.SetCCPAConsent(true);
    EXPECT_EQ(a.GetCCPAConsent(), UserConsent::Accept);
    EXPECT_TRUE(a.CCPAConsentWasSet());
}

TEST_F(AdsFacadeTest, AdsBannerAskedBeforeInitIsShownAfterAtTheBottom) {
    // Does not wait for the networks, so the banner request below arrives before initialisation
    // and has to be remembered.
    IxAds* ads = StartService(false);
    ads->ShowBanner(AdPosition::Top, false);
    EXPECT_TRUE(ads->bannerRequestedBeforeInit());
    EXPECT_EQ(ads->banner(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return ads->IsBannerOnScreen(); }, 10));
    EXPECT_FALSE(ads->bannerRequestedBeforeInit());
    EXPECT_EQ(ads->banner()->position(), AdPosition::Bottom) << "forceBannerBottom";
    EXPECT_FALSE(ads->banner()->size().adaptive);
    ScreenRect r = ads->banner()->rect();
    // Screen y counts up from the bottom edge, so 0 means flush with the bottom, and the point 10
    // above the banner's upper edge belongs to the game.
    EXPECT_EQ(r.y, 0);
    EXPECT_TRUE(host->Covers(r.center())) << "a press on the banner is not the game's";
    EXPECT_FALSE(host->Covers(Vec2(r.center().x, r.y + r.height + 10)));
    EXPECT_NEAR(r.x + r.width / 2, Screen::width() / 2.0f, 1);
}

TEST_F(AdsFacadeTest, AdsAdaptiveSwapMakesANewViewAndAMoveKeepsIt) {
    IxAds* ads = StartService();
    // Left on, this would send the later Top request to the bottom, as in the test before.
    ads->forceBannerBottom = false;
    ads->ShowBanner(AdPosition::Bottom, false);
    ASSERT_TRUE(RunUntil([&] { return ads->IsBannerOnScreen(); }, 5));
    auto standard = ads->banner();
    // Same position but another size type, which takes a new view that must come on screen in its
    // own time. The later change of position alone keeps the view.
    ads->ShowBanner(AdPosition::Bottom, true);
    auto adaptive = ads->banner();
    EXPECT_NE(adaptive, standard);
    EXPECT_TRUE(adaptive->size().adaptive);
    ASSERT_TRUE(RunUntil([&] { return ads->IsBannerOnScreen(); }, 5));
    ads->ShowBanner(AdPosition::Top, true);
    EXPECT_EQ(ads->banner(), adaptive);
    EXPECT_EQ(adaptive->position(), AdPosition::Top);
    EXPECT_EQ(adaptive->rect().y + adaptive->rect().height, static_cast<float>(Screen::height()));
    EXPECT_NEAR(adaptive->rect().width, static_cast<float>(Screen::width()), 1) << "full width";
}

TEST_F(AdsFacadeTest, AdsSceneWithoutABannerRequestLosesTheBanner) {
    IxAds* ads = StartService();
    Advertisements::Instance().ShowBanner(BannerPosition::BOTTOM, BannerType::Banner);
    ASSERT_TRUE(RunUntil([&] { return ads->IsBannerOnScreen(); }, 5));
    // This scene has one empty object and nothing that asks for a banner. The view is hidden
    // rather than dropped, so banner() can still be read below.
    SceneManager::LoadScene("NoBanner");
    Frames(3);
    EXPECT_FALSE(ads->IsBannerOnScreen());
    EXPECT_FALSE(ads->banner()->visible());
    // The Init_Pelk in this scene has isBanner set and makes the request itself; the test does not
    // call ShowBanner again.
    SceneManager::LoadScene("WithBanner");
    Frames(3);
    EXPECT_TRUE(ads->IsBannerOnScreen()) << "a scene that asks in its first frame keeps it";
}

TEST_F(AdsFacadeTest, AdsBannerThatFailsToLoadRetriesTheSameView) {
    AdProfile profile;
    profile.primary.banner.failFirst = 2;
    // SetUp has already started an engine on the default profile; this restarts it so the failures
    // are in place before the service exists.
    Launch(profile);
    LogCapture log;
    IxAds* ads = StartService();
    ads->ShowBanner(AdPosition::Bottom, false);
    auto view = ads->banner();
    ASSERT_TRUE(RunUntil([&] { return ads->IsBannerOnScreen(); }, 15));
    EXPECT_EQ(ads->banner(), view);
    // Two failures and then a fill: the third load succeeds, on the view created by the first
    // request.
    EXPECT_EQ(log.Count("[Ads] Banner load failed: No fill."), 2);
}

TEST_F(AdsFacadeTest, AdsNativeOverlayShowsWhenLoadedAndHideLoadsTheNext) {
    IxAds* ads = StartService(false);
    ASSERT_TRUE(RunUntil([&] { return ads->adMobReady(); }, 5));
    Advertisements::Instance().ShowNative(AdPosition::Center);
    ASSERT_TRUE(RunUntil([&] { return ads->nativeShown(); }, 5));
    auto first = ads->native();
    EXPECT_TRUE(first->visible());
    EXPECT_EQ(first->position(), AdPosition::Center);
    // Taken as a baseline, so that the check below measures only the load that hiding starts,
    // before any frame runs.
    int loads = PrimaryAdNetwork::LoadCount("native");
    Advertisements::Instance().HideNative();
    EXPECT_FALSE(ads->nativeShown());
    EXPECT_FALSE(first->visible());
    EXPECT_EQ(PrimaryAdNetwork::LoadCount("native"), loads + 1);
    ASSERT_TRUE(RunUntil([&] { return ads->native() != nullptr; }, 5));
    EXPECT_NE(ads->native(), first);
    EXPECT_FALSE(ads->native()->visible()) << "preloaded, not shown";

    // A native ad is already preloaded at this point, so it is the ban on its kind that keeps the
    // overlay away.
    ads->adSettings->banAds = static_cast<int>(AdKind::Native);
    Advertisements::Instance().ShowNative(AdPosition::Center);
    Frames(2);
    EXPECT_FALSE(ads->nativeShown());
}

}  // namespace
}  // namespace kezo::testing

namespace kezo::testing {
namespace {

using namespace platform;

TEST_F(AdsFacadeTest, AdsCountdownCountsDownThenAsksForAPacedInterstitial) {
    IxAds* ads = StartService();
    // With no cooldown, the request at the end of the countdown is not held back by pacing.
    PelkMobileAds::Constants::Time2ShowAds = 0;
    GameObject* label = GameObject::Create("Countdown");
    Text* text = label->AddComponent<Text>();
    GameObject* owner = GameObject::Create("AdCountdown");
    // Inactive until its fields are set, so the countdown starts with these values and not its
    // defaults.
    owner->SetActive(false);
    auto* countdown = owner->AddComponent<AdCountdown>();
    countdown->countdownText = text;
    countdown->countdownSeconds = 2;
    // Equal ends fix the wait at one second. The label then reads 2 after about 1 s, 1 after 2 s
    // and "Ad is starting!" after 3 s, and the ad opens after 4 s.
    countdown->TimeWait_From = countdown->TimeWait_To = 1;
    owner->SetActive(true);
    // These two frames also move the later one-second steps slightly past each change of text, so
    // the checks do not fall right on the boundary.
    Frames(2);
    EXPECT_FALSE(label->activeSelf()) << "hidden between countdowns";
    Run(1.0f);
    EXPECT_TRUE(label->activeSelf());
    EXPECT_EQ(text->text, "Ad will show in 2 seconds");
    Run(1.0f);
    EXPECT_EQ(text->text, "Ad will show in 1 seconds");
    Run(1.0f);
    EXPECT_EQ(text->text, "Ad is starting!");
    EXPECT_FALSE(host->fullScreenShowing());
    Run(1.0f);
    EXPECT_EQ(host->fullScreenLabel(), "interstitial");
    EXPECT_FALSE(label->activeSelf());
    EXPECT_TRUE(ads->isShowingFullScreen());
}

}  // namespace
}  // namespace kezo::testing
