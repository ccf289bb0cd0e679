// The named event runner: reserved names at start, duplicates, delay suffixes and the
// rewarded-ad gate.
#include <string>
#include <vector>

#include "boot/Ix_Events.h"
#include "unit/ads/AdsFixture.h"

namespace kezo::testing {

// Target for the events in the test scene: each call leaves its argument in a list, so a test can
// see which entries ran and in what order.
class IxEventsProbe : public platform::Component {
    KEZO_COMPONENT(IxEventsProbe)
  public:
    // Static, so it outlives the scene and its probe object. It has to be cleared by hand, which
    // Load does before each scene load.
    static inline std::vector<std::string> hits;
    void Hit(const std::string& what) { hits.push_back(what); }
};
// Registration lets the scene JSON create the component by its type name and call Hit by its
// method name.
KEZO_REGISTER(IxEventsProbe) {
    t.Method("Hit", &IxEventsProbe::Hit);
}

namespace {

using namespace platform;

// Each event passes a different argument, so a hit identifies its entry. The second Start and the
// entry with an empty name are there on purpose, to bring out the runner's warnings.
const char* kScene = R"({"objects": [
  {"name": "Probe", "components": [{"type": "IxEventsProbe"}]},
  {"name": "Runner", "components": [{"type": "Ix_Events", "GhiChú": "menu events", "eventGameEntries": [
    {"eventName": "Start", "orlaEvent": [{"target": "Probe", "method": "Hit", "arg": "start-1"}]},
    {"eventName": "Start", "orlaEvent": [{"target": "Probe", "method": "Hit", "arg": "start-2"}]},
    {"eventName": "ReviewOn", "orlaEvent": [{"target": "Probe", "method": "Hit", "arg": "review-on"}]},
    {"eventName": "ReviewOff", "orlaEvent": [{"target": "Probe", "method": "Hit", "arg": "review-off"}]},
    {"eventName": "Intro", "GhiChú": "the opening", "orlaEvent": [{"target": "Probe", "method": "Hit", "arg": "intro"}]},
    {"eventName": "", "orlaEvent": []},
    {"eventName": "ShowRewardAds_Coin", "orlaEvent": [{"target": "Probe", "method": "Hit", "arg": "coin"}]}
  ]}]}
]})";

class IxEventsTest : public AdsTest {
  protected:
    // The hits are cleared before the load because the reserved events run by themselves in the
    // first frames. Tests run a few more frames before they look at the hits or clear them again.
    KEZO::Ix_Events* Load() {
        IxEventsProbe::hits.clear();
        assets.Write("scenes/Events.json", kScene);
        SceneManager::LoadScene("Events");
        Frames(1);
        return KEZO::Ix_Events::instance();
    }
    using Hits = std::vector<std::string>;
};

TEST_F(IxEventsTest, IxEventsStartRunsTheFirstOfDuplicatesOncePerEntry) {
    for (bool review : {false, true}) {
        SCOPED_TRACE(review ? "review" : "normal");
        LogCapture log;
        // Set before the scene loads, since the runner picks ReviewOn or ReviewOff at its start.
        PelkMobileAds::Constants::isReview = review;
        ASSERT_NE(Load(), nullptr);
        Frames(2);
        // Start is run once for each entry of that name, but every run looks the name up and gets
        // the first entry. Two entries therefore give start-1 twice, and start-2 is never heard.
        EXPECT_EQ(IxEventsProbe::hits, (Hits{"start-1", "start-1", review ? "review-on" : "review-off"}));
        EXPECT_EQ(
            log.Count("Ix_Events: Duplicate event name found: 'Start'. Only the first one will be used. "
                      "Please ensure event names are unique."),
            1);
        EXPECT_EQ(log.Count("Ix_Events: An event entry has no name. It will be ignored."), 1);
        EXPECT_EQ(log.Count("Ix_Events: Invoked event: Start"), 2);
    }
}

TEST_F(IxEventsTest, IxEventsDelaySuffixesAndTheirWarnings) {
    struct Case {
        std::string request;
        float runsAfter;  // < 0: never
        std::vector<std::string> lines;
    };
    // A space before the number is accepted. Text that is no number counts as a delay of 0, so the
    // event still runs. With two commas the whole request is taken as the name, which no entry
    // has. A request without a comma skips the delay line and goes straight to the lookup.
    const Case cases[] = {
        {"Intro, 2.5", 2.5f, {"StartEventWithName_Delay Intro ,delay = 2.5"}},
        {"Intro,abc",
         0.0f,
         {"Ix_Event: Không thể phân tích thời gian chờ 'abc' cho sự kiện 'Intro'. Bắt đầu ngay lập tức.",
          "StartEventWithName_Delay Intro ,delay = 0"}},
        {"A,1,2",
         -1,
         {"Ix_Event: Định dạng eventName 'A,1,2' không hợp lệ. Sử dụng tên sự kiện mặc định.",
          "StartEventWithName_Delay A,1,2 ,delay = 0",
          "Ix_Events: Event with name 'A,1,2' not found in namedEvents dictionary!"}},
        {"Missing", -1, {"Ix_Events: Event with name 'Missing' not found in namedEvents dictionary!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        KEZO::Ix_Events* runner = Load();
        ASSERT_NE(runner, nullptr);
        Frames(2);
        // Drops the hits of the start events, so that only the requested event is counted below.
        IxEventsProbe::hits.clear();
        LogCapture log;
        runner->StartEventByName(c.request);
        // For a delay of 2.5 s the list must be empty at 2.4 s and filled by 2.6 s.
        if (c.runsAfter > 0) {
            Run(c.runsAfter - 0.1f);
            EXPECT_TRUE(IxEventsProbe::hits.empty());
            Run(0.2f);
        } else {
            EXPECT_TRUE(IxEventsProbe::hits.empty()) << "even without a delay the run waits a frame";
            Frames(2);
        }
        // A value of 0 or more means the event runs, and a negative one means the name was not
        // found.
        EXPECT_EQ(IxEventsProbe::hits, c.runsAfter >= 0 ? Hits{"intro"} : Hits{});
        for (const std::string& line : c.lines)
            EXPECT_EQ(log.Count(line), 1) << line;
    }
}

TEST_F(IxEventsTest, IxEventsRewardAdsEntriesRunOnlyAfterAWatchedAd) {
    // Started once, outside the loop, so the service has to keep working across the scene loads.
    IxAds* ads = StartService();
    for (bool watch : {true, false}) {
        SCOPED_TRACE(watch ? "watched" : "closed early");
        KEZO::Ix_Events* runner = Load();
        Frames(2);
        // The runner can show only an ad that has loaded. In the second round this waits for the
        // one after the ad just used up.
        ASSERT_TRUE(RunUntil([&] { return ads->IsRewardedReady(); }, 10));
        IxEventsProbe::hits.clear();
        LogCapture log;
        runner->StartEventByName("ShowRewardAds_Coin");
        Frames(2);
        EXPECT_EQ(log.Count("Ix_Events: Attempting to show rewarded ad for event: ShowRewardAds_Coin"), 1);
        EXPECT_TRUE(host->fullScreenShowing());
        // A watched ad is simply left to run to its end, while the other is closed by a click
        // before the reward is earned.
        if (!watch) {
            EXPECT_TRUE(host->ClickClose());
        }
        ASSERT_TRUE(RunUntil([&] { return !ads->isShowingFullScreen(); }, 10));
        // Leaves a few frames after the ad has closed for its result to reach the runner.
        Frames(3);
        EXPECT_EQ(IxEventsProbe::hits, watch ? Hits{"coin"} : Hits{});
        EXPECT_EQ(
            log.Count(
                watch
                    ? "Ix_Events: Rewarded Ad for 'ShowRewardAds_Coin' completed successfully. Event invoked."
                    : "Ix_Events: Rewarded Ad for 'ShowRewardAds_Coin' was not completed or reward not "
                      "granted."),
            1);
    }
}

TEST_F(IxEventsTest, IxEventsSceneOperations) {
    // The position in this list is the scene's index, and its name is the file name without folder
    // and extension: NoBanner is 1.
    assets.Write("build.json", R"({"scenes": ["scenes/Events.json", "scenes/NoBanner.json"]})");
    Launch();
    KEZO::Ix_Events* runner = Load();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(KEZO::Ix_Events::sceneNameFromIndex(1), "NoBanner");
    EXPECT_EQ(KEZO::Ix_Events::sceneIndexFromName("NoBanner"), 1);
    EXPECT_EQ(KEZO::Ix_Events::sceneIndexFromName("Nowhere"), -1);
    LogCapture log;
    // An unknown object name is reported in the log and otherwise does nothing.
    runner->DestroyObj("Nowhere");
    runner->OnClick_ShowPopup();
    runner->GhiChu("ghi chú");
    EXPECT_EQ(log.Count("Ix_Events: OnClick_ShowPopup triggered."), 1);
    EXPECT_EQ(log.Count("Ix_Events GhiChu: ghi chú"), 1);
    EXPECT_TRUE(log.Contains("Nowhere"));
    // An authored index past int's range is no index (std::stoi threw it out of the frame): it is
    // looked for as a scene name, and reported missing.
    runner->loadTheSceneArg("99999999999");
    // Longer than the 0.3 s a scene load waits, so a load that had been scheduled would show by
    // now.
    Run(0.4f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Events");
    EXPECT_TRUE(log.Contains("99999999999"));
    // Time is stopped first to show that loadTheScene puts the scale back to 1 at once, before the
    // scene changes.
    Time::SetTimeScale(0);
    runner->loadTheScene(std::string("NoBanner"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // 0.25 s is still short of the 0.3 s wait, and the further 0.1 s below takes it to 0.35 s.
    Run(0.25f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Events");
    Run(0.1f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "NoBanner") << "loaded 0.3 s later";
}

}  // namespace
}  // namespace kezo::testing
