/*
 * Checks the rules of the game catalogue from two sides. The fixture builds a small sound
 * catalogue in memory, and its tests break one rule at a time and expect exactly one problem that
 * names the file and the field. The last part writes asset folders to disk and runs the game and
 * ad validators over them, so that reading the files is covered too. Log echo is global, so
 * whoever turns it off turns it on again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "boot/AdAssetsValidator.h"
#include "data/CatalogueValidator.h"
#include "data/LevelData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace {

namespace kp = kezo::platform;
using KEZO::LevelData;

// Only a label that the check puts in front of its messages; the fixture's catalogue is built in
// memory and not read from this path.
const char* kFile = "assets/data/LevelData.json";

// Two fighters, a tier-1 and a boss enemy in group 1, two maps, one job of two levels.
struct ValidateCatalogue : ::testing::Test {
    // Declared before the catalogue so that it is destroyed after it: the catalogue's entries
    // refer to a game object created while this engine runs.
    kezo::testing::TestEngine engine{"", false};
    LevelData data;
    std::vector<std::string> build{"Boot", "Menu", "Level_Street", "Level_Dock"};

    void SetUp() override {
        kp::Log::SetEcho(false);
        // One object serves as the template of every fighter and enemy, since the rule tested here
        // asks only that a template is present.
        kp::GameObject* body = kp::GameObject::Create("Body");
        data.charData.resize(2);
        for (auto& c : data.charData)
            c.Prefab = body;
        data.enermyData.resize(2);
        for (auto& e : data.enermyData) {
            e.Prefab = body;
            e.Group1 = 1;
        }
        // Tier 4 makes this the boss. The first entry keeps its default tier and is the tier-1
        // enemy that a played group must have.
        data.enermyData[1].ThongSo_Enemy.Level = 4;
        data.mapData = {"Level_Street", "Level_Dock"};
        data.musicClip.resize(2);
        KEZO::Reskin_job job;
        job.myReskin_Job_Setting.NumberLevel = 2;
        // Each pair is a fighter index and a shop cost. With two levels, -1 is the only negative
        // cost that passes; -2 is already refused below.
        job.playerList = {{0, 0}, {1, -1}};
        job.playerListLeng = 2;
        // Level 1 uses map 0 and clip 0, level 2 uses map 1 and clip 1, and both play group 1.
        // Both indices stay inside the two-entry lists, so raising any of them by enough breaks
        // just one rule.
        job.enemy_Level_Scene = {{0, 1, 0}, {1, 1, 1}};
        data.myReskinJob.push_back(job);
    }
    void TearDown() override { kp::Log::SetEcho(true); }
    std::vector<std::string> Check() { return KEZO::CheckCatalogue(data, build, kFile); }
};

// The base of the test below: exactly one problem per broken rule means something only if the
// untouched catalogue has none.
TEST_F(ValidateCatalogue, SoundCatalogueHasNoProblems) {
    EXPECT_TRUE(Check().empty());
}

TEST_F(ValidateCatalogue, EachBrokenRuleNamesFileAndField) {
    struct Case {
        const char* field;
        std::function<void(LevelData&)> breakIt;
    };
    // A level count outside 1 to 1000 must give the range problem alone, without a second line
    // about the number of entries, whereas 3 is in range and is reported against the two entries.
    // Large stats are printed in short floating form, so 2147483647 shows as 2.14748e+09.
    const std::vector<Case> cases = {
        {"gameSelect: 1 is out of range", [](LevelData& d) { d.gameSelect = 1; }},
        {"gameSelect_review: -1 is out of range", [](LevelData& d) { d.gameSelect_review = -1; }},
        {"myReskinJob[0].playerList[1].charName: 2 is out of range",
         [](LevelData& d) { d.myReskinJob[0].playerList[1].charName = 2; }},
        {"myReskinJob[0].playerListLeng: 3", [](LevelData& d) { d.myReskinJob[0].playerListLeng = 3; }},
        {"myReskinJob[0].enemy_Level_Scene: has 2 entries but NumberLevel is 3",
         [](LevelData& d) { d.myReskinJob[0].myReskin_Job_Setting.NumberLevel = 3; }},
        {"myReskinJob[0].myReskin_Job_Setting.NumberLevel: 2000000000 is outside 1 to 1000",
         [](LevelData& d) { d.myReskinJob[0].myReskin_Job_Setting.NumberLevel = 2000000000; }},
        {"myReskinJob[0].myReskin_Job_Setting.NumberLevel: 1001 is outside 1 to 1000",
         [](LevelData& d) { d.myReskinJob[0].myReskin_Job_Setting.NumberLevel = 1001; }},
        {"myReskinJob[0].enemy_Level_Scene[1].sceneName: 2 is out of range (mapData has 2",
         [](LevelData& d) { d.myReskinJob[0].enemy_Level_Scene[1].sceneName = 2; }},
        {"myReskinJob[0].enemy_Level_Scene[0].music: 5 is out of range (musicClip",
         [](LevelData& d) { d.myReskinJob[0].enemy_Level_Scene[0].music = 5; }},
        {"enemy_Level_Scene[1].sceneName: map scene 'Level_Yard'",
         [](LevelData& d) { d.mapData[1] = "Level_Yard"; }},
        {"enemy_Level_Scene[1].enemyGroup: group 2 fields no tier-1 enemy",
         [](LevelData& d) { d.myReskinJob[0].enemy_Level_Scene[1].enemyGroup = 2; }},
        {"playerList[0].shopCost: -2", [](LevelData& d) { d.myReskinJob[0].playerList[0].shopCost = -2; }},
        {"enermyData[0].Prefab: no template", [](LevelData& d) { d.enermyData[0].Prefab = nullptr; }},
        {"charData[1].Prefab: no template", [](LevelData& d) { d.charData[1].Prefab = nullptr; }},
        // Stats the fight relies on.
        {"charData[0].MaxHP: 0 is outside 1 to 100000", [](LevelData& d) { d.charData[0].MaxHP = 0; }},
        {"charData[1].Power: 2.14748e+09 is outside 0 to 100000",
         [](LevelData& d) { d.charData[1].Power = 2147483647; }},
        {"charData[0].Speed: -1 is outside 0 to 1000", [](LevelData& d) { d.charData[0].Speed = -1; }},
        {"enermyData[1].ThongSo_Enemy.DefendChance: 150 is outside 0 to 100",
         [](LevelData& d) { d.enermyData[1].ThongSo_Enemy.DefendChance = 150; }},
        {"enermyData[0].ThongSo_Enemy.Damage_Attack2: -5 is outside 0 to 100000",
         [](LevelData& d) { d.enermyData[0].ThongSo_Enemy.Damage_Attack2 = -5; }},
        {"myReskinJob[0].myReskin_Job_Setting.KnockDown_Hit_E: 0 is outside 1 to 100000",
         [](LevelData& d) { d.myReskinJob[0].myReskin_Job_Setting.KnockDown_Hit_E = 0; }},
    };
    // Each case starts from this copy, so a rule broken by one case cannot add a problem to the
    // next.
    const LevelData sound = data;
    for (const Case& c : cases) {
        data = sound;
        c.breakIt(data);
        std::vector<std::string> problems = Check();
        // Stops here unless there is exactly one problem, because the lines below read the first
        // entry.
        ASSERT_EQ(problems.size(), 1u) << c.field << (problems.empty() ? "" : ": " + problems[0]);
        // rfind with position 0 matches only at the start, so this tests that the line begins with
        // the file name.
        EXPECT_EQ(problems[0].rfind(std::string(kFile) + ": ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.field), std::string::npos) << problems[0];
    }
}

TEST_F(ValidateCatalogue, UnusedEntriesMayLackTemplatesAndTiers) {
    // A boss-only group is fine as long as no level plays it; an unshown fighter may lack a body.
    data.enermyData.push_back(data.enermyData[1]);
    data.enermyData.back().Group1 = 7;
    data.enermyData.back().Prefab = nullptr;
    // The new fighter has index 2, and the roster points only at 0 and 1, so its missing template
    // does not count.
    data.charData.push_back({});
    EXPECT_TRUE(Check().empty());
}

TEST(ValidateShopCost, AcceptsOnlyCostsTheMenuUnderstands) {
    struct Case {
        int cost;
        bool sensible;
    };
    // Costs are checked for a job of 30 levels. Positive costs end at 99999, and negative ones at
    // -29, one short of the level count.
    for (Case c : std::vector<Case>{{0, true},
                                    {999, true},
                                    {150, true},
                                    {99999, true},
                                    {100000, false},
                                    {-1, true},
                                    {-29, true},
                                    {-30, false},
                                    {-1000, false}})
        EXPECT_EQ(KEZO::IsSensibleShopCost(c.cost, 30), c.sensible) << c.cost;
}

}  // namespace

namespace {

// True if at least one problem contains the text, wherever it stands in the line and whatever else
// was reported.
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
    for (const std::string& p : problems)
        if (p.find(text) != std::string::npos) return true;
    return false;
}

// Runs both validators over the folder and collects their problems in one list. Each call makes a
// new engine, so a test can change the files and run it again.
std::vector<std::string> RunValidators(const kezo::testing::TempDir& assets) {
    kezo::testing::TestEngine engine{assets.str(), false};
    std::vector<std::string> problems;
    KEZO::ValidateGameAssets(assets.str(), problems);
    PelkMobileAds::ValidateAdAssets(assets.str(), problems);
    return problems;
}

// The registered check reads the folder it is given: its catalogue, and the settings beside it.
TEST(ValidateGameData, RegisteredCheckReadsTheFoldersCatalogue) {
    kp::Log::SetEcho(false);
    kezo::testing::TempDir assets;
    // With an empty job list no index is valid, so gameSelect 2 is out of range. The game settings
    // file is left out on purpose, because its absence must be reported as well.
    assets.Write("data/LevelData.json", R"({"gameSelect": 2, "myReskinJob": []})");
    std::vector<std::string> problems = RunValidators(assets);
    EXPECT_TRUE(
        Mentions(problems, "LevelData.json: gameSelect: 2 is out of range (myReskinJob has 0 entries)"));
    EXPECT_TRUE(Mentions(problems, "GameSettings.json")) << "a catalogue without its game settings passed";

    // Values the game cannot run with, as a hostile copy of the assets had them.
    assets.Write("data/GameSettings.json", R"({"timeScale": 1e30, "framerate": 0, "SFXVolume": 2})");
    // The catalogue in the folder is unchanged; only the settings file was added, and its three
    // values are each reported under their own field.
    problems = RunValidators(assets);
    EXPECT_TRUE(Mentions(problems, "GameSettings.json: timeScale: "));
    EXPECT_TRUE(Mentions(problems, "GameSettings.json: framerate: 0 is outside 1 to 1000"));
    EXPECT_TRUE(Mentions(problems, "GameSettings.json: SFXVolume: 2.000000 is outside 0 to 1"));

    // A folder with a build list but no catalogue is accepted as it is: the check must not
    // complain about LevelData there.
    kezo::testing::TempDir engineOnly;
    engineOnly.Write("build.json", R"({"scenes": []})");
    EXPECT_FALSE(Mentions(RunValidators(engineOnly), "LevelData"));
    kp::Log::SetEcho(true);
}

}  // namespace
