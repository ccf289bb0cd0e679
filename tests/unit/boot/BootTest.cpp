// The boot sequence from the boot scene to the first scene, its per-scene rules, and the small
// boot-side components.
#include <string>
#include <vector>

#include "boot/Init_Pelk.h"
#include "boot/LoadData_ATT.h"
#include "boot/LoadingBar.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/PersistentStore.h"
#include "unit/ads/AdsFixture.h"

namespace kezo::testing {
namespace {

using namespace platform;
using PelkMobileAds::Constants;
using PelkMobileAds::LoadData_ATT;
using PelkMobileAds::Status;

// Boots from a small scene of the test's own or from the shipped one, always towards a Menu scene
// written here. Tests change the scene and settings files first and then launch, since the boot
// reads them as it goes.
class BootTest : public AdsTest {
  protected:
    // The base runs first because it prepares the assets folder that the writes below go to.
    void SetUp() override {
        AdsTest::SetUp();
        assets.Write("build.json", R"({"scenes": ["scenes/Boot.json", "scenes/Menu.json"]})");
        // Menu holds no rules of its own, so those of the boot driver apply there unless a test
        // rewrites the scene.
        assets.Write("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
    }
    // A boot scene without the loading screen, with the driver's fields given as JSON members.
    void WriteBoot(const std::string& fields) {
        // The fields are spliced in after the type member, and the comma is added only when there
        // are some, which keeps the JSON valid for an empty string. The ads service is a second
        // object in the same scene.
        assets.Write("scenes/Boot.json",
                     R"({"objects": [{"name": "Driver", "components": [{"type": "LoadData_ATT")" +
                         (fields.empty() ? "" : ", " + fields) +
                         R"(}]}, {"name": "IxAds", "components": [{"type": "IxAds"}]}]})");
    }
    // Returns null, with a failure recorded, if no driver appears in the first frame. EXPECT is
    // used because the ASSERT macros cannot return from a function with a result, so callers
    // assert on the pointer themselves.
    LoadData_ATT* BootUntilDone() {
        Launch();
        SceneManager::LoadScene("Boot");
        Frames(1);
        LoadData_ATT* boot = LoadData_ATT::instance();
        EXPECT_NE(boot, nullptr);
        if (boot) {
            EXPECT_TRUE(RunUntil([boot] { return boot->myStatus == Status::done; }, 30));
        }
        return boot;
    }
};

TEST_F(BootTest, BootRunsFromTheBootSceneToTheFirstScene) {
    assets.Write("scenes/Boot.json", ShippedAsset("scenes/Boot.json"));
    LogCapture log;
    Launch();
    SceneManager::LoadScene("Boot");
    Frames(1);
    LoadData_ATT* boot = LoadData_ATT::instance();
    ASSERT_NE(boot, nullptr);
    ASSERT_TRUE(boot->objLoading.get() && boot->objLoading->activeSelf()) << "the loading screen is up";
    // Compared with >= because the status may move past goNextScene before the condition is tested
    // again.
    ASSERT_TRUE(RunUntil([boot] { return boot->myStatus >= Status::goNextScene; }, 10));
    Frames(30);
    auto* bar = FindObjectOfType<PelkMobileAds::LoadingBar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->shown(), 0.5f) << "the bar follows the boot";
    EXPECT_TRUE(RunUntil([boot] { return boot->myStatus == Status::done; }, 30));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
    // The same pointer is still the instance after the scene change, which is also what makes it
    // valid to go on using boot here.
    EXPECT_EQ(LoadData_ATT::instance(), boot) << "the driver lives on";
    // Lines that must appear in this order, each matching a whole log line. Others may come
    // between them.
    const char* inOrder[] = {"=== Start Request UMP Consent ===",
                             "[Consent] CanRequestAds = True",
                             "=== [UMP Done] canRequestAds = True",
                             "Constants.isReview = False",
                             "Scene cần load: Menu",
                             "Scene load gần hoàn tất..."};
    // Index of the next expected line. It moves on only at a match, so a line that comes too early
    // is not counted, and a failure names the first one not reached.
    size_t at = 0;
    for (const auto& line : log.Lines())
        if (at < std::size(inOrder) && line.text == inOrder[at]) ++at;
    EXPECT_EQ(at, std::size(inOrder)) << "stopped before: " << (at < std::size(inOrder) ? inOrder[at] : "");
    // Only the start of the message is checked, as the rest depends on the error. The failed
    // download does not stop the boot.
    EXPECT_TRUE(log.Contains("[Data] Không tải được data (ConnectionError ")) << "no network in tests";
    IxAds* ads = IxAds::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(ads->IsStarted());

    // The per-scene rules: both waiting steps apply them once the boot is done.
    ASSERT_TRUE(RunUntil([ads] { return ads->IsBannerOnScreen(); }, 10));
    Run(1);
    EXPECT_EQ(log.Count("init Ads"), 2);
    EXPECT_TRUE(Advertisements::initialized);
    EXPECT_EQ(ads->banner()->position(), AdPosition::Bottom);
    EXPECT_TRUE(ads->banner()->size().adaptive);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
}

TEST_F(BootTest, BootStepsThatAreReadyHandOverInTheSameFrame) {
    // With the download over (it fails: no network in tests) the remote data is applied and the
    // consent asked for in that frame; with the consent answered the scene load starts in that one.
    WriteBoot("");
    LogCapture log;
    Launch();
    SceneManager::LoadScene("Boot");
    std::vector<std::string> lines;
    std::vector<long> frames;
    // Steps one frame at a time and notes in which frame each log line came. The number of lines
    // copied so far doubles as the read position in the log; 300 frames is the limit if Menu is
    // never reached.
    for (int frame = 0; frame < 300 && SceneManager::GetActiveScene().name != "Menu"; ++frame) {
        Frames(1);
        for (size_t i = lines.size(); i < log.Lines().size(); ++i) {
            lines.push_back(log.Lines()[i].text);
            frames.push_back(frame);
        }
    }
    // Gives the frame of the first line that starts with the text. Two absent lines would both
    // give -1 and compare equal, so the failure is recorded here and not left to the comparison.
    auto frameOf = [&](const std::string& start) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(start, 0) == 0) return frames[i];
        ADD_FAILURE() << "no log line starts with " << start;
        return -1L;
    };
    const long downloaded = frameOf("[Data] Không tải được data");
    EXPECT_EQ(frameOf("=== Start Request UMP Consent ==="), downloaded);
    const long answered = frameOf("=== [UMP Done] canRequestAds");
    EXPECT_EQ(frameOf("Constants.isReview = "), answered);
    EXPECT_EQ(frameOf("Scene cần load: Menu"), answered);
    // The loop also ends at its frame limit, so arrival in Menu has to be checked separately.
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
}

TEST_F(BootTest, BootReviewBuildWithoutAReviewSceneStaysInTheBootScene) {
    WriteBoot("");
    std::string settings = ShippedAsset("data/AdSettingsData.json");
    // 26 is the length of the searched text, from the opening quote of the key to the closing
    // quote of Menu. The shipped file must keep this exact spelling: if it is not found, replace
    // throws std::out_of_range.
    settings.replace(settings.find(R"("sceneLoad_review": "Menu")"), 26, R"("sceneLoad_review": "")");
    assets.Write("data/AdSettingsData.json", settings);
    Launch();
    // The download fails in tests, so the stored JSON decides: isReview_GG of 1 turns the review
    // flag on. BootUntilDone launches once more, and the test relies on the stored value
    // outlasting that.
    Prefs::SetString("Ix_DataLastJson", R"({"isReview_GG": 1, "Version": 1})");
    LogCapture log;
    LoadData_ATT* boot = BootUntilDone();
    ASSERT_NE(boot, nullptr);
    EXPECT_TRUE(boot->isReview);
    EXPECT_EQ(log.Count("Constants.isReview = True"), 1);
    // With no review scene named, the scene to load falls back to the boot scene itself, and the
    // boot still reaches done.
    EXPECT_EQ(log.Count("Scene cần load: Boot"), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Boot");
}

TEST_F(BootTest, BootPerSceneRulesBannerOrientationAndInterstitial) {
    // The general fields say no banner and landscape, and the entries for Menu say otherwise, so
    // each check below can pass only if the scene's entry wins. Of the two banner entries for
    // Menu, only the later has a position, TOP.
    WriteBoot(R"("isBanner": false, "otherBanner": [{"sceneName": "Menu", "isBanner": false},
        {"sceneName": "Menu", "isBanner": true, "bannerPosition": "TOP"}], "bannerType": "Banner",
        "isOrienChange": true, "screenOrientation": "LandscapeLeft",
        "otherScreenOrientation": [{"sceneName": "Menu", "screenOrientation": "Portrait"}],
        "isShowInter": true, "inter_SceneName": ["Menu"])");
    LogCapture log;
    LoadData_ATT* boot = BootUntilDone();
    ASSERT_NE(boot, nullptr);
    Run(0.5f);
    EXPECT_TRUE(boot->isBanner_Current) << "the later of two rules for a scene";
    EXPECT_EQ(boot->bannerPosition_Current, BannerPosition::TOP);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    // The screen's size has to turn with the orientation, not just the reported value.
    EXPECT_GT(Screen::height(), Screen::width());
    // The log line shows that the interstitial was asked for on entering Menu, although the
    // cooldown keeps it from showing.
    EXPECT_GE(log.CountContaining("Show Ads - còn "), 1)
        << "the entry interstitial meets the launch cooldown";
}

TEST_F(BootTest, BootBannerWatchdogAsksAgainEvery20SecondsUntilABannerIsOnScreen) {
    for (bool fills : {false, true}) {
        SCOPED_TRACE(fills ? "the banner loads" : "the banner never loads");
        WriteBoot(R"("isBanner": true, "bannerPosition": "BOTTOM")");
        AdProfile profile;
        // A fill of 1 lets each banner request succeed, and 0 lets each fail.
        profile.primary.banner.fill = fills ? 1.0f : 0.0f;
        Launch(profile);
        SceneManager::LoadScene("Boot");
        Frames(1);
        LoadData_ATT* boot = LoadData_ATT::instance();
        ASSERT_TRUE(RunUntil([boot] { return boot->myStatus == Status::done; }, 30));
        IxAds* ads = IxAds::Instance();
        // With a banner, 21 s carries the run past the first check at 20 s, which finds it on
        // screen and ends the watch. Without one, 1 s leaves that check still ahead.
        Run(fills ? 21.0f : 1.0f);  // a banner on screen ends the watchdogs at their first check
        EXPECT_EQ(ads->IsBannerOnScreen(), fills);
        ads->HideBanner();
        EXPECT_FALSE(ads->bannerVisible());
        // Without a fill the time is now about 21.5 s, past the first check, so the hidden banner
        // is asked for again. With a fill the watch is already over and nothing brings it back.
        Run(20.5f);
        // bannerVisible tells whether a banner is wanted, not whether one has loaded: it turns
        // true here even when no banner can fill.
        EXPECT_EQ(ads->bannerVisible(), !fills) << "only a scene still without a banner is asked again";
    }
}

TEST_F(BootTest, BootSceneWithItsOwnInitPelkTakesOverTheRules) {
    WriteBoot("");
    // Replaces the plain Menu from SetUp with one that carries its own rules component.
    assets.Write("scenes/Menu.json", R"({"objects": [{"name": "Rules", "components": [
        {"type": "Init_Pelk", "isBanner": false, "isInit": true}]}]})");
    LogCapture log;
    LoadData_ATT* boot = BootUntilDone();
    ASSERT_NE(boot, nullptr);
    Run(1);
    EXPECT_GE(log.Count("InitPelk_Start() after Consent"), 2);
    // An ordinary boot logs this line twice, once for each waiting step. Here neither step applies
    // the driver's rules.
    EXPECT_EQ(log.Count("init Ads"), 0);
    EXPECT_TRUE(Advertisements::initialized) << "Init_Pelk marks the façade itself";
    EXPECT_FALSE(IxAds::Instance()->IsBannerOnScreen());
}

TEST_F(BootTest, BootSecondDriverDestroysItself) {
    WriteBoot("");
    LoadData_ATT* boot = BootUntilDone();
    GameObject* extra = GameObject::Create("Extra");
    // The newcomer removes its whole object, not just the component, and leaves the static
    // instance pointing at the first driver.
    extra->AddComponent<LoadData_ATT>();
    Frames(2);
    EXPECT_EQ(FindObject("Extra"), nullptr);
    EXPECT_EQ(LoadData_ATT::instance(), boot);
}

TEST_F(BootTest, BootGhepFixingAndRemoteConstants) {
    GameObject* fix = GameObject::Create("Fix");
    // Inactive until its fields are set, because they take effect once the component runs.
    fix->SetActive(false);
    auto* ghep = fix->AddComponent<PelkMobileAds::Ghep_Fixing>();
    ghep->txtName2Kill = {"Later", "Never"};
    ghep->Gravity2d = -4.5f;
    fix->SetActive(true);
    Frames(3);
    // The single number becomes the vertical part of the gravity, with the horizontal part at 0.
    EXPECT_EQ(Gravity2D(), Vec2(0, -4.5f));
    GameObject::Create("Later");
    Frames(1);
    EXPECT_EQ(FindObject("Later"), nullptr) << "destroyed in the first frame it exists";
    // A name is struck off the list once its object has been destroyed, while one not yet seen
    // stays and goes on being looked for.
    EXPECT_EQ(ghep->txtName2Kill, std::vector<std::string>{"Never"});

    assets.Write("scenes/Boot.json", R"({"objects": [{"name": "Remote", "components": [
        {"type": "ReMote_Constants", "isRemote_Enable": true}]}]})");
    Launch();
    LogCapture log;
    SceneManager::LoadScene("Boot");
    // The checks at 4.9 s and 5.1 s enclose the moment, about 5 s in, when the component acts and
    // the next scene loads.
    Run(4.9f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Boot");
    Run(0.2f);
    EXPECT_EQ(log.Count("isRemote_Enable = True"), 1);
    // The flag is also stored, as the integer 1, where later code can read it from the
    // preferences.
    EXPECT_EQ(Prefs::GetInt("isRemote_Enable"), 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Menu");
}

}  // namespace
}  // namespace kezo::testing
