// Diamond counters, the unlock and pause panels, and the per-scene advertisement locks.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "audio/SoundManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Resources.h"
#include "platform/store/PersistentStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "ui/Ix_Diamond.h"
#include "ui/Panel_Fly_Controler.h"
#include "ui/UICharSelectionPortrait.h"
#include "ui/ViewAds_To_Unlock.h"
#include "world/DiamondPickup.h"

using namespace kezo::platform;
using KEZO::GLOBAL_VALUE;
using KEZO::Ix_Diamond;
using KEZO::Panel_Fly_Controler;

namespace {

// Marks what authored lock actions ran.
class LockProbe : public Component {
    KEZO_COMPONENT(LockProbe)
  public:
    // Entries stand in the order the actions ran, so {"lock0", "unlock1"} means item 0 locked
    // first and item 1 unlocked after it.
    std::vector<std::string> calls;
    void Locked(int i) { calls.push_back("lock" + std::to_string(i)); }
    void Unlocked(int i) { calls.push_back("unlock" + std::to_string(i)); }
};
// BuildLocks reaches these methods through the strings "LockProbe", "Locked" and "Unlocked", so
// the names registered here must match those spellings exactly.
KEZO_REGISTER(LockProbe) {
    t.Method("Locked", &LockProbe::Locked);
    t.Method("Unlocked", &LockProbe::Unlocked);
}

// Builders shared by the suites below. Every test calls Start before using them, and wires by hand
// what a scene would have set.
struct PanelsFixture : kezo::testing::ScreensFixture {
    Ix_Diamond* Counter(const std::string& name) {
        GameObject* g = Make(name);
        auto* text = g->AddComponent<Text>();
        return AddConfigured<Ix_Diamond>(g, [&](Ix_Diamond& c) { c.txtDiamond = text; });
    }
    // The panel controller with its dialogs under a backdrop; a sound manager without sounds
    // names each slot it is asked to play in the log.
    Panel_Fly_Controler* BuildPanels() {
        Make("SoundManager")->AddComponent<KEZO::SoundManager>();
        GameObject* root = Make("PanelFly");
        // The dialogs are children of the backdrop, so activeInHierarchy on a dialog holds only
        // when both it and the backdrop are active. The tests use that to see that a dialog is
        // really shown.
        GameObject* backdrop = Make("Background", root, false);
        backdrop->AddComponent<CanvasGroup>();
        return AddConfigured<Panel_Fly_Controler>(root, [&](Panel_Fly_Controler& p) {
            p.Panel_Background = backdrop;
            p.Panel_CharAds = Make("CharAds", backdrop, false);
            p.Panel_CharDiamond = Make("CharDiamond", backdrop, false);
            // The label's parent is read back from the field set on the line before, so a dialog
            // has to be assigned before its children are made.
            p.txtPanel_CharDiamond = Make("Price", p.Panel_CharDiamond.get())->AddComponent<Text>();
            p.Panel_CharLevel = Make("CharLevel", backdrop, false);
            p.txtPanel_CharLevel = Make("Need", p.Panel_CharLevel.get())->AddComponent<Text>();
            p.Panel_DiamondAds = Make("DiamondAds", backdrop, false);
            p.Panel_Pause = Make("Pause", backdrop, false);
            p.sliderVolume_Music = Make("Music", p.Panel_Pause.get())->AddComponent<Slider>();
            p.sliderVolume_Voice = Make("Voice", p.Panel_Pause.get())->AddComponent<Slider>();
        });
    }
    // A roster button "btnChar0" for the fighter Player/P1_Ryu_P at `price` diamonds.
    KEZO::UICharSelectionPortrait* RosterButton(int price) {
        auto* b = Make("btnChar0")->AddComponent<KEZO::UICharSelectionPortrait>();
        // Both callers list P1_Ryu_P in Start with the same price they pass here, so the roster
        // entry and the button agree on the cost.
        b->PlayerPrefab = Resources::LoadTemplate("Player/P1_Ryu_P");
        b->myShopCost = price;
        b->ShowLock();
        return b;
    }
};

// The empty subclass only gives these tests their own suite name while sharing the builders.
struct Diamond : PanelsFixture {};
struct Pause : PanelsFixture {};

TEST_F(Diamond, BalanceKeepsPickupsCollectedWhileACounterIsUp) {
    Start();
    GLOBAL_VALUE::Diamond(40);
    Ix_Diamond* counter = Counter("Counter");
    Ix_Diamond* hiddenLater = Counter("PanelCounter");  // created last, then hidden
    run().Step();
    hiddenLater->gameObject()->SetActive(false);
    EXPECT_EQ(counter->txtDiamond->text, ": 40");
    Make("Diamond")->AddComponent<KEZO::DiamondPickup>()->AddDiamond();  // +2 while the counter shows
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 42);
    EXPECT_EQ(counter->txtDiamond->text, ": 42") << "every shown counter, not only the last created";
    // The pickup has already raised the stored balance from 40 to 42, so 5 more must give 47.
    // Adding to the 40 this counter first showed would store 45 and lose the pickup.
    counter->Add_Diamond(5);
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 47) << "the stored balance grows, not the counter's old copy";
    EXPECT_EQ(counter->txtDiamond->text, ": 47");
    // A negative amount spends: 47 - 47 leaves exactly 0.
    counter->Add_Diamond(-47);
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 0);
}

TEST_F(Diamond, RewardReachesEveryActiveCounterOnce) {
    Start();
    GLOBAL_VALUE::Diamond(40);
    Ix_Diamond* a = Counter("A");
    Ix_Diamond* b = Counter("B");
    Ix_Diamond* hidden = Counter("Hidden");
    StartAds();
    hidden->gameObject()->SetActive(false);
    EXPECT_EQ(b->txtDiamond->text, ": 40");
    // The reward is worth 10 in both button calls of this test: 40 becomes 50 here, and 50 becomes
    // 60 below.
    a->btn_AddDiamon_Reward();
    RunFor(8);
    // Two counters are active when the reward comes. If each of them added it the balance would be
    // 60, so 50 shows that it is paid once while both labels are refreshed.
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 50);
    EXPECT_EQ(a->txtDiamond->text, ": 50");
    EXPECT_EQ(b->txtDiamond->text, ": 50");
    // An inactive counter misses the update and keeps its old text until it is enabled again.
    EXPECT_EQ(hidden->txtDiamond->text, ": 40");
    hidden->gameObject()->SetActive(true);
    EXPECT_EQ(hidden->txtDiamond->text, ": 50") << "shown again on enabling";

    // Nothing hands this object to the counter, so the victory button has to find it by this exact
    // name; renaming it would leave the offer on screen.
    GameObject* offer = Make("imgChoe_MoreDiamond");
    b->btn_AddDiamon_Reward_Victory();
    RunFor(8);
    EXPECT_EQ(GLOBAL_VALUE::Diamond(), 60);
    EXPECT_FALSE(offer->activeSelf());
}

TEST_F(Diamond, BuyingNeedsTheWholePrice) {
    struct Case {
        int balance, price;
        bool bought;
        int after;
        const char* sound;
        int plays;
    };
    // 120 against 150 falls short and must change nothing. 150 against 150 is the boundary: a
    // balance equal to the price is enough and leaves 0.
    for (const Case& c : {Case{120, 150, false, 120, "slot 3", 1}, Case{150, 150, true, 0, "slot 6", 2}}) {
        SCOPED_TRACE(c.balance);
        Start(30, {{"P1_Ryu_P", "Ryu", c.price}});
        GLOBAL_VALUE::Diamond(c.balance);
        Panel_Fly_Controler* panels = BuildPanels();
        Ix_Diamond* counter = Counter("Counter");
        KEZO::UICharSelectionPortrait* fighter = RosterButton(c.price);
        run().Step();
        // btnCharDiamond_unlock takes no argument, so which fighter it buys, and for how much,
        // comes from this earlier click.
        fighter->btnDiamondClick();
        EXPECT_EQ(panels->txtPanel_CharDiamond->text, std::to_string(c.price));
        EXPECT_TRUE(panels->Panel_CharDiamond->activeInHierarchy());
        // Capture begins after the roster click, so any sound the click asks for is not counted
        // with those of the purchase.
        LogCapture log;
        panels->btnCharDiamond_unlock();
        RunFor(0.3f);
        EXPECT_EQ(GLOBAL_VALUE::Diamond(), c.after);
        EXPECT_EQ(counter->txtDiamond->text, ": " + std::to_string(c.after));
        EXPECT_EQ(GLOBAL_VALUE::isBought("P1_Ryu_P"), c.bought);
        EXPECT_EQ(fighter->isEnable, c.bought);
        EXPECT_EQ(panels->Panel_CharDiamond->activeInHierarchy(), !c.bought) << "the dialog stays when short";
        // Not enough: the not-enough sound; bought: the panel's purchase sound and the button's.
        EXPECT_EQ(log.CountContaining(std::string("SoundManager: no sound in ") + c.sound), c.plays);
        // The next pass calls Start again, so this case's engine has to go first. The raw pointers
        // above belong to it and must not be used after this line.
        engine.reset();
    }
}

TEST_F(Diamond, AdUnlockWaitsForTheWatchedAd) {
    Start(30, {{"P1_Ryu_P", "Ryu", 999}});
    Panel_Fly_Controler* panels = BuildPanels();
    KEZO::UICharSelectionPortrait* fighter = RosterButton(999);
    StartAds();
    fighter->btnViewAdClick();
    EXPECT_TRUE(panels->Panel_CharAds->activeInHierarchy());
    panels->btnCharAds_unlock();
    RunFor(0.3f);
    EXPECT_FALSE(panels->Panel_Background->activeSelf()) << "slid back at once";
    // At 0.3 s the panel has gone but the reward has not come yet. A fighter enabled already here
    // would have been given for an advertisement nobody watched.
    EXPECT_FALSE(fighter->isEnable);
    RunFor(8);
    EXPECT_TRUE(fighter->isEnable);
    EXPECT_TRUE(GLOBAL_VALUE::isBought("P1_Ryu_P"));

    panels->Show_Panel_CharLevel(5);
    EXPECT_EQ(panels->txtPanel_CharLevel->text, "Level 5");
}

TEST_F(Pause, StopsTimeAfterTheSlideAndResumeHidesThePanel) {
    Start();
    Panel_Fly_Controler* panels = BuildPanels();
    // The two values differ so that sliders filled from each other's setting would fail the checks
    // below.
    GLOBAL_VALUE::Volume_Music(0.3f);
    GLOBAL_VALUE::Volume_Voice(0.8f);
    run().Step();
    panels->btnPause_Game();
    EXPECT_TRUE(panels->Panel_Pause->activeInHierarchy());
    EXPECT_FLOAT_EQ(panels->sliderVolume_Music->value(), 0.3f);
    EXPECT_FLOAT_EQ(panels->sliderVolume_Voice->value(), 0.8f);
    // Together the two runs bracket the 0.6 s delay: at 0.55 s time still flows, at 0.65 s it has
    // stopped.
    RunFor(0.55f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    RunFor(0.1f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    RunFor(2);
    EXPECT_TRUE(panels->Panel_Pause->activeInHierarchy());
    panels->btnResume();
    // Time flows again within the call itself, before any frame runs, while the panel takes
    // between 0.35 s and 0.45 s to leave.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    RunFor(0.35f);
    EXPECT_TRUE(panels->Panel_Pause->activeInHierarchy());
    RunFor(0.1f);
    EXPECT_FALSE(panels->Panel_Pause->activeSelf());
    EXPECT_FALSE(panels->Panel_Background->activeSelf());

    panels->btnPause_Game();  // a resume inside the 0.6 s cancels the pause on its way
    RunFor(0.3f);
    panels->btnResume();
    // The pause would have stopped time 0.6 s after the press. This run reaches 1.3 s, well past
    // that moment, so a stop still pending would show as a scale of 0.
    RunFor(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(Pause, SlidersStoreTheVolumesAndSetTheSources) {
    Start();
    Panel_Fly_Controler* panels = BuildPanels();
    // BuildPanels must have run first, since it creates the sound manager that this instance
    // refers to.
    auto* sound = KEZO::SoundManager::instance.get();
    sound->MusicSource = Make("Music Source", sound->gameObject())->AddComponent<AudioSource>();
    sound->VoiceSource = sound->gameObject()->AddComponent<AudioSource>();
    // The sliders call the controller by method name on the root object, so these strings have to
    // match the names it registers. Without the two bindings, moving a slider would store nothing.
    panels->sliderVolume_Music->onValueChanged.persistent.Add(panels->gameObject(), "sliderVolumeMusic");
    panels->sliderVolume_Voice->onValueChanged.persistent.Add(panels->gameObject(), "sliderVolumeVoice");
    run().Step();
    panels->sliderVolume_Music->SetValue(0.25f);
    panels->sliderVolume_Voice->SetValue(0.6f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Music(), 0.25f);
    EXPECT_FLOAT_EQ(GLOBAL_VALUE::Volume_Voice(), 0.6f);
    EXPECT_FLOAT_EQ(sound->MusicSource->volume, 0.25f);
    EXPECT_FLOAT_EQ(sound->VoiceSource->volume, 0.6f);
}

TEST_F(Pause, RestartReloadsTheLevelRunning) {
    Start();
    Panel_Fly_Controler* panels = BuildPanels();
    run().Step();
    panels->btnPause_Game();
    // One second is longer than the 0.6 s slide, so time has stopped. The ASSERT below guards
    // that, as the later check for 1.0 would prove nothing if time had never stopped.
    RunFor(1);
    ASSERT_FLOAT_EQ(Time::timeScale(), 0.0f);
    panels->btnResetGame();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    // The time scale is back as soon as the call returns, but the load is counted only after
    // another frame.
    run().Step();
    EXPECT_EQ(sceneLoads, 1);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Arena");
}

struct DiamondAdLock : PanelsFixture {
    // Replaced by each BuildLocks call, so after a rebuild it holds only what the new locks ran.
    LockProbe* probe = nullptr;
    Button* lockButton = nullptr;

    // `countMax` is the countdown in seconds. With 0, pressing a lock opens the advertisement
    // directly, without the yes/no dialog.
    KEZO::ViewAds_To_Unlock* BuildLocks(int countMax, int items = 2) {
        GameObject* root = Make("Locks");
        probe = root->AddComponent<LockProbe>();
        return AddConfigured<KEZO::ViewAds_To_Unlock>(root, [&](KEZO::ViewAds_To_Unlock& v) {
            v.countMax = countMax;
            v.BangYesNo = Make("BangYesNo", root, false);
            v.BangCantLoad = Make("BangCantLoad", root, false);
            v.btnYes = Make("Yes", v.BangYesNo.get())->AddComponent<Button>();
            v.txtCount = Make("Count", v.BangYesNo.get())->AddComponent<Text>();
            for (int i = 0; i < items; ++i) {
                KEZO::Ix_Lock item;
                item.btnMain = Make("Item" + std::to_string(i), root);
                item.btnLock = Make("Lock" + std::to_string(i), root)->AddComponent<Button>();
                // The last argument is the item's index, which the probe appends to its entry;
                // that is how the tests tell the items apart.
                item.EventLock.Add(root, "Locked", "LockProbe", i);
                item.EventUnlock.Add(root, "Unlocked", "LockProbe", i);
                v.Ix_Locks.push_back(item);
            }
        });
    }
};

TEST_F(DiamondAdLock, WithNoCountdownAsksForTheAdAtOnce) {
    Start();
    KEZO::ViewAds_To_Unlock* locks = BuildLocks(0);
    StartAds();
    // An item with no stored unlock runs its lock action when the locks start, in list order.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"lock0", "lock1"}));
    // The scene's name is part of the key and the item's index is appended to it, so item 1 of
    // "Arena" is stored under "unlock_Arena1".
    EXPECT_EQ(locks->strNameUnlock, "unlock_Arena");
    locks->Ix_Locks[1].btnLock->Press();
    EXPECT_TRUE(AdsSystem::Get()->fullScreenShowing());
    RunFor(8);
    EXPECT_FALSE(locks->Ix_Locks[1].btnLock->gameObject()->activeSelf());
    EXPECT_EQ(Prefs::GetInt("unlock_Arena1"), 1);
    EXPECT_FALSE(Prefs::HasKey("unlock_Arena0"));
    EXPECT_EQ(probe->calls.back(), "unlock1");

    Destroy(locks->gameObject());
    run().Step();
    // The stored key outlives the destroyed object. The new locks find unlock_Arena1 and run item
    // 1's unlock action with no advertisement, while item 0 is locked again.
    BuildLocks(10);
    run().Step();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"lock0", "unlock1"})) << "a new visit of the scene";
}

TEST_F(DiamondAdLock, CountdownAcceptsAtZeroAndDeclinesWithoutAnAd) {
    Start();
    KEZO::ViewAds_To_Unlock* locks = BuildLocks(3, 1);
    run().Step();
    locks->ShowOffer(0);
    EXPECT_TRUE(locks->BangYesNo->activeSelf());
    // The count goes 3, 2, 1, one step a second. The extra 0.05 s keeps the reading clear of the
    // moment the text changes.
    RunFor(2.05f);
    EXPECT_EQ(locks->txtCount->text, "1");
    RunFor(1);
    // No ad service: accepting shows the notice and declines.
    EXPECT_TRUE(locks->BangCantLoad->activeSelf());
    EXPECT_FALSE(locks->BangYesNo->activeSelf());
    // Declining puts the text back to `countMax`, ready for the next offer.
    EXPECT_EQ(locks->txtCount->text, "3");
    EXPECT_EQ(locks->RunningSequenceCount(), 0);
}

TEST_F(DiamondAdLock, YesStopsTheCountdownSoItsEndAsksForNoSecondAd) {
    Start();
    KEZO::ViewAds_To_Unlock* locks = BuildLocks(3, 1);
    StartAds();
    locks->ShowOffer(0);
    RunFor(1.05f);
    ASSERT_EQ(locks->txtCount->text, "2");
    locks->btnYes->Press();
    EXPECT_TRUE(AdsSystem::Get()->fullScreenShowing());
    EXPECT_EQ(locks->RunningSequenceCount(), 0) << "the countdown has stopped";
    RunFor(8);  // the advertisement plays and is watched
    ASSERT_EQ(Prefs::GetInt("unlock_Arena0"), 1);
    // About 2 s were left on the countdown, and 300 frames are about 5 s. Each frame is checked,
    // because an advertisement that opened and closed in between would escape a single look at the
    // end.
    for (int frame = 0; frame < 300; ++frame) {
        run().Step();
        ASSERT_FALSE(AdsSystem::Get()->fullScreenShowing()) << "a second rewarded ad, frame " << frame;
    }
    // The text stays where the press stopped it, unlike a declined offer, which puts it back to 3.
    EXPECT_EQ(locks->txtCount->text, "2");
    EXPECT_FALSE(locks->BangCantLoad->activeSelf()) << "nor a second answer of any kind";
}

}  // namespace
