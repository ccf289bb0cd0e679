// Level selection: the buttons by level reached, a tap on an open level, the level caption.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "data/Master.h"
#include "level/UILevelSelection.h"
#include "level/UILevelStars.h"
#include "level/UILevelbutton.h"
#include "level/txtLevel_Control.h"
#include "platform/core/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/UIFader.h"
#include "ui/UIManager.h"

using namespace kezo::platform;
using KEZO::GLOBAL_VALUE;
using KEZO::UILevelbutton;

namespace {

// Builds the level selection in a bare engine and checks what its buttons show and do for a given
// level reached. A test writes the button template, starts the engine with a number of levels,
// stores the progress in GLOBAL_VALUE and then calls BuildScreen, which needs the template to
// exist. `screen` and `content` point into the running engine, so after an engine.reset() they
// mean nothing until the next BuildScreen.
struct LevelSelect : kezo::testing::ScreensFixture {
    GameObject* screen = nullptr;
    GameObject* content = nullptr;

    // The component's fields name the children they bind to, so "Number" and "Lock" must match the
    // child names. The text starts as "?" so that an empty caption proves the button cleared it.
    void WriteButtonTemplate() {
        assets.Write("templates/LevelButton.json", R"({"name": "LevelButton", "components": [
            {"type": "UILevelbutton", "txtLevel": "Number", "objLock": "Lock"}],
          "children": [{"name": "Number", "components": [{"type": "Text", "text": "?"}]}, {"name": "Lock"}]})");
    }
    // The selection screen, built when it first becomes active.
    KEZO::UILevelSelection* BuildScreen() {
        Make("Master")->AddComponent<KEZO::Master>();
        screen = Make("LevelSelection");
        content = Make("Content", screen);
        return AddConfigured<KEZO::UILevelSelection>(screen, [&](KEZO::UILevelSelection& s) {
            s.btnLevel_parent = content->transform();
            s.btnLevel_prefabs = Resources::LoadTemplate("LevelButton");
        });
    }
    // The live buttons in child order, so level n sits at index n - 1. Children already marked for
    // destruction are skipped, as they can still hang under the container after a rebuild.
    std::vector<UILevelbutton*> Buttons() {
        std::vector<UILevelbutton*> out;
        for (Transform* child : content->transform()->children())
            if (!child->gameObject()->destroyRequested())
                out.push_back(child->gameObject()->GetComponent<UILevelbutton>());
        return out;
    }
};

TEST_F(LevelSelect, ButtonsOpenUpToTheLevelReached) {
    struct Case {
        int levels, reach, open;
    };
    // `open` is the smaller of the two numbers: a reach of 9 in a job of 5 levels opens 5.
    for (const Case& c : {Case{30, 1, 1}, Case{30, 7, 7}, Case{5, 9, 5}}) {
        SCOPED_TRACE(std::to_string(c.reach) + " of " + std::to_string(c.levels));
        WriteButtonTemplate();
        Start(c.levels);
        GLOBAL_VALUE::levelReach(c.reach);
        auto* selection = BuildScreen();
        Make("Stale", content);  // what a rebuild finds under the container goes
        // A second build over the filled container: the count below holds only if the new buttons
        // replace what was there, "Stale" included, instead of adding to it.
        selection->BuildButtons();
        run().Step();
        std::vector<UILevelbutton*> buttons = Buttons();
        ASSERT_EQ(static_cast<int>(buttons.size()), c.levels);
        EXPECT_EQ(selection->levelTotal, c.levels);
        // The reach is kept as stored, 9 of 5 included; only the opening of buttons is bounded by
        // the level count.
        EXPECT_EQ(selection->levelReach, c.reach);
        for (int n = 1; n <= c.levels; ++n) {
            UILevelbutton* b = buttons[static_cast<size_t>(n - 1)];
            const bool open = n <= c.open;
            EXPECT_EQ(b->level, n);
            EXPECT_EQ(b->isEnable, open) << n;
            EXPECT_EQ(b->txtLevel->text, open ? std::to_string(n) : "") << n;
            EXPECT_EQ(b->objLock->activeSelf(), !open) << n;
        }
        engine.reset();
    }
}

TEST_F(LevelSelect, TappingAnOpenLevelStoresItFadesAndLoadsItsMap) {
    WriteButtonTemplate();
    Start(30);
    GLOBAL_VALUE::levelReach(5);
    // A known start value, so a locked tap that stored its level would show.
    GLOBAL_VALUE::currentLevel(1);
    GameObject* canvas = Make("UI");
    GameObject* faderObject = Make("Fader", canvas);
    auto* fader = faderObject->AddComponent<KEZO::UIFader>();
    fader->img = faderObject->AddComponent<Image>();
    fader->img->SetEnabled(false);  // a clear screen
    AddConfigured<KEZO::UIManager>(canvas, [&](KEZO::UIManager& m) { m.UI_fader = fader; });
    BuildScreen();
    run().Step();
    std::vector<UILevelbutton*> buttons = Buttons();

    buttons[7]->btnLevel_Click();  // locked: nothing at all
    // Longer than the 0.51 s an open level needs below to fade and load, so a late reaction would
    // be caught too.
    RunFor(0.6f);
    EXPECT_EQ(GLOBAL_VALUE::currentLevel(), 1);
    EXPECT_FALSE(fader->img->enabled());
    EXPECT_EQ(sceneLoads, 0);

    // Index 4 is level 5, the last one open at a reach of 5.
    buttons[4]->btnLevel_Click();
    EXPECT_EQ(GLOBAL_VALUE::currentLevel(), 5) << "before the scene changes";
    // By 0.31 s the fader is opaque while the old screen still stands; the load comes only after
    // that, by 0.51 s.
    RunFor(0.31f);
    EXPECT_FLOAT_EQ(fader->img->color.a, 1.0f);
    EXPECT_TRUE(screen->activeSelf());
    EXPECT_EQ(sceneLoads, 0);
    RunFor(0.2f);
    EXPECT_EQ(sceneLoads, 1);
    // The scene is Level1 although level 5 was tapped: the chosen number travels in currentLevel,
    // not in the scene name.
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Level1");
}

TEST_F(LevelSelect, OpenLevelsShowTheirStoredStarsAndTheNextLevelIsMarked) {
    assets.Write("templates/LevelButton.json", R"({"name": "LevelButton", "components": [
        {"type": "UILevelbutton", "txtLevel": "Number", "objLock": "Lock"},
        {"type": "UILevelStars", "txtStars": "Stars", "objNext": "Next"}],
      "children": [{"name": "Number", "components": [{"type": "Text"}]}, {"name": "Lock"},
                   {"name": "Stars", "components": [{"type": "Text", "text": "?"}]}, {"name": "Next"}]})");
    struct Case {
        int reach;
        std::vector<int> stars;  // stored for levels 1, 2, ...
        std::vector<std::string> shown;
        int next;  // 0: none marked
    };
    // With reach 3 and stars {2, 0, 0, 3}, level 4 is locked and stays blank despite its stored 3,
    // and level 3 is next. The last case expects levels 2 to 4 blank right after a case that
    // stored stars for all four, so stars must not outlive a Start.
    const std::vector<Case> cases = {
        {1, {}, {"", "", "", ""}, 1},
        {3, {3, 1}, {"★★★", "★☆☆", "", ""}, 3},
        {3, {2, 0, 0, 3}, {"★★☆", "", "", ""}, 3},           // a locked level shows no stars
        {4, {1, 2, 3, 2}, {"★☆☆", "★★☆", "★★★", "★★☆"}, 0},  // the last level cleared: nothing next
        {9, {3}, {"★★★", "", "", ""}, 4},  // reach past a shorter job: its last level is next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("reach " + std::to_string(c.reach));
        Start(4);
        GLOBAL_VALUE::levelReach(c.reach);
        for (size_t i = 0; i < c.stars.size(); ++i)
            GLOBAL_VALUE::Stars(static_cast<int>(i) + 1, c.stars[i]);
        BuildScreen();
        run().Step();
        run().Step();
        const std::vector<UILevelbutton*> buttons = Buttons();
        ASSERT_EQ(buttons.size(), 4u);
        int marked = 0;
        for (UILevelbutton* b : buttons) {
            auto* stars = b->GetComponent<KEZO::UILevelStars>();
            EXPECT_EQ(stars->txtStars->text, c.shown[static_cast<size_t>(b->level - 1)]) << b->level;
            // A second mark turns `marked` into -1 and further ones keep it there, which equals no
            // expected value; two marked levels therefore fail even if one is right.
            if (stars->objNext->activeSelf()) marked = marked ? -1 : b->level;
        }
        EXPECT_EQ(marked, c.next);
        engine.reset();
    }
}

// No stars gives an empty text, not three hollow ones, and a count above three is cut to three.
TEST(LevelStars, StarTextFillsThreePlaces) {
    EXPECT_EQ(KEZO::UILevelStars::StarText(0), "");
    EXPECT_EQ(KEZO::UILevelStars::StarText(1), "★☆☆");
    EXPECT_EQ(KEZO::UILevelStars::StarText(3), "★★★");
    EXPECT_EQ(KEZO::UILevelStars::StarText(5), "★★★");
}

TEST_F(LevelSelect, CaptionReadsTheLevelAndGoesAfterTwoAndAHalfSeconds) {
    Start(30);
    GLOBAL_VALUE::currentLevel(5);
    GameObject* caption = Make("txtLevel_Canvas");
    GameObject* label = Make("txtLevel", caption);
    label->AddComponent<Text>();
    label->AddComponent<KEZO::txtLevel_Control>();
    // Watches the parent canvas: the control sits on the label, yet the whole caption has to go.
    Ref<GameObject> ref(caption);
    run().Step();
    EXPECT_EQ(label->GetComponent<Text>()->text, "LEVEL : 5");
    // 2.4 s plus the first step is still short of 2.5 s; the next 0.15 s passes it.
    RunFor(2.4f);
    EXPECT_TRUE(ref);
    RunFor(0.15f);
    EXPECT_FALSE(ref);
}

}  // namespace
