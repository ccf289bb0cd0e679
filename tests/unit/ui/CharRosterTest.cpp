// The character roster: buttons from the job, lock rules, names, stats written into the fighter
// templates, picking, stepping, demo models and the roster-screen check.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "platform/anim/Animator.h"
#include "platform/core/Resources.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "player/CharDemo_AniScript.h"
#include "player/HealthSystem.h"
#include "player/PlayerCombat.h"
#include "player/PlayerMovement.h"
#include "player/UnitAnimator.h"
#include "ui/CharSelection.h"
#include "ui/CharacterSelection_fix.h"
#include "ui/MenuSelect_Manager.h"
#include "ui/Panel_Fly_Controler.h"
#include "ui/UICharSelectionPortrait.h"
#include "ui/UIManager.h"

using namespace kezo::platform;
using KEZO::GLOBAL_VALUE;
using KEZO::UICharSelectionPortrait;
using Lock = KEZO::UICharSelectionPortrait::LockStatus;

namespace {

// Records which menu steps ran: slot i calls Mark(i).
class MenuProbe : public Component {
    KEZO_COMPONENT(MenuProbe)
  public:
    // Kept in call order with repeats, so a test can compare the whole history of menu steps and
    // not just the last one.
    std::vector<int> marks;
    void Mark(int i) { marks.push_back(i); }
};
// The menu's events name their target by the strings "Mark" and "MenuProbe", so the method has to
// be registered under exactly that name.
KEZO_REGISTER(MenuProbe) {
    t.Method("Mark", &MenuProbe::Mark);
}

// Builds a small menu around the roster and keeps plain pointers into it. BuildMenu sets them all,
// and a test that sets up its own scene has to set panel itself before it calls button(). Once the
// engine is reset they point at nothing valid until they are assigned again.
struct CharRoster : kezo::testing::ScreensFixture {
    KEZO::UIManager* ui = nullptr;
    GameObject* rosterScreen = nullptr;
    RectTransform* panel = nullptr;
    KEZO::CharSelection* selection = nullptr;
    GameObject* continueButton = nullptr;
    KEZO::MenuSelect_Manager* menu = nullptr;
    MenuProbe* probe = nullptr;

    // The portrait's string fields are paths from the button's own object: "." is the button
    // itself, whose Image serves as the frame, and "Diamond/Price" is a grandchild. Renaming a
    // child here means changing the matching path too.
    void WriteButtonTemplate() {
        assets.Write("templates/RosterButton.json", R"({"name": "RosterButton",
          "components": [{"type": "RectTransform"}, {"type": "Image"},
            {"type": "UICharSelectionPortrait", "Textname": "Name", "bgName": "NameBg", "myUIChar": ".",
             "Border": ".", "BorderColorDefault": "#ffffff", "BorderColorOver": "#888888",
             "BorderColorHighlight": "#ff0000", "btnViewAds": "Ads", "btnDiamond": "Diamond",
             "btnLevel": "Level", "txtDiamond": "Diamond/Price", "txtLevel": "Level/Need"}],
          "children": [
            {"name": "Name", "components": [{"type": "Text"}]}, {"name": "NameBg"},
            {"name": "Ads"},
            {"name": "Diamond", "children": [{"name": "Price", "components": [{"type": "Text"}]}]},
            {"name": "Level", "children": [{"name": "Need", "components": [{"type": "Text"}]}]}]})");
    }

    // The menu: a screen manager with the roster screen (a CharSelection over the roster
    // container) and the "LevelSelection" screen, and the character menu with probe steps.
    void BuildMenu(const std::vector<kezo::testing::FighterSpec>& fighters, int reach = 1) {
        WriteButtonTemplate();
        Start(30, fighters);
        // Set before the UIManager exists, because the buttons take their level locks from this
        // value when they are made.
        GLOBAL_VALUE::levelReach(reach);
        GameObject* menuObject = Make("MenuSelect");
        probe = menuObject->AddComponent<MenuProbe>();
        // Three steps, each bound to Mark with its own index, so marks reads as the list of steps
        // that ran: {0, 2} means step 0 and then step 2.
        menu = AddConfigured<KEZO::MenuSelect_Manager>(menuObject, [&](KEZO::MenuSelect_Manager& m) {
            m.eventGame.resize(3);
            for (int i = 0; i < 3; ++i)
                m.eventGame[static_cast<size_t>(i)].Add(menuObject, "Mark", "MenuProbe", i);
        });
        GameObject* canvas = Make("UI");
        canvas->AddComponent<RectTransform>();
        rosterScreen = Make("CharacterSelection", canvas);
        GameObject* container = Make("CharBtn_Panel", rosterScreen);
        panel = container->AddComponent<RectTransform>();
        // The width of 500 must survive the building of the roster, while the height of 50 is only
        // a start value that gets replaced.
        panel->SetSizeDelta({500, 50});
        auto* grid = container->AddComponent<GridLayoutGroup>();
        // This spacing of 20 and the top padding of 30 both go into the panel height that the
        // tests work out, so changing either changes the expected numbers.
        grid->spacing = {0, 20};
        grid->padding.top = 30;
        continueButton = Make("Continue", rosterScreen);
        selection = AddConfigured<KEZO::CharSelection>(
            rosterScreen, [&](KEZO::CharSelection& s) { s.ContinueButton = continueButton; });
        GameObject* levels = Make("LevelSelection", canvas);
        // The strings in UIMenus are the keys that ShowMenu and GetPanel_by_Name are called with;
        // they match the object names here, but the pairing is made by this list.
        ui = AddConfigured<KEZO::UIManager>(canvas, [&](KEZO::UIManager& m) {
            m.UIMenus = {{"CharacterSelection", rosterScreen}, {"LevelSelection", levels}};
            m.charBtnPrefab = Resources::LoadTemplate("RosterButton");
            m.CharBtn_Panel = panel;
        });
        // One frame runs before the screen is asked for and one after it, so a test starts with
        // the buttons made, the roster showing and step 0 already marked.
        run().Step();
        ui->ShowMenu("CharacterSelection");
        run().Step();
    }
    // Buttons are found by object name, "btnChar" plus the index in the job, counted from 0. Gives
    // null when there is no such child, so tests assert on it before reading fields.
    UICharSelectionPortrait* button(int i) {
        Transform* t = panel->transform()->Find("btnChar" + std::to_string(i));
        return t ? t->gameObject()->GetComponent<UICharSelectionPortrait>() : nullptr;
    }
    // An unset reference counts as hidden. Only the object's own flag is read, so a part can be
    // "shown" under a hidden parent.
    static bool shown(const Ref<GameObject>& g) { return g && g->activeSelf(); }
};

TEST_F(CharRoster, LocksFollowTheShopCostTheLevelReachedAndPurchases) {
    struct Case {
        int cost;
        int reach;
        bool bought;
        Lock lock;
        const char* priceText;
        const char* levelText;
    };
    // The sign and size of the cost choose the lock: 0 is open, 999 asks for an ad, 1000 is a
    // price in diamonds, and a negative cost names a level. For -3 the level reached must be above
    // 3, so reach 3 is still locked and reach 4 is open. A purchase opens the fighter whatever the
    // cost.
    const Case cases[] = {
        {0, 1, false, Lock::noLock, "", ""},
        {999, 1, false, Lock::Lock_Ads, "", ""},
        {1000, 1, false, Lock::Lock_Diamonds, "1000", ""},
        {-3, 3, false, Lock::Lock_level, "", "3"},
        {-3, 4, false, Lock::noLock, "", ""},
        {50, 1, true, Lock::noLock, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cost " + std::to_string(c.cost) + " reach " + std::to_string(c.reach));
        WriteButtonTemplate();
        Start(30, {{"P1_Ryu_P", "Ryu", c.cost}});
        GLOBAL_VALUE::levelReach(c.reach);
        // The purchase is stored under the prefab name, not the displayed name, and has to be
        // there before the buttons are made.
        if (c.bought) GLOBAL_VALUE::Bought("P1_Ryu_P");
        // No CharSelection or menu is built here: the UIManager with a template and a panel is
        // enough to make the buttons.
        GameObject* canvas = Make("UI");
        GameObject* container = Make("Roster", canvas);
        panel = container->AddComponent<RectTransform>();
        ui = AddConfigured<KEZO::UIManager>(canvas, [&](KEZO::UIManager& m) {
            m.charBtnPrefab = Resources::LoadTemplate("RosterButton");
            m.CharBtn_Panel = panel;
        });
        run().Step();
        UICharSelectionPortrait* b = button(0);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->lockStatus, c.lock);
        EXPECT_EQ(b->isEnable, c.lock == Lock::noLock);
        EXPECT_EQ(shown(b->btnViewAds), c.lock == Lock::Lock_Ads);
        EXPECT_EQ(shown(b->btnDiamond), c.lock == Lock::Lock_Diamonds);
        EXPECT_EQ(shown(b->btnLevel), c.lock == Lock::Lock_level);
        // The name and its background appear only on an open fighter; a locked one shows its
        // unlock button instead.
        EXPECT_EQ(b->Textname->gameObject()->activeSelf(), c.lock == Lock::noLock);
        EXPECT_EQ(shown(b->bgName), c.lock == Lock::noLock);
        // The label that does not belong to the lock stays empty, as in the template, so a price
        // never turns up on a level lock.
        EXPECT_EQ(b->txtDiamond->text, c.priceText);
        EXPECT_EQ(b->txtLevel->text, c.levelText);
        // Ends this case's run before the next case writes its template and starts a new one.
        engine.reset();
    }
}

TEST_F(CharRoster, NamesButtonsAndPanelHeightComeFromTheJob) {
    // An empty second field leaves the name to be derived from the prefab name: "P1_Ryu_P" loses
    // "_P" to become "P1_Ryu", and then its prefix, leaving "Ryu". "AB_Kenji" comes with its name
    // given.
    BuildMenu({{"P1_Ryu_P", "", 0}, {"AB_Kenji", "Kenji", 0}, {"X_PQ_Mai_P", "", 0}});
    EXPECT_EQ(ui->charBTN_Data.size(), 3u);
    const char* names[] = {"Ryu", "Kenji", "Mai"};  // "X_PQ_Mai_P" without every "_P" is "XQ_Mai"
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(button(i)) << i;
        EXPECT_EQ(button(i)->Textname->text, names[i]);
        EXPECT_EQ(ui->charBTN_Data[static_cast<size_t>(i)].Textname, names[i]);
    }
    // For three buttons this is (20 + 100) x 3 + 30 + 100 = 490.
    EXPECT_FLOAT_EQ(panel->size().y, 120.0f * 3 + 30 + 100) << "(spacing + 100) x n + top + 100";
    EXPECT_FLOAT_EQ(panel->size().x, 500.0f) << "width kept";
    // The second half needs a fresh run with another job; the pointers from the first are stale
    // until BuildMenu sets them again.
    engine.reset();

    // With no fighters the button term drops out, and 30 + 100 = 130 remains.
    BuildMenu({});
    EXPECT_TRUE(ui->charBTN_Data.empty());
    EXPECT_EQ(panel->transform()->childCount(), 0);
    EXPECT_FLOAT_EQ(panel->size().y, 30.0f + 100.0f);
}

TEST_F(CharRoster, StatsAreWrittenIntoTheTemplatesBeforeAnySpawn) {
    // Has to exist before BuildMenu, since the stats are written, and logged, while the menu is
    // built.
    LogCapture log;
    kezo::testing::FighterSpec fighter{"P1_Ryu_P", "Ryu", 0};
    fighter.power = 3;
    fighter.speed = 2.5f;
    fighter.maxHP = 27;
    fighter.jump = 13.5f;
    BuildMenu({fighter});
    EXPECT_EQ(log.Count("PlayerMovement walkspeed = 9"), 1);
    // A fresh copy made after the menu is built: nothing sets stats on it here, so the values it
    // carries come from the changed template.
    GameObject* copy = Instantiate(Resources::LoadTemplate("Player/P1_Ryu_P"));
    auto* combat = copy->GetComponent<KEZO::PlayerCombat>();
    auto* movement = copy->GetComponent<KEZO::PlayerMovement>();
    auto* health = copy->GetComponent<KEZO::HealthSystem>();
    ASSERT_TRUE(combat && movement && health);
    // Damage climbs from the power of 3: punches deal 3, 4, 5, kicks start one higher at 4, 5, and
    // the jump kick deals 5.
    EXPECT_EQ(combat->PunchCombo[0].damage, 3);
    EXPECT_EQ(combat->PunchCombo[1].damage, 4);
    EXPECT_EQ(combat->PunchCombo[2].damage, 5);
    EXPECT_EQ(combat->KickCombo[0].damage, 4);
    EXPECT_EQ(combat->KickCombo[1].damage, 5);
    EXPECT_EQ(combat->JumpKickData.damage, 5);
    EXPECT_FLOAT_EQ(movement->walkSpeed, 2.5f);
    EXPECT_FLOAT_EQ(movement->ZSpeed, 2.0f);
    EXPECT_FLOAT_EQ(movement->JumpForce, 13.5f);
    EXPECT_EQ(health->MaxHp, 27);
    EXPECT_EQ(ui->charBTN_Data[0].Power, 3);
    EXPECT_FLOAT_EQ(ui->charBTN_Data[0].WalkSpeed, 2.5f);
}

TEST_F(CharRoster, PickingAnOpenFighterRecordsItAndRunsStepTwo) {
    BuildMenu({{"P1_Ryu_P", "Ryu", 0}, {"P2_Mai_P", "Mai", 500}, {"P3_Zed_P", "Zed", 0}});
    EXPECT_EQ(probe->marks, std::vector<int>{0});
    EXPECT_FALSE(continueButton->activeSelf());

    button(1)->OnClick();  // locked: ignored
    EXPECT_EQ(probe->marks, std::vector<int>{0});
    // Records the button's object name, not the prefab name, and runs no menu step: the marks
    // further down grow only by the two picks.
    button(1)->btnDiamondClick();  // its unlock button still works
    EXPECT_EQ(GLOBAL_VALUE::currentCharName_shop(), "btnChar1");

    // Two picks in a row: the second must release the first, and each runs step 2, which is why 2
    // appears twice in the marks.
    button(0)->OnClick();
    button(2)->OnClick();
    EXPECT_FALSE(button(0)->Selected);
    EXPECT_EQ(button(0)->Border->color, button(0)->BorderColorDefault);
    EXPECT_TRUE(button(2)->Selected);
    EXPECT_EQ(button(2)->Border->color, button(2)->BorderColorHighlight);
    EXPECT_EQ(button(2)->indexCharBTN_Data, 2);
    // Compared by address: the stored prefab is the loaded template itself, the one that carries
    // the written stats, and not a copy.
    EXPECT_EQ(KEZO::GlobalPlayerData::Player1Prefab.get(), Resources::LoadTemplate("Player/P3_Zed_P"));
    EXPECT_EQ(KEZO::GlobalPlayerData::PlayerName, "Zed");
    // The menu is given the prefab name, whereas PlayerName above holds the displayed one. The
    // demo models are looked up by this prefab name.
    EXPECT_EQ(menu->PlayerName_UICharSelection, "P3_Zed_P");
    EXPECT_EQ(probe->marks, (std::vector<int>{0, 2, 2}));
    EXPECT_TRUE(continueButton->activeSelf());

    // Select and Deselect only concern the frame's colour: an unpicked button takes the "over"
    // colour, while the picked one stays highlighted when focus leaves it.
    button(0)->Select();
    EXPECT_EQ(button(0)->Border->color, button(0)->BorderColorOver);
    button(2)->Deselect();
    EXPECT_EQ(button(2)->Border->color, button(2)->BorderColorHighlight)
        << "the selected one keeps its frame";
}

TEST_F(CharRoster, StickSteppingMovesOneButtonPerPushWithoutWrapping) {
    BuildMenu({{"P1_Ryu_P", "Ryu", 0}, {"P2_Mai_P", "Mai", 0}, {"P3_Zed_P", "Zed", 0}});
    ASSERT_EQ(selection->portraits.size(), 3u);
    auto selected = [&] {
        for (int i = 0; i < 3; ++i)
            if (button(i)->Selected) return i;
        return -1;
    };
    button(0)->OnClick();
    selection->InputEvent({-1, 0});  // left on the first: nothing
    EXPECT_EQ(selected(), 0);
    // The stick must come back to the centre before another push counts; without this the next
    // push would be taken as the first one still held.
    selection->InputEvent({0, 0});
    for (int frame = 0; frame < 5; ++frame)
        selection->InputEvent({1, 0.2f});  // held: one step
    EXPECT_EQ(selected(), 1);
    selection->InputEvent({0, 0});
    // This push goes from 1 to 2, the last button, so the next one has nowhere to go and must not
    // wrap round to 0.
    selection->InputEvent({1, 0});
    selection->InputEvent({0, 0});
    selection->InputEvent({1, 0});  // right on the last: nothing
    EXPECT_EQ(selected(), 2);
    selection->InputEvent({0, 0});
    selection->InputEvent({-1, 0});
    EXPECT_EQ(selected(), 1);
}

TEST_F(CharRoster, SteppingOverLockedFightersNeverLosesTheSelection) {
    // Open, ad-locked, open, level-locked (level 5 needed).
    BuildMenu(
        {{"P1_Ryu_P", "Ryu", 0}, {"P2_Mai_P", "Mai", 999}, {"P3_Zed_P", "Zed", 0}, {"P4_Kai_P", "Kai", -5}});
    ASSERT_EQ(selection->portraits.size(), 4u);
    auto selected = [&] {
        // Counts as well as finds, so that no selection and two selections at once both give -1
        // and fail the checks.
        int found = -1, count = 0;
        for (int i = 0; i < 4; ++i)
            if (button(i)->Selected) found = i, ++count;
        return count == 1 ? found : -1;
    };
    auto push = [&](float x) {
        // Each push is followed by a centred stick, so that every call counts as a new step.
        selection->InputEvent({x, 0});
        selection->InputEvent({0, 0});
    };
    button(0)->OnClick();
    push(1);
    EXPECT_EQ(selected(), 2) << "over the ad-locked fighter to the next open one";
    push(1);
    EXPECT_EQ(selected(), 2) << "only a locked fighter further on: the selection stays";
    EXPECT_EQ(KEZO::GlobalPlayerData::Player1Prefab->name(), "P3_Zed_P");
    // Going left from 2 skips the ad-locked 1 as well, so locked fighters are passed over in both
    // directions.
    push(-1);
    EXPECT_EQ(selected(), 0);
}

TEST_F(CharRoster, ReturnOpensLevelSelectionEvenWithoutAPick) {
    BuildMenu({{"P1_Ryu_P", "Ryu", 0}});
    auto* input = InputSystem::Install(run());
    // Only the press is queued, without a release, and it takes effect in the next Step. No button
    // has been clicked before it.
    InputEvent press;
    press.kind = InputEventKind::Key;
    press.key = KeyCode::Return;
    press.down = true;
    input->Queue(press);
    run().Step();
    EXPECT_TRUE(ui->GetPanel_by_Name("LevelSelection")->activeSelf());
    EXPECT_FALSE(rosterScreen->activeSelf());
}

TEST_F(CharRoster, UnlockingMakesTheFighterPickableAtOnce) {
    BuildMenu({{"P1_Ryu_P", "Ryu", 999}});
    EXPECT_FALSE(button(0)->isEnable);
    // Stores the purchase and updates the lock on the existing button; no rebuild of the roster is
    // needed.
    button(0)->Unclock_me();
    EXPECT_TRUE(GLOBAL_VALUE::isBought("P1_Ryu_P"));
    EXPECT_EQ(button(0)->lockStatus, Lock::noLock);
    EXPECT_FALSE(button(0)->Selected) << "picked only by a further click";
    button(0)->OnClick();
    EXPECT_TRUE(button(0)->Selected);
}

TEST_F(CharRoster, DemoModelsOnlyAnimateAndShowTheirStats) {
    BuildMenu({{"P1_Ryu_P", "Ryu", 0}, {"P2_Mai_P", "Mai", 0}});
    // BuildMenu leaves the menu's label and sliders unset, so they are attached here, before the
    // demo calls that fill them.
    GameObject* nameLabel = Make("CharName");
    menu->txtCharName = nameLabel->AddComponent<Text>();
    menu->sld_power = Make("Power")->AddComponent<Slider>();
    menu->sld_speed = Make("Speed")->AddComponent<Slider>();
    menu->Init_CharDemo();
    menu->Create_CharDemo();
    ASSERT_EQ(menu->charDemo_List.size(), 2u);
    run().Step();
    GameObject* first = menu->charDemo_List[0].get();
    GameObject* second = menu->charDemo_List[1].get();
    // The model bears the plain prefab name, which is also the form of the name it is selected by
    // below.
    EXPECT_EQ(first->name(), "P1_Ryu_P");
    EXPECT_TRUE(first->activeInHierarchy());
    EXPECT_FALSE(second->activeSelf());
    // The fighting, moving and health parts are gone from the model, so it cannot act as a
    // fighter; only the animator and its demo script are left to drive it.
    EXPECT_FALSE(first->GetComponent<KEZO::PlayerCombat>());
    EXPECT_FALSE(first->GetComponent<KEZO::PlayerMovement>());
    EXPECT_FALSE(first->GetComponent<KEZO::HealthSystem>());
    EXPECT_FALSE(first->GetComponentInChildren<KEZO::UnitAnimator>(true));
    Animator* animator = first->GetComponentInChildren<Animator>(true);
    ASSERT_TRUE(animator);
    EXPECT_TRUE(animator->GetComponent<KEZO::CharDemo_AniScript>());
    EXPECT_EQ(menu->aniCurrentChar.get(), animator);

    // Sets the choice directly instead of clicking. Hiding comes first, since
    // Show_CharDemo_Selected turns on just the chosen model and the old one would otherwise stay
    // visible.
    menu->PlayerName_UICharSelection = "P2_Mai_P";
    menu->Hide_AllCharDemo();
    menu->Show_CharDemo_Selected();
    EXPECT_EQ(menu->index_CurrentCharDemo, 1);
    EXPECT_TRUE(second->activeSelf());
    EXPECT_FALSE(first->activeSelf());
    menu->Show_CharParameter();
    EXPECT_EQ(menu->txtCharName->text, "Mai");
    // The sliders take fractions of a full scale, 5 for power and 3 for speed. The job here leaves
    // both stats at their defaults, 2 and 2.5, giving 0.4 and about 0.83.
    EXPECT_FLOAT_EQ(menu->sld_power->value(), 2.0f / 5.0f);
    EXPECT_FLOAT_EQ(menu->sld_speed->value(), 2.5f / 3.0f);
}

TEST_F(CharRoster, TheRosterScreenIsOpenedWhenNothingShowsIt) {
    BuildMenu({{"P1_Ryu_P", "Ryu", 0}});
    // BuildMenu has just opened the roster, so every screen is closed again to create the state in
    // which nothing shows it.
    ui->DisableAllScreens();
    LogCapture log;
    Make("Fix")->AddComponent<KEZO::CharacterSelection_fix>();
    // Brackets the delay: the screen is still closed after 0.45 seconds and open by 0.55, so the
    // check acts about half a second after it is added.
    RunFor(0.45f);
    EXPECT_FALSE(rosterScreen->activeSelf());
    RunFor(0.1f);
    EXPECT_TRUE(rosterScreen->activeSelf());
    // One line in the log means the check stepped in a single time and did not repeat.
    EXPECT_EQ(log.Count("not actived"), 1);
}

}  // namespace
