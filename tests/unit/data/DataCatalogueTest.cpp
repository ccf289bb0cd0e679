/*
 * Checks how the level catalogue and the game settings come into being: the defaults of fresh
 * records, the loading of authored JSON, and the errors a broken or absent file gives. Fixture
 * tests write files into a scratch directory, build an engine over it with Start, and then call
 * LevelData::Load, which hands out one shared instance. A failed load is seen as a null result
 * together with the captured log lines. The last test loads the shipped assets instead and follows
 * the indices that link jobs, characters, maps, music and enemies.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/GameSettings.h"
#include "data/LevelData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

using namespace KEZO;
namespace kp = kezo::platform;

namespace {

// The labels expected after a load, whatever the file says. Vectors compare element by element, so
// the order counts too.
const std::vector<std::string> kTabs = {"Game", "Player", "Enemy", "EnemyGroup", "Map", "Music"};
const std::vector<std::string> kGames = {"G1", "G2",  "G3",  "G4",  "G5",  "G6",  "G7", "G8",
                                         "G9", "G10", "G11", "G12", "G13", "G14", "G15"};

// An engine on a scratch assets directory; each test writes the files it needs first.
struct DataCatalogueFile : ::testing::Test {
    // Declared before the engine, so it is destroyed after it: the directory outlives the engine
    // that reads from it.
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;
    // The echo setting belongs to the log and not to the fixture, so TearDown has to switch it
    // back on for the tests that follow.
    void SetUp() override { kp::Log::SetEcho(false); }
    void TearDown() override { kp::Log::SetEcho(true); }
    // Kept out of SetUp so that a test can put its files in place before the engine exists. Files
    // written after this call are found as well, since the catalogue is read when Load asks for
    // it.
    void Start() { engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), false); }
};

// The records are built directly, without an engine or a file. These values matter to authored
// data too, because a member left out of the JSON keeps its default.
TEST(DataCatalogue, NewRecordsStartWithTheirDefaults) {
    Reskin_job_Setting s;
    EXPECT_FALSE(s.isPickupGame);
    EXPECT_TRUE(s.isReviveEnable);
    EXPECT_EQ(s.CameraPos, 1);
    EXPECT_EQ(s.KnockDown_Hit_P, 1);
    EXPECT_FLOAT_EQ(s.KnockDown_UP_P, 4.0f);
    EXPECT_FLOAT_EQ(s.KnockDown_Force_P, 3.0f);
    EXPECT_EQ(s.KnockDown_Hit_E, 2);
    EXPECT_FLOAT_EQ(s.KnockDown_UP_E, 4.0f);
    EXPECT_FLOAT_EQ(s.KnockDown_Force_E, 3.0f);
    EXPECT_EQ(s.NumberLevel, 30);

    CharacterData c;
    EXPECT_EQ(c.MaxHP, 20);
    EXPECT_EQ(c.Power, 2);
    EXPECT_FLOAT_EQ(c.Speed, 2.5f);
    EXPECT_FLOAT_EQ(c.Jump, 12.0f);
    EXPECT_FALSE(c.Prefab.wasAssigned());

    Enemy_Para p;
    EXPECT_EQ(p.Level, 1);
    EXPECT_EQ(p.MaxHp, 20);
    EXPECT_FLOAT_EQ(p.WalkSpeed, 1.2f);
    // Comparing the three damages as one vector prints them together when one is off.
    EXPECT_EQ(std::vector<int>({p.Damage_Attack1, p.Damage_Attack2, p.Damage_Attack3}),
              std::vector<int>({1, 2, 2}));
    EXPECT_FLOAT_EQ(p.HitZ_Range, 2.0f);
    EXPECT_FLOAT_EQ(p.DefendChance, 15.0f);

    GameSettings g;
    EXPECT_FLOAT_EQ(g.timeScale, 1.0f);
    EXPECT_EQ(g.framerate, 60);
    EXPECT_FALSE(g.showFPSCounter);
    EXPECT_FLOAT_EQ(g.MusicVolume, 0.7f);
    EXPECT_FLOAT_EQ(g.SFXVolume, 0.9f);
}

TEST_F(DataCatalogueFile, EveryLoadSharesOneCatalogueAndRebuildsTheLabels) {
    // Labels authored in the file are replaced, not kept.
    assets.Write("data/LevelData.json",
                 R"({"strTabsName": ["Old"], "strGameName": ["X", "Y"], "gameSelect": 0})");
    Start();
    auto first = LevelData::Load();
    ASSERT_NE(first, nullptr);
    // Load returns the same object again, so this stray label would still be there if the labels
    // were built only when the file is first read. The comparison with kTabs below therefore shows
    // that a repeated Load resets them.
    first->strTabsName.push_back("Scribble");
    auto second = LevelData::Load();
    EXPECT_EQ(second.get(), first.get());
    // Asking the resource cache by asset name must give the same object; a private copy inside
    // LevelData would fail here.
    EXPECT_EQ(second, kp::Resources::LoadAsset<LevelData>("LevelData"));
    EXPECT_EQ(second->strTabsName, kTabs);
    EXPECT_EQ(second->strGameName, kGames);
}

TEST_F(DataCatalogueFile, TemplatesIndicesAndNestedRecordsLoad) {
    // The reference "Player/Fighter1" in the catalogue below resolves to this file: the path is
    // relative to templates/ and has no extension.
    assets.Write("templates/Player/Fighter1.json", R"({"name": "Fighter1"})");
    // Covers both forms of a reference, null and a template path, and leaves out members such as
    // Power and MaxHp so that their defaults can be checked after the load.
    assets.Write("data/LevelData.json", R"({
        "charData": [{"name": "A", "Prefab": null}, {"name": "B", "Prefab": {"template": "Player/Fighter1"}, "MaxHP": 30}],
        "enermyData": [{"name": "Thug", "ThongSo_Enemy": {"Level": 4, "HitZ_Range": 2.5}, "Group1": 2, "Group2": 5}],
        "mapData": ["Level1"],
        "musicClip": [null],
        "gameSelect": 0,
        "myReskinJob": [{"GameName": "Demo", "GhiChú": "ghi chú",
            "myReskin_Job_Setting": {"NumberLevel": 1},
            "playerList": [{"charName": 1, "shopCost": 999}], "playerListLeng": 1,
            "enemy_Level_Scene": [{"sceneName": 0, "enemyGroup": 5, "music": 0}]}]})");
    Start();
    auto data = LevelData::Load();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->charData.size(), 2u);
    EXPECT_EQ(data->charData[0].Prefab.get(), nullptr);
    ASSERT_NE(data->charData[1].Prefab.get(), nullptr);
    EXPECT_EQ(data->charData[1].Prefab->name(), "Fighter1");
    // The reference leads to the template itself, not to an object created from it.
    EXPECT_TRUE(data->charData[1].Prefab->isTemplate());
    EXPECT_EQ(data->charData[1].MaxHP, 30);
    EXPECT_EQ(data->charData[1].Power, 2);  // missing members keep their defaults
    EXPECT_EQ(data->enermyData[0].ThongSo_Enemy.Level, 4);
    EXPECT_FLOAT_EQ(data->enermyData[0].ThongSo_Enemy.HitZ_Range, 2.5f);
    // Defaults also hold inside a nested record that is only partly written: Level and HitZ_Range
    // come from the file, MaxHp does not.
    EXPECT_EQ(data->enermyData[0].ThongSo_Enemy.MaxHp, 20);
    EXPECT_EQ(data->enermyData[0].Group2, 5);
    // A null clip keeps its place in the list. Dropping it would shift the later clips away from
    // the music indices that point at them.
    ASSERT_EQ(data->musicClip.size(), 1u);
    EXPECT_EQ(data->musicClip[0], nullptr);

    const Reskin_job& job = data->myReskinJob[data->gameSelect];
    EXPECT_EQ(job.GhiChú, "ghi chú");
    EXPECT_EQ(job.myReskin_Job_Setting.NumberLevel, 1);
    EXPECT_EQ(job.myReskin_Job_Setting.CameraPos, 1);
    const PlayerList& slot = job.playerList[0];
    // charName is an index into charData, not a name: slot 0 holds 1, which picks the second
    // character, "B".
    EXPECT_EQ(data->charData[slot.charName].name, "B");
    EXPECT_EQ(slot.shopCost, 999);
    // sceneName is likewise an index, here 0, the first entry of mapData.
    EXPECT_EQ(data->mapData[job.enemy_Level_Scene[0].sceneName], "Level1");
}

// One broken file and what its error must say. The reason needs to be only a part of the message,
// so a row can give a short fragment such as "expected" or the path of the absent template.
struct BadCatalogue {
    const char* text;
    const char* member;  // the member path the error must name
    const char* reason;
};

TEST_F(DataCatalogueFile, BrokenCatalogueNamesFileAndMember) {
    // List positions in the expected paths count from 0: the misspelt "nmae" sits in the second
    // character, so the error names charData[1].nmae. For a template that cannot be found, the
    // path names the member holding the reference and the reason names the template.
    const BadCatalogue cases[] = {
        {R"({"charData": [{"name": "A"}, {"nmae": "B"}]})", "charData[1].nmae", "unknown member"},
        {R"({"myReskinJob": [{"myReskin_Job_Setting": {"CameraPos": "one"}}]})",
         "myReskinJob[0].myReskin_Job_Setting.CameraPos", "expected a whole number"},
        {R"({"enermyData": [{"ThongSo_Enemy": {"WalkSpeed": true}}]})",
         "enermyData[0].ThongSo_Enemy.WalkSpeed", "expected"},
        {R"({"mapData": "Level1"})", "mapData", "expected a list"},
        {R"({"charData": [{"Prefab": {"template": "Player/Missing"}}]})", "charData[0].Prefab",
         "Player/Missing"},
        // A fighter's hit points as an unsigned 64-bit value once read as -1.
        {R"({"charData": [{"MaxHP": 18446744073709551615}]})", "charData[0].MaxHP",
         "expected a whole number in [-2147483648, 2147483647], found 18446744073709551615"},
        // What the game cannot run: it aborted making two billion levels' enemy pools.
        {R"({"myReskinJob": [{"myReskin_Job_Setting": {"NumberLevel": 2000000000}}]})",
         "myReskinJob[0].myReskin_Job_Setting.NumberLevel", "2000000000 is outside 1 to 1000"},
        {R"({"myReskinJob": [{"enemy_Level_Scene": [{}], "myReskin_Job_Setting": {"NumberLevel": 0}}]})",
         "myReskinJob[0].myReskin_Job_Setting.NumberLevel", "0 is outside 1 to 1000"},
        // The roster adds to a fighter's power; past the range the sum leaves int's.
        {R"({"charData": [{"Power": 2147483647}]})", "charData[0].Power", "is outside 0 to 100000"},
    };
    // One engine serves all rows, with the same file rewritten each time. A failed load must
    // therefore leave nothing behind, or a later row would not report its own member.
    Start();
    for (const BadCatalogue& c : cases) {
        SCOPED_TRACE(c.text);
        assets.Write("data/LevelData.json", c.text);
        // A fresh capture for each row, so the count of one line below covers this load alone.
        kp::LogCapture log;
        EXPECT_EQ(LevelData::Load(), nullptr);
        // ASSERT rather than EXPECT, because the next lines index the first entry and an empty log
        // would make that invalid.
        ASSERT_EQ(log.Lines().size(), 1u);
        const std::string& line = log.Lines()[0].text;
        EXPECT_EQ(log.Lines()[0].level, kp::LogLevel::Error);
        EXPECT_NE(line.find("data/LevelData.json"), std::string::npos) << line;
        // The colon and space mark the end of the path, so a message about a longer path, such as
        // one inside mapData, does not pass for mapData itself.
        EXPECT_NE(line.find(std::string(c.member) + ": "), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    }
}

TEST_F(DataCatalogueFile, MissingCatalogueIsReportedAndAFixedFileLoadsLater) {
    Start();
    kp::LogCapture log;
    EXPECT_EQ(LevelData::Load(), nullptr);
    // The message quotes the first log line only when there is one; indexing an empty list would
    // be invalid.
    EXPECT_TRUE(log.Contains("LevelData")) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    // The file appears while the same engine is running, so the earlier failure must not be
    // remembered. A single member is enough for a valid catalogue.
    assets.Write("data/LevelData.json", R"({"gameSelect": 0})");
    EXPECT_NE(LevelData::Load(), nullptr);
}

// The catalogue and settings shipped in assets/ load and index consistently.
TEST(DataCatalogue, ShippedAssetsAreConsistent) {
    kp::Log::SetEcho(false);
    kezo::testing::TestEngine engine{"", false};
    kp::LogCapture log;
    auto data = LevelData::Load();
    auto settings = GameSettings::Load();
    // Restored before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // skip a later restore. There is no fixture here to do it.
    kp::Log::SetEcho(true);
    ASSERT_NE(data, nullptr) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    ASSERT_NE(settings, nullptr) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_FLOAT_EQ(settings->timeScale, 1.0f);
    EXPECT_EQ(settings->framerate, 60);

    ASSERT_GE(data->gameSelect, 0);
    ASSERT_LT(data->gameSelect, static_cast<int>(data->myReskinJob.size()));
    for (const Reskin_job& job : data->myReskinJob) {
        SCOPED_TRACE(job.GameName);
        // The stored length may be smaller than the list but must not run past its end.
        EXPECT_LE(job.playerListLeng, static_cast<int>(job.playerList.size()));
        for (const PlayerList& slot : job.playerList) {
            EXPECT_GE(slot.charName, 0);
            EXPECT_LT(slot.charName, static_cast<int>(data->charData.size()));
        }
        // Each level up to NumberLevel needs an entry: a job with 30 levels needs at least 30 of
        // them, and spare ones are allowed.
        EXPECT_GE(static_cast<int>(job.enemy_Level_Scene.size()), job.myReskin_Job_Setting.NumberLevel);
        for (const Enemy_Level_Scene& level : job.enemy_Level_Scene) {
            EXPECT_LT(level.sceneName, static_cast<int>(data->mapData.size()));
            EXPECT_LT(level.music, static_cast<int>(data->musicClip.size()));
            // An enemy belongs to a level if either of its groups matches. One with Group1 2 and
            // Group2 5 counts for levels of group 2 and of group 5, and it counts once even when
            // both groups match. Without a single enemy at Level 1 the level fails the check.
            int tier1 = 0;
            for (const EnemyData& e : data->enermyData)
                if ((e.Group1 == level.enemyGroup || e.Group2 == level.enemyGroup) &&
                    e.ThongSo_Enemy.Level == 1)
                    ++tier1;
            EXPECT_GT(tier1, 0) << "level with enemy group " << level.enemyGroup << " has no tier-1 enemy";
        }
    }
}

}  // namespace
