/*
 * Writes scene, template and data files to a temporary folder, loads them through the engine and
 * checks the objects that result. Holder has a field of each kind a file can fill here: a nested
 * record, text, and references to objects, transforms and templates. Most tests request a scene
 * and step a frame before looking at it. The rest cover background loading, errors that must leave
 * the current scene in place, and destruction that overlaps a load.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

using namespace kezo::platform;

namespace {

// Used both as a nested record inside Holder and as a data asset of its own. Members absent from a
// file keep the defaults given here.
struct Stats {
    int hp = 10;
    float speed = 1.5f;
    std::vector<int> combo;
    static void Reflect(RecordBuilder<Stats>& r) {
        r.Field("hp", &Stats::hp).Field("speed", &Stats::speed).Field("combo", &Stats::combo);
    }
};

class Holder : public Component {
    KEZO_COMPONENT(Holder)
  public:
    Stats stats;
    std::string label;
    Ref<GameObject> target;
    Ref<Transform> bone;
    Ref<GameObject> spawn;
    // Counts Awake calls. It is not registered as a field, so no file can set it and a nonzero
    // value means the hook really ran.
    int awoken = 0;
    void Awake() override { ++awoken; }
};
// Ties the member names used in the JSON files to the C++ fields. A name not listed here is
// reported as unknown when a file uses it.
KEZO_REGISTER(Holder) {
    t.Field("stats", &Holder::stats);
    t.Field("label", &Holder::label);
    t.Field("target", &Holder::target);
    t.Field("bone", &Holder::bone);
    t.Field("spawn", &Holder::spawn);
}

struct SceneFixture : ::testing::Test {
    kezo::testing::TempDir assets;
    std::unique_ptr<kezo::testing::TestEngine> engine;
    void SetUp() override {
        Log::SetEcho(false);
        // The order of this list sets the build indexes: Boot is 0 and Level3 is 1.
        assets.Write("build.json", R"({"scenes": ["scenes/Boot.json", "scenes/Level3.json"]})");
        assets.Write("scenes/Boot.json", R"({"objects": [
            {"name": "Keeper", "components": [{"type": "Holder", "label": "kept"}]},
            {"name": "Prop", "position": [1, 2, 3]}]})");
        // Player refers to Enemy, which comes later in the file, and to its own grandchild by
        // path, so references can be resolved only after the objects exist.
        assets.Write("scenes/Level3.json", R"({"objects": [
            {"name": "Player", "tag": "Player", "layer": "Player",
             "components": [{"type": "Holder", "target": "Enemy", "bone": "Player/Model/Hand",
                             "stats": {"hp": 30, "combo": [1, 2, 3]}, "spawn": {"template": "Effects/Spark"}}],
             "children": [{"name": "Model", "children": [{"name": "Hand", "position": [0, 1, 0]}]}]},
            {"name": "Enemy", "template": "Effects/Spark", "position": [4, 0, 0],
             "override": {"Holder": {"label": "boss"}}}]})");
        // Tip is named relative to the template, so every instance has to find its own child and
        // not the template's.
        assets.Write("templates/Effects/Spark.json", R"({"name": "Spark", "layer": 8,
            "components": [{"type": "Holder", "label": "spark", "bone": "Tip"}],
            "children": [{"name": "Tip", "position": [0, 0.5, 0]}]})");
        engine = std::make_unique<kezo::testing::TestEngine>(assets.str(), false);
    }
    void TearDown() override { Log::SetEcho(true); }
};

}  // namespace

TEST_F(SceneFixture, LoadBuildsObjectsWithFieldsPathsAndTemplates) {
    SceneManager::LoadScene("Level3");
    // Tests here give LoadScene a frame before checking its effect, whereas the result of LoadNow
    // is read at once.
    engine->engine->Step();
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Level3");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    GameObject* player = FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    auto* h = player->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->stats.hp, 30);
    EXPECT_FLOAT_EQ(h->stats.speed, 1.5f);  // missing members keep their defaults
    EXPECT_EQ(h->stats.combo, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(h->target.get(), FindObject("Enemy"));
    EXPECT_EQ(h->bone->gameObject()->name(), "Hand");
    // The reference holds the template itself, ready to be copied, and not an instance placed in
    // the scene.
    ASSERT_TRUE(h->spawn);
    EXPECT_TRUE(h->spawn->isTemplate());
    EXPECT_EQ(h->awoken, 1);

    GameObject* enemy = FindObject("Enemy");
    auto* eh = enemy->GetComponent<Holder>();
    // The override replaces only the label. The layer of 8 checked next still comes from the
    // template, since the scene entry gives none.
    EXPECT_EQ(eh->label, "boss");
    EXPECT_EQ(enemy->layer(), 8);
    // The template's own handle to its child now points at the instance's child.
    EXPECT_EQ(eh->bone.get(), enemy->transform()->Find("Tip"));
    EXPECT_EQ(h->spawn->GetComponent<Holder>()->label, "spark");  // the template is untouched
    EXPECT_EQ(h->spawn->GetComponent<Holder>()->awoken, 0);       // templates never wake
}

TEST_F(SceneFixture, KeptObjectsSurviveALoadAndTheRestGo) {
    SceneManager::LoadScene(0);
    engine->engine->Step();
    GameObject* keeper = FindObject("Keeper");
    ASSERT_NE(keeper, nullptr);
    // Boot contains both Keeper and Prop, and only Keeper is marked, so the next load must treat
    // the two differently.
    DontDestroyOnLoad(keeper);
    Ref<GameObject> prop(FindObject("Prop"));
    EXPECT_FLOAT_EQ(prop->transform()->position().z, 3.0f);
    std::vector<std::string> loaded;
    SceneManager::sceneLoaded().Add(this, [&](const SceneInfo& s) { loaded.push_back(s.name); });
    SceneManager::LoadScene("Level3");
    engine->engine->Step();
    EXPECT_FALSE(prop);
    EXPECT_NE(FindObject("Keeper"), nullptr);
    EXPECT_NE(FindObject("Player"), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Level3"}));
    // The handler refers to the local vector loaded, so it must be removed before the test
    // returns; a later load would otherwise write to a vector that is gone.
    SceneManager::sceneLoaded().Remove(this);
}

TEST_F(SceneFixture, BackgroundLoadHoldsActivationUntilAllowed) {
    SceneManager::LoadScene(0);
    engine->engine->Step();
    auto op = SceneManager::LoadSceneAsync("Level3");
    // Set before any frame runs, so the load has no chance to activate on its own.
    op->allowSceneActivation = false;
    engine->engine->RunFrames(5);
    // 0.9 is where progress rests while activation is held back. However many frames pass, the old
    // scene stays active and the operation is not done.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Boot");
    op->allowSceneActivation = true;
    engine->engine->Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Level3");
}

TEST_F(SceneFixture, BackgroundLoadBuildsTheSceneFromTheFileAsItReadIt) {
    SceneManager::LoadScene(0);
    engine->engine->Step();
    auto op = SceneManager::LoadSceneAsync("Level3");
    op->allowSceneActivation = false;
    engine->engine->RunFrames(3);
    // Confirms that the load has reached its waiting point. Without this, the file could be
    // overwritten before it was read and the test would prove nothing.
    ASSERT_FLOAT_EQ(op->progress(), 0.9f);
    // Read once, at the start: a file changed while the load waits is not read again.
    assets.Write("scenes/Level3.json", R"({"objects": [{"name": "Rewritten"}]})");
    op->allowSceneActivation = true;
    engine->engine->Step();
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Level3");
    // Player appears only in the first version of the file and Rewritten only in the second, so
    // the two checks tell which text was used.
    EXPECT_NE(FindObject("Player"), nullptr);
    EXPECT_EQ(FindObject("Rewritten"), nullptr);
}

TEST_F(SceneFixture, BrokenFilesGiveMessagesAndKeepTheScene) {
    // The misspelt "lable" is deliberate: an unknown member is an error, so a typing mistake in a
    // file is not silently dropped.
    assets.Write("scenes/Unknown.json",
                 R"({"objects": [{"name": "A", "components": [{"type": "Holder", "lable": "x"}]}]})");
    assets.Write(
        "scenes/WrongType.json",
        R"({"objects": [{"name": "A", "components": [{"type": "Holder", "stats": {"hp": "ten"}}]}]})");
    assets.Write("scenes/BadJson.json", R"({"objects": [)");
    SceneManager::LoadScene(0);
    engine->engine->Step();
    struct Case {
        const char* scene;
        const char* expected;
    };
    // Expected messages give the file, then the path to the value with array positions, then the
    // reason. The cases run in one engine, which works because each failure has to leave Boot
    // loaded for the next.
    for (const Case& c :
         {Case{"Unknown", "Unknown.json: A.components[0].lable: unknown member"},
          Case{"WrongType", "WrongType.json: A.components[0].stats.hp: expected a whole number"},
          Case{"BadJson", "BadJson.json"}, Case{"Missing", "does not exist"}}) {
        // A new capture for each case, so a message from an earlier one can't satisfy the check.
        LogCapture log;
        SceneManager::LoadScene(c.scene);
        engine->engine->Step();
        EXPECT_TRUE(log.Contains(c.expected))
            << c.scene << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
        EXPECT_EQ(SceneManager::GetActiveScene().name, "Boot") << c.scene;
        EXPECT_NE(FindObject("Keeper"), nullptr) << c.scene;
    }
}

TEST_F(SceneFixture, DataAssetsLoadSharedAndReportErrors) {
    assets.Write("data/Stats.json", R"({"hp": 5})");
    assets.Write("data/BadStats.json", R"({"hp": 5, "mana": 3})");
    auto a = Resources::LoadAsset<Stats>("Stats");
    auto b = Resources::LoadAsset<Stats>("Stats");
    ASSERT_TRUE(a);
    // The second load must hand back the same object, not an equal copy, so a change made through
    // one handle would be seen through the other.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->hp, 5);
    std::string error;
    EXPECT_FALSE(Resources::LoadAsset<Stats>("BadStats", &error));
    EXPECT_NE(error.find("BadStats.json: mana: unknown member"), std::string::npos) << error;
    // A missing file is told apart from a faulty one: the load is empty in both cases, and only
    // the text says which it was.
    EXPECT_FALSE(Resources::LoadAsset<Stats>("Nope", &error));
    EXPECT_NE(error.find("not found"), std::string::npos);
}

TEST_F(SceneFixture, SceneNamesFromBuildPaths) {
    EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
    EXPECT_EQ(SceneManager::GetScenePathByBuildIndex(1), "scenes/Level3.json");
    // An index past the end gives an empty path and no failure, so callers must check for that.
    EXPECT_EQ(SceneManager::GetScenePathByBuildIndex(2), "");
}

// `kezo validate` loads scenes one after another without a frame between them: objects queued for
// destruction by one load's hooks are freed by the next load before the queue runs (ASan catches
// the read through the freed object when the queue holds pointers).
TEST_F(SceneFixture, ObjectsQueuedForDestructionAndFreedByALoadAreSkipped) {
    ASSERT_TRUE(engine->engine->scenes().LoadNow("Boot"));
    Ref<GameObject> prop(FindObject("Prop"));
    ASSERT_TRUE(prop);
    Destroy(prop.get());
    // Queues a component as well as a whole object, since both kinds of entry can be freed before
    // their turn.
    Destroy(FindObject("Keeper")->GetComponent<Holder>());
    // No frame runs between the Destroy calls and this load, so the queue still refers to Boot's
    // objects when the load frees them.
    ASSERT_TRUE(engine->engine->scenes().LoadNow("Level3"));
    EXPECT_FALSE(prop);
    EXPECT_EQ(FindObject("Keeper"), nullptr);
    // Now the queue is processed. Its entries are dead by this time and must be skipped, leaving
    // the new scene's objects alone.
    engine->engine->Step();
    EXPECT_NE(FindObject("Player"), nullptr);
}
