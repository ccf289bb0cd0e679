// What a level earned: the record kept from the level's start to its completion panel, the stars
// worked out from it and kept per level, and the panel that shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LevelFixture.h"
#include "level/LevelResults.h"
#include "platform/core/Time.h"
#include "player/HealthSystem.h"
#include "ui/Panel_LevelResults.h"

using namespace kezo::platform;
using KEZO::GLOBAL_VALUE;
using KEZO::LevelResult;
using KEZO::LevelResults;

namespace {

// A cleared level starts at one star and each feat adds one. Two feats already give 3, so with all
// three the sum of 4 is held at 3.
TEST(LevelResultsRules, OneStarForClearingAndOneForEachFeatUpToThree) {
    struct Case {
        bool health, time, combo;
        int stars;
    };
    for (const Case& c :
         {Case{false, false, false, 1}, Case{true, false, false, 2}, Case{false, true, false, 2},
          Case{false, false, true, 2}, Case{true, true, false, 3}, Case{true, true, true, 3}}) {
        LevelResult r;
        r.healthFeat = c.health;
        r.timeFeat = c.time;
        r.comboFeat = c.combo;
        EXPECT_EQ(LevelResults::StarsFor(r), c.stars) << c.health << c.time << c.combo;
    }
}

// Parts of a second are cut off, not rounded: 9.9 reads 0:09, and 135.4 is 2 minutes and 15
// seconds. Minutes run on past an hour, so 3600 reads 60:00, and a negative time reads as zero.
TEST(LevelResultsRules, TimesReadAsMinutesAndSeconds) {
    for (const auto& [seconds, text] : std::vector<std::pair<float, std::string>>{{0.0f, "0:00"},
                                                                                  {9.9f, "0:09"},
                                                                                  {61.0f, "1:01"},
                                                                                  {135.4f, "2:15"},
                                                                                  {3600.0f, "60:00"},
                                                                                  {-3.0f, "0:00"}})
        EXPECT_EQ(LevelResults::FormatTime(seconds), text) << seconds;
}

// Extends the level with a health system, a record keeper and a results panel. The test calls
// Build in place of StartEngine and BuildLevel.
struct LevelResultsLevel : kezo::testing::LevelFixture {
    LevelResults* results = nullptr;
    KEZO::Panel_LevelResults* panel = nullptr;
    KEZO::HealthSystem* health = nullptr;
    std::vector<Text*> stars;
    Text *diamonds = nullptr, *time = nullptr, *combo = nullptr, *hp = nullptr;

    // The level with the record keeper on its canvas and the results on its completion panel.
    void Build(int level) {
        StartEngine(30);
        GLOBAL_VALUE::currentLevel(level);
        BuildLevel();
        // Drops the pointers of the round before, whose objects belonged to an engine that is
        // gone.
        stars.clear();
        results = ui->gameObject()->AddComponent<LevelResults>();
        health = player->AddComponent<KEZO::HealthSystem>();
        // With 20 points, each one is worth 5 % in the health text.
        health->MaxHp = health->CurrentHp = 20;
        // The panel stays off while its component is added and its texts are assigned, so that it
        // first opens when the level is complete.
        panelComplete->SetActive(false);
        panel = panelComplete->AddComponent<KEZO::Panel_LevelResults>();
        for (int i = 0; i < 3; ++i) {
            stars.push_back(Make("Star" + std::to_string(i), panelComplete)->AddComponent<Text>());
            panel->stars.emplace_back(stars.back());
        }
        panel->txtDiamonds = diamonds = Make("Diamonds", panelComplete)->AddComponent<Text>();
        panel->txtTime = time = Make("Time", panelComplete)->AddComponent<Text>();
        panel->txtCombo = combo = Make("Combo", panelComplete)->AddComponent<Text>();
        panel->txtHealth = hp = Make("Health", panelComplete)->AddComponent<Text>();
        run().Step();
    }
    // Counts the stars whose colour is exactly the panel's lit colour.
    int Lit() const {
        int n = 0;
        for (const Text* s : stars)
            n += s->color == panel->starOn ? 1 : 0;
        return n;
    }
};

TEST_F(LevelResultsLevel, TheCompletionPanelShowsWhatTheLevelEarnedAndKeepsItsStars) {
    // The first case loses 15 of 20 points, chains 3 hits and takes 20 s: no feat, one star.
    // Losing 4, chaining 9 or finishing in 5 s each earns a feat. The last case reaches three
    // stars without a combo, through full health and a short time.
    struct Case {
        int hurt;       // health points lost, of 20
        int chain;      // the longest combo
        float seconds;  // time played
        int stars;
    };
    // Par time with no enemies to count: one enemy's 12 s.
    for (const Case& c :
         {Case{15, 3, 20, 1}, Case{4, 3, 20, 2}, Case{15, 9, 20, 2}, Case{15, 9, 5, 3}, Case{0, 0, 5, 3}}) {
        SCOPED_TRACE(std::to_string(c.hurt) + " hurt, " + std::to_string(c.chain) + " hits, " +
                     std::to_string(c.seconds) + " s");
        Build(3);
        // Added to whatever is already stored, so the "+7" on the panel proves that it shows what
        // the level earned and not the total.
        GLOBAL_VALUE::Diamond(GLOBAL_VALUE::Diamond() + 7);
        health->SubstractHealth(c.hurt);
        results->ReportCombo(c.chain);
        run().RunFor(c.seconds);
        controller->StartLevelComplete(0);
        run().Step();
        ASSERT_TRUE(panelComplete->activeSelf());
        const LevelResult& r = results->current();
        SCOPED_TRACE("seconds " + std::to_string(r.seconds) + " health " + std::to_string(r.healthLeft) +
                     " combo " + std::to_string(r.bestCombo));
        EXPECT_TRUE(results->finished());
        EXPECT_EQ(r.level, 3);
        EXPECT_EQ(r.stars, c.stars);
        EXPECT_EQ(diamonds->text, "+7");
        EXPECT_EQ(time->text, LevelResults::FormatTime(r.seconds));
        // The tolerance covers the few frames run before and after the timed stretch.
        EXPECT_NEAR(r.seconds, c.seconds, 0.1f);
        EXPECT_EQ(combo->text, std::to_string(c.chain));
        // Losing 4 points leaves 16, shown as 80%; losing 15 leaves 5, shown as 25%.
        EXPECT_EQ(hp->text, std::to_string((20 - c.hurt) * 5) + "%");
        EXPECT_EQ(GLOBAL_VALUE::Stars(3), c.stars);
        // The stars light one after another.
        EXPECT_EQ(Lit(), 0);
        // The wait covers the delay and three gaps with a little to spare, so that a fourth or
        // wrongly lit star would show as well.
        run().RunFor(panel->starDelay + panel->starGap * 3 + 0.1f);
        EXPECT_EQ(Lit(), c.stars);
        engine.reset();
    }
}

TEST_F(LevelResultsLevel, APoorerReplayKeepsTheBestStarsAndTheBestCombo) {
    Build(2);
    // The better results of an earlier play are stored first: 3 stars and a combo of 12.
    GLOBAL_VALUE::Stars(2, 3);
    GLOBAL_VALUE::BestCombo(2, 12);
    results->ReportCombo(5);
    // Leaves 1 point of 20, so the fighter is alive but earns nothing for health. With a combo of
    // 5 and more than 12 s played, clearing is worth a single star.
    health->SubstractHealth(19);
    run().RunFor(13.0f);  // past the par time
    controller->StartLevelComplete(0);
    run().Step();
    EXPECT_EQ(results->current().stars, 1);
    EXPECT_EQ(results->current().bestCombo, 5);
    EXPECT_EQ(GLOBAL_VALUE::Stars(2), 3);
    EXPECT_EQ(GLOBAL_VALUE::BestCombo(2), 12);
    // Closed: the record no longer changes, and a second panel reads the same one.
    results->ReportCombo(30);
    EXPECT_EQ(results->current().bestCombo, 5);
    EXPECT_EQ(results->Finish().stars, 1);
}

TEST_F(LevelResultsLevel, ANewLevelControllerStartsANewRecord) {
    Build(1);
    // Diamonds, a combo and 3 s of play are put into the first record, so that anything carried
    // over to the new one would show in the checks below.
    GLOBAL_VALUE::Diamond(GLOBAL_VALUE::Diamond() + 4);
    results->ReportCombo(6);
    run().RunFor(3.0f);
    // A restart: the scene's controller is a new one.
    Destroy(controllerObject);
    // Completes the removal before the next controller is made, so that the two do not exist side
    // by side.
    run().Step();
    GameObject* again = Make("GameManager2");
    again->AddComponent<KEZO::GameManager>();
    run().Step();
    EXPECT_EQ(results->current().bestCombo, 0);
    EXPECT_FALSE(results->finished());
    // The diamonds are counted from the new start, so the 4 gained earlier give 0, and the time is
    // under 0.1 s although 3 s were played before.
    results->Finish();
    EXPECT_EQ(results->current().diamonds, 0);
    EXPECT_LT(results->current().seconds, 0.1f);
}

// The newer keeper takes over the shared instance while it exists. When its object is destroyed
// the first one must be the instance again, or the level would be left without a record keeper.
TEST(LevelResultsKeeper, ADuplicateRemovedHandsTheKeepingBack) {
    kezo::testing::TestEngine engine("", false);
    GameObject* first = GameObject::Create("UI");
    auto* kept = first->AddComponent<LevelResults>();
    GameObject* second = GameObject::Create("UI");
    second->AddComponent<LevelResults>();
    EXPECT_NE(LevelResults::instance.get(), kept);
    Destroy(second);
    engine->Step();
    EXPECT_EQ(LevelResults::instance.get(), kept);
}

}  // namespace
