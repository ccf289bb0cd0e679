// The revive offer: where a fighter comes back, one revive per level, the countdown, the grace
// period, and a restart for a second death or a declined offer.
#include <gtest/gtest.h>

#include <functional>

#include "ScreensFixture.h"
#include "enemies/AreaColliderTrigger.h"
#include "enemies/DoorControl.h"
#include "level/GameManager.h"
#include "platform/core/Layers.h"
#include "platform/core/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "player/HealthBar.h"
#include "player/HealthSystem.h"
#include "player/PlayerCombat.h"
#include "ui/Revive_Manager.h"
#include "ui/UIFader.h"
#include "ui/UIManager.h"
#include "world/CameraFollow.h"
#include "world/DiamondPickup.h"
#include "world/FindPlayers.h"
#include "world/HealthPickup.h"
#include "world/KillBox.h"
#include "world/WeaponPickup.h"

using namespace kezo::platform;
using KEZO::Revive_Manager;

namespace {

struct Revive : kezo::testing::ScreensFixture {
    // Stays the address of the first fighter. After a revive the tests only compare it with the
    // new one and never follow it.
    GameObject* fighter = nullptr;
    GameObject* overlay = nullptr;
    GameObject* offer = nullptr;
    GameObject* gameOverScreen = nullptr;
    Revive_Manager* revive = nullptr;
    KEZO::GameManager* level = nullptr;

    // A level: ground from x = -10 to 10 on the "Environment" layer, the fighter standing at
    // x = 2, a camera rig, screens with a game-over screen, the revive overlay and the controller.
    void BuildLevel() {
        assets.Write("templates/SoundManager.json",
                     R"({"name": "SoundManager", "components": [{"type": "SoundManager"}]})");
        assets.Write("templates/txtLevel_Canvas.json", R"({"name": "txtLevel_Canvas"})");
        Start(30, {{"Hero", "Hero", 0}});
        PhysicsSystem::Install(run());
        GameObject* ground = Make("Ground");
        ground->SetLayer(Layers::Environment);
        // The box is 1 high and centred at -0.5, so its top is at y = 0, where the fighter stands.
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->size = {20, 1, 4};
        fighter = Instantiate(Resources::LoadTemplate("Player/Hero"), Vec3(2, 0, 0), IdentityQuat());
        Make("CameraRig")->AddComponent<KEZO::CameraFollow>();

        GameObject* canvas = Make("UI");
        GameObject* faderObject = Make("Fader", canvas);
        auto* fader = faderObject->AddComponent<KEZO::UIFader>();
        fader->img = faderObject->AddComponent<Image>();
        gameOverScreen = Make("GameOver", canvas);
        AddConfigured<KEZO::UIManager>(canvas, [&](KEZO::UIManager& m) {
            m.UI_fader = fader;
            m.UIMenus = {{"GameOver", gameOverScreen}};
        });
        overlay = Make("Revive", canvas, false);
        offer = Make("PanelRevive", overlay);
        // The manager hangs under the canvas and not under the overlay, so hiding the overlay does
        // not switch the manager off with it.
        revive = AddConfigured<Revive_Manager>(Make("ReviveManager", canvas), [&](Revive_Manager& r) {
            r.myCanvas = overlay;
            r.panel_revive = offer;
            r.panel_select_pos = Make("PanelSelectPos", overlay);
            r.txtCount = Make("Count", offer)->AddComponent<Text>();
        });
        level = Make("GameManager")->AddComponent<KEZO::GameManager>();
        run().Step();
    }
    // The fighter dies (what its death calls).
    void Die() { level->GameOver(); }

    // Frames until `done` holds (at most 20 s).
    void StepUntil(const std::function<bool()>& done) {
        // At 60 frames a second, 1200 frames are 20 s. Running out of frames raises no failure, so
        // the caller has to check the outcome.
        for (int frame = 0; frame < 1200 && !done(); ++frame)
            run().Step();
    }

    // With the ads running: the fighter dies, the player watches the advertisement, and the new
    // fighter is back (in its grace period). Returns it.
    GameObject* DieAndRevive() {
        Die();
        revive->btnRevive();
        // An empty reference also differs from `fighter`, so both tests are needed to stop only at
        // a new fighter.
        StepUntil([&] { return revive->PlayerObj && revive->PlayerObj.get() != fighter; });
        GameObject* back = revive->PlayerObj.get();
        // The ASSERT macros need a function returning void, so this one can only record the
        // failure. Callers assert the returned pointer before they use it.
        EXPECT_TRUE(back);
        EXPECT_EQ(back ? back->tag() : "", "Untagged") << "in its grace period";
        return back;
    }

    static GameObject* At(const std::string& name, const Vec3& position) {
        GameObject* g = Make(name);
        // The object is placed before the caller adds components, so they begin at its final
        // position.
        g->transform()->SetPosition(position);
        return g;
    }
};

TEST_F(Revive, TrackerRemembersTheLastGroundedPlaceOneUnitUp) {
    BuildLevel();
    EXPECT_EQ(revive->PlayerObj.get(), fighter);
    EXPECT_EQ(revive->PlayerName, "Hero") << "without (Clone)";
    RunFor(2.1f);
    EXPECT_NEAR(revive->revivePos.x, 2.0f, 0.05f);
    EXPECT_NEAR(revive->revivePos.y, 1.0f, 0.05f);
    // The ground ends at x = 10, so there is nothing to stand on at x = 30. Had the tracker
    // recorded this place, the x below would no longer be 2.
    fighter->transform()->SetPosition({30, 6, 0});  // off the ground, in the air
    RunFor(2.0f);
    EXPECT_NEAR(revive->revivePos.x, 2.0f, 0.05f) << "the air does not count";
    EXPECT_NEAR(revive->revivePos.y, 1.0f, 0.05f);
}

TEST_F(Revive, AWatchedAdBringsAFreshFighterBackOncePerLevel) {
    BuildLevel();
    StartAds();
    RunFor(2.1f);  // the tracker has seen the fighter on the ground
    Die();
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_TRUE(offer->activeSelf());
    EXPECT_FALSE(revive->panel_select_pos->activeSelf());
    EXPECT_EQ(revive->Revive_Times, 0);
    revive->btnRevive();
    // Returns the time at which the condition held, so that the delay between two events can be
    // measured.
    auto runUntil = [&](auto done) {
        for (int frame = 0; frame < 1200 && !done(); ++frame)
            run().Step();
        return Time::time();
    };
    const float watched = runUntil([&] { return !offer->activeSelf(); });  // the reward came
    // The wait runs from the moment the reward hides the offer, not from the button press, and
    // lasts 1.5 s.
    const float returned = runUntil([&] { return revive->PlayerObj.get() != fighter; });
    EXPECT_NEAR(returned - watched, 1.5f, 0.05f);
    GameObject* back = revive->PlayerObj.get();
    ASSERT_TRUE(back);
    EXPECT_FALSE(level->isGameover);
    EXPECT_NEAR(back->transform()->position().x, 2.0f, 0.1f);
    EXPECT_EQ(KEZO::CameraFollow::instance->target.get(), back->transform());
    EXPECT_EQ(back->tag(), "Untagged") << "grace period: enemies cannot find it";
    // The grace period lasts 3 s, and the two runs bracket its end: still untagged at 2.9 s,
    // "Player" again at 3.05 s.
    RunFor(2.9f);
    EXPECT_EQ(back->tag(), "Untagged");
    RunFor(0.15f);
    EXPECT_EQ(back->tag(), "Player");

    Die();  // the second death of the level: no offer, the game-over screen
    EXPECT_FALSE(overlay->activeSelf());
    // The field read 0 during the first offer and is back at 1 after the refused one. A scene load
    // sets the same 1 in the last test, so this is the value a new attempt starts with.
    EXPECT_EQ(revive->Revive_Times, 1);
    // The game-over screen comes between 3.2 s and 3.4 s after the death.
    RunFor(3.2f);
    EXPECT_FALSE(gameOverScreen->activeSelf());
    RunFor(0.2f);
    EXPECT_TRUE(gameOverScreen->activeSelf());
}

TEST_F(Revive, PickupsLyingInTheLevelAreCollectedByTheRevivedFighter) {
    BuildLevel();
    StartAds();
    // A collected pickup is destroyed, and a Ref then tests false, where a raw pointer would
    // dangle. The three stand well away from x = 2, so that neither the first fighter nor the
    // revived one takes them by accident.
    const Ref<KEZO::DiamondPickup> diamond = At("Diamond", {-6, 0, 0})->AddComponent<KEZO::DiamondPickup>();
    const Ref<KEZO::HealthPickup> pack = At("HealthPack", {-3, 0, 0})->AddComponent<KEZO::HealthPickup>();
    pack->RestoreHP = 5;
    const Ref<KEZO::WeaponPickup> weapon = At("Bat", {6, 0, 0})->AddComponent<KEZO::WeaponPickup>();
    weapon->weapon.weaponName = "Bat";
    RunFor(2.1f);  // the pickups know the first fighter, the tracker its place
    GameObject* back = DieAndRevive();
    ASSERT_TRUE(back);
    auto* health = back->GetComponent<KEZO::HealthSystem>();
    // Lowered so that the pack's 5 points have room to show: 3 + 5 = 8.
    health->CurrentHp = 3;
    const int diamonds = KEZO::GLOBAL_VALUE::Diamond();

    // The fighter has no "Player" tag yet, so a pickup that looked for the tag, or held on to the
    // first fighter, would miss it.
    back->transform()->SetPosition({-6, 0, 0});  // still in the grace period
    run().Step();
    EXPECT_FALSE(diamond) << "the diamond is collected";
    EXPECT_EQ(KEZO::GLOBAL_VALUE::Diamond(), diamonds + 2);
    back->transform()->SetPosition({-3, 0, 0});
    run().Step();
    EXPECT_FALSE(pack) << "the health pack is collected";
    EXPECT_EQ(health->CurrentHp, 8);

    RunFor(3.0f);  // the grace is over
    ASSERT_EQ(back->tag(), "Player");
    back->transform()->SetPosition({6, 0, 0});
    run().Step();
    auto* combat = back->GetComponent<KEZO::PlayerCombat>();
    ASSERT_EQ(combat->itemInRange.get(), weapon->gameObject()) << "the weapon tells the new fighter";
    // Unlike the diamond and the health pack, a weapon is not taken by coming near: it only offers
    // itself as `itemInRange` until this call.
    combat->pickupItem();
    run().Step();
    EXPECT_FALSE(weapon);
    ASSERT_TRUE(combat->GetCurrentWeapon().has_value());
    EXPECT_EQ(combat->GetCurrentWeapon()->weaponName, "Bat");
}

TEST_F(Revive, TheHudBarShowsTheRevivedFightersHealthAtOnce) {
    BuildLevel();
    StartAds();
    GameObject* hud = Make("PlayerPanel");
    auto* slider = Make("Health", hud)->AddComponent<Slider>();
    AddConfigured<KEZO::HealthBar>(hud, [&](KEZO::HealthBar& bar) {
        bar.isPlayer = true;
        bar.HpSlider = slider;
    });
    RunFor(2.1f);
    auto* dying = fighter->GetComponent<KEZO::HealthSystem>();
    // Die leaves the health alone, so the bar is emptied here. Without this, the full bar at the
    // end could simply be the old reading.
    dying->SubstractHealth(dying->MaxHp);
    ASSERT_FLOAT_EQ(slider->value(), 0.0f);
    Die();
    revive->btnRevive();
    StepUntil([&] { return revive->PlayerObj && revive->PlayerObj.get() != fighter; });
    run().Step();  // the frame the new fighter starts
    // Still in the grace period, so the bar must have found the new fighter without the help of
    // the "Player" tag.
    ASSERT_EQ(revive->PlayerObj->tag(), "Untagged");
    EXPECT_FLOAT_EQ(slider->value(), 1.0f) << "full health from the moment it is back, before any hit";
}

// What the fighter falls into during its grace period, and how the level shows it saw the fighter.
struct GraceFall {
    const char* what;
    void (*build)(GameObject* volume);
    // The load count is passed in because a lambda without captures, which a plain function
    // pointer requires, cannot reach the fixture's member.
    bool (*saw)(GameObject* volume, int sceneLoads);
};
// GoogleTest finds this overload by the argument's type and prints the description for a failing
// case instead of the raw bytes of the struct.
void PrintTo(const GraceFall& c, std::ostream* os) {
    *os << c.what;
}

struct ReviveGrace : Revive, ::testing::WithParamInterface<GraceFall> {};

TEST_P(ReviveGrace, OnlyEnemiesLeaveTheFighterAloneDuringTheGrace) {
    BuildLevel();
    StartAds();
    RunFor(2.1f);
    // The volume spans x from 12 to 16 and y from -6 to -4. The ground ends at x = 10, so a
    // fighter released at x = 14 falls straight into it.
    GameObject* volume = At("Volume", {14, -5, 0});  // below the far end, off the ground
    auto* box = volume->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {4, 2, 4};
    GetParam().build(volume);
    GameObject* back = DieAndRevive();
    ASSERT_TRUE(back);
    // Either object may be destroyed by what the fall sets off, so both are watched through
    // references that become empty.
    const Ref<GameObject> watched = volume, falling = back;
    back->AddComponent<Rigidbody>();
    back->transform()->SetPosition({14, 0, 0});
    // Set to zero just before the fall, so that the kill box case counts only the load it causes.
    sceneLoads = 0;
    // 150 frames are 2.5 s, less than the 3 s of grace, so whatever reacts does so to an untagged
    // fighter.
    for (int frame = 0; frame < 150 && !GetParam().saw(watched.get(), sceneLoads); ++frame) {
        ASSERT_TRUE(!falling || falling->tag() == "Untagged") << "all within the grace period";
        run().Step();
    }
    // The loop also ends when its frames run out, so the question is asked once more to decide the
    // result.
    EXPECT_TRUE(GetParam().saw(watched.get(), sceneLoads));
}

// The volume arrives as null once it is destroyed. The arena case takes that as its success, the
// door case tests for it before asking the door, and the kill box case looks at the load count
// alone.
INSTANTIATE_TEST_SUITE_P(
    Revive, ReviveGrace,
    ::testing::Values(
        GraceFall{"a kill box restarts the level",
                  [](GameObject* v) { v->AddComponent<KEZO::KillBox>()->RestartOnPlayerKill = true; },
                  [](GameObject*, int loads) { return loads == 1; }},
        GraceFall{"an arena trigger starts its wave and goes",
                  [](GameObject* v) { v->AddComponent<KEZO::AreaColliderTrigger>(); },
                  [](GameObject* v, int) { return v == nullptr; }},
        GraceFall{"a door opens",
                  [](GameObject* v) { v->AddComponent<KEZO::DoorControl>()->isOpenEnable = true; },
                  [](GameObject* v, int) { return v && v->GetComponent<KEZO::DoorControl>()->isOpen; }}));

TEST_F(Revive, AnAdClosedEarlyLeavesTheCountdownToRestartTheLevel) {
    BuildLevel();
    AdProfile profile;
    // The primary source fails on showing and the fallback never has an advertisement to offer, so
    // the press brings no reward from either.
    profile.primary.rewarded.showFails = true;
    profile.fallback.rewarded.fill = 0;
    StartAds(profile);
    Die();
    revive->btnRevive();
    RunFor(1.0f);
    EXPECT_TRUE(offer->activeSelf()) << "no reward: the offer stays";
    // The count starts at 10 and goes on after the press: 9 after 1 s, 1 after 9 s, and the offer
    // is declined at 10 s.
    EXPECT_EQ(revive->txtCount->text, "9");
    RunFor(8.0f);
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_EQ(revive->txtCount->text, "1");
    RunFor(1.0f);
    EXPECT_FALSE(overlay->activeSelf()) << "declined at 0";
    EXPECT_EQ(level->RunningSequenceCount(), 1) << "the game-over screen is on its way";
}

TEST_F(Revive, WithoutAReadyAdDeathRestartsAtOnceAndALoadStartsANewLevel) {
    BuildLevel();
    // No StartAds here, so no advertisement can be ready and the game-over sequence starts without
    // an offer.
    Die();
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(level->RunningSequenceCount(), 1);
    // The count and the overlay are put into the state of an offer already used and still open, so
    // the checks below show that the load itself resets them.
    revive->Revive_Times = 0;
    overlay->SetActive(true);
    run().scenes().LoadNow("Arena");  // the run-wide canvas keeps the manager across a reload
    EXPECT_EQ(revive->Revive_Times, 1);
    EXPECT_FALSE(revive->PlayerObj);
    EXPECT_FALSE(overlay->activeSelf());
}

}  // namespace
