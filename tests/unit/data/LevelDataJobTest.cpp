// The job override of a desktop run (--job): every load of the catalogue reports the chosen job as
// its gameSelect, so the roster, the level controller and the level scene lookup agree on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestSupport.h"
#include "app/TraceRun.h"
#include "data/LevelData.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

using namespace KEZO;
namespace kp = kezo::platform;

namespace {

// Two jobs over two maps: the shipped job 1 starts on map B, job 0 on map A.
constexpr const char* kCatalogue = R"({
    "mapData": ["Map_A", "Map_B"],
    "gameSelect": 1,
    "myReskinJob": [
        {"GameName": "Zero", "myReskin_Job_Setting": {"NumberLevel": 2},
         "enemy_Level_Scene": [{"sceneName": 0}, {"sceneName": 1}]},
        {"GameName": "One", "myReskin_Job_Setting": {"NumberLevel": 2},
         "enemy_Level_Scene": [{"sceneName": 1}, {"sceneName": 0}]}]})";

struct LevelDataJob : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;
    void SetUp() override {
        kp::Log::SetEcho(false);
        assets.Write("data/LevelData.json", kCatalogue);
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), false);
    }
    void TearDown() override {
        LevelData::SelectJob(-1);
        engine.reset();
        kp::Log::SetEcho(true);
    }
};

TEST_F(LevelDataJob, OverrideReachesEveryLoadAndClearingRestoresTheShippedJob) {
    auto shipped = LevelData::Load();
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->gameSelect, 1);
    EXPECT_EQ(LevelData::SelectedJob(), -1);
    EXPECT_EQ(TraceRun::LevelScene(1), "Map_B");

    // Set after a first load: the shared instance the earlier reader holds follows it too.
    LevelData::SelectJob(0);
    EXPECT_EQ(LevelData::SelectedJob(), 0);
    auto chosen = LevelData::Load();
    EXPECT_EQ(chosen.get(), shipped.get());
    EXPECT_EQ(chosen->gameSelect, 0);
    EXPECT_EQ(TraceRun::LevelScene(1), "Map_A");
    EXPECT_EQ(TraceRun::LevelScene(2), "Map_B");

    // Any negative value means "no override", and the authored index comes back.
    LevelData::SelectJob(-7);
    EXPECT_EQ(LevelData::SelectedJob(), -1);
    EXPECT_EQ(LevelData::Load()->gameSelect, 1);
    EXPECT_EQ(TraceRun::LevelScene(1), "Map_B");
}

TEST_F(LevelDataJob, OverrideSurvivesAFreshLoadOfTheAsset) {
    LevelData::SelectJob(0);
    ASSERT_NE(LevelData::Load(), nullptr);
    kp::Resources::Clear();
    auto reloaded = LevelData::Load();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->gameSelect, 0);
    EXPECT_EQ(reloaded->shippedGameSelect, 1);
}

TEST_F(LevelDataJob, HasJobNamesOnlyEntriesOfTheJobList) {
    auto data = LevelData::Load();
    ASSERT_NE(data, nullptr);
    for (const auto& [job, has] : {std::pair{-1, false}, {0, true}, {1, true}, {2, false}})
        EXPECT_EQ(data->HasJob(job), has) << job;
}

}  // namespace
