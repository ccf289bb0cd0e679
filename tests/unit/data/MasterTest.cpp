/*
 * Exercises the Master component: the first one created becomes the shared instance, takes the
 * selected job from the catalogue, and stays in place when a scene brings another. It also turns a
 * level entry into the name of its map. The fixture writes a small catalogue and a scene holding
 * its own Master before the engine starts, and captured log lines show how often setup ran and
 * which lookups failed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/Master.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"

using namespace kezo::platform;
using KEZO::Master;

namespace {

struct MasterRoster : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;
    void SetUp() override {
        Log::SetEcho(false);
        // gameSelect 1 picks the second job, "Played". Its last entry points at map 9 although
        // there are three maps, which gives the lookup test an index without a map.
        assets.Write("data/LevelData.json", R"({"mapData": ["Map0", "Map1", "Map2"], "gameSelect": 1,
            "myReskinJob": [{"GameName": "Other"},
                            {"GameName": "Played", "enemy_Level_Scene": [{"sceneName": 2}, {"sceneName": 0}, {"sceneName": 9}]}]})");
        assets.Write(
            "scenes/Again.json",
            R"({"name": "Again", "objects": [{"name": "Roster", "components": [{"type": "Master"}]}]})");
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), false);
    }
    void TearDown() override {
        // The engine goes first, so that anything it logs while shutting down is still muted.
        engine.reset();
        Log::SetEcho(true);
    }
};

TEST_F(MasterRoster, TheFirstOneHoldsTheSelectedJobAndSurvivesSceneLoads) {
    // Capture begins before the component is added, because its message is logged during
    // AddComponent.
    LogCapture log;
    GameObject* first = GameObject::Create("Roster");
    Master* master = first->AddComponent<Master>();
    EXPECT_EQ(Master::instance.get(), master);
    EXPECT_EQ(log.Count("not isReview"), 1);
    EXPECT_EQ(master->myReskin_job.GameName, "Played");
    ASSERT_TRUE(master->myLevelData);

    // The scene brings its own copy, which goes at once; the first keeps its place.
    SceneManager::LoadScene("Again");
    // Gives the requested scene a few frames to become active and the duplicate time to go.
    engine->engine->RunFrames(3);
    ASSERT_EQ(SceneManager::GetActiveScene().name, "Again");
    EXPECT_EQ(Master::instance.get(), master);
    EXPECT_EQ(FindObjectsOfType<Master>().size(), 1u);
    // Still one message: the scene's copy was removed without running the same setup.
    EXPECT_EQ(log.Count("not isReview"), 1);
}

TEST_F(MasterRoster, SceneOfALevelEntryIsItsMap) {
    Master* master = GameObject::Create("Roster")->AddComponent<Master>();
    // An id is a position in the job's level list and leads on to a map. Id 0 holds sceneName 2,
    // "Map2", and id 1 holds 0, "Map0". Id 2 holds 9, which has no map, while 3 and -1 lie outside
    // the list; these give an empty name and one log line.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "Map2"}, {1, "Map0"}, {2, ""}, {3, ""}, {-1, ""}};
    for (const auto& [id, scene] : cases) {
        // Made anew for each case, after the Master exists, so its startup message is not counted.
        LogCapture log;
        EXPECT_EQ(master->XacDinh_Scene_byID(id), scene) << id;
        EXPECT_EQ(log.Lines().size(), scene.empty() ? 1u : 0u) << id;
    }
}

// The templates the level controller creates by name load from the game's own assets.
TEST(MasterShippedTemplates, RunWideTemplatesLoad) {
    Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    for (const char* name : {"Master", "SoundManager", "txtLevel_Canvas"}) {
        std::string error;
        // EXPECT lets the loop go on to the remaining templates after a failure, and lets the echo
        // be restored below.
        EXPECT_TRUE(Resources::LoadTemplate(name, &error)) << name << ": " << error;
    }
    Log::SetEcho(true);
}

}  // namespace
