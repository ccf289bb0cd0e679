// The run watcher: trace lines for scenes, unit states, health, waves, level ends, log lines and
// ads, the run conditions it answers, and the scene a level number starts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "app/Game.h"
#include "app/GameLink.h"
#include "app/TraceRun.h"
#include "data/UnitState.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "platform/core/Layers.h"
#include "platform/core/Resources.h"
#include "platform/core/Trace.h"
#include "platform/physics/Collider.h"
#include "player/HealthSystem.h"
#include "player/UnitAnimator.h"
#include "unit/level/LevelBootFixture.h"

namespace kezo::level_test {
namespace {

using kezo::platform::Trace;
using nlohmann::json;

// Steps a unit as the fighter's own components do while `walking`: the movement sets WALK, then
// the combat's defend step (later in the same frame) sets IDLE.
class WalkThenReset : public kp::Component {
    KEZO_COMPONENT(WalkThenReset)
  public:
    bool walking = false;
    // With `walking` set, WALK lasts only from one call to the next within the same Update, so a
    // look at the state after the frame finds IDLE.
    void Update() override {
        auto* state = GetComponent<KEZO::UnitState>();
        if (walking) state->SetState(KEZO::UNITSTATE::WALK);
        state->SetState(KEZO::UNITSTATE::IDLE);
    }
};
// Registered because the scene text below names the component by type. `walking` is not read from
// the scene; the test sets it in code.
KEZO_REGISTER(WalkThenReset) {}

// Adds a trace file to the level fixture. A test calls StartWatching itself, so it can write more
// assets first or, as the level number test does, start the engine without a trace. Lines then
// reads back what was written.
struct TraceWatch : LevelBootFixture {
    std::string path;
    KEZO::TraceRun* run = nullptr;

    void SetUp() override {
        LevelBootFixture::SetUp();
        path = assets.str() + "/trace.jsonl";
        // Street is the only scene in the list, which gives it the index 0 expected in the scene
        // line.
        assets.Write("build.json", R"({"scenes": ["scenes/Street.json"]})");
    }
    void TearDown() override {
        // The trace file lies in the assets folder, so it is closed before the base fixture takes
        // its own things down.
        Trace::Close();
        LevelBootFixture::TearDown();
    }
    // The engine has to run before the watcher can be installed on it. A failed open ends this
    // function early and leaves `run` null.
    void StartWatching() {
        Start();
        std::string error;
        ASSERT_TRUE(Trace::Open(path, &error)) << error;
        run = KEZO::TraceRun::Install(*engine->engine);
    }
    // The trace's lines of one event kind.
    std::vector<json> Lines(const std::string& event) const {
        // Each call reads the whole file again, often while the trace is still open, so it relies
        // on finished lines having reached the file. A half-written line would make json::parse
        // throw and fail the test.
        std::vector<json> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            json j = json::parse(line);
            // A line without an "event" member compares as null here and is skipped.
            if (j["event"] == event) out.push_back(j);
        }
        return out;
    }
};

TEST_F(TraceWatch, WritesSceneStateHealthAndLogLines) {
    StartWatching();
    LoadScene("Street", R"({"name": "Hero", "components": [{"type": "UnitState"},
                                                           {"type": "HealthSystem", "MaxHp": 20, "CurrentHp": 20}]})");
    // This frame shows the watcher the unit while it is still IDLE; the first of the two state
    // lines expected below depends on it.
    Frames(1);
    auto* hero = kp::FindObject("Hero");
    // Sets the field directly, so the state stays PUNCH over the three frames that follow, and
    // those must still give a single line.
    hero->GetComponent<KEZO::UnitState>()->currentState = KEZO::UNITSTATE::PUNCH;
    hero->GetComponent<KEZO::HealthSystem>()->SubstractHealth(5);
    kp::Log::Warning("a warning line");
    Frames(3);

    const auto scenes = Lines("scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["name"], "Street");
    EXPECT_EQ(scenes[0]["index"], 0);
    const auto states = Lines("state");
    ASSERT_EQ(states.size(), 2u);  // IDLE when first seen, then PUNCH once
    EXPECT_EQ(states[0]["state"], "IDLE");
    EXPECT_EQ(states[1]["unit"], "Hero#1");
    EXPECT_EQ(states[1]["state"], "PUNCH");
    const auto health = Lines("health");
    // Only the last line is checked: 20 health less the 5 taken is 15. How many lines come before
    // it is left open.
    ASSERT_FALSE(health.empty());
    EXPECT_EQ(health.back()["unit"], "Hero#1");
    EXPECT_EQ(health.back()["hp"], 15);
    EXPECT_EQ(health.back()["max"], 20);
    // Other messages may be logged too, so one match is enough and the lines are not counted.
    bool logged = false;
    for (const json& l : Lines("log"))
        logged |= l["level"] == "warning" && l["text"] == "a warning line";
    EXPECT_TRUE(logged);
}

TEST_F(TraceWatch, AUnitThatWalkedDuringTheFrameIsWalking) {
    StartWatching();
    LoadScene("Street",
              R"({"name": "Hero", "components": [{"type": "UnitState"}, {"type": "WalkThenReset"}]})");
    Frames(2);
    auto* steps = kp::FindObject("Hero")->GetComponent<WalkThenReset>();
    steps->walking = true;
    Frames(3);
    steps->walking = false;
    Frames(2);
    std::vector<std::string> states;
    for (const json& l : Lines("state"))
        states.push_back(l["state"]);
    // Three walking frames give one WALK line, and the frames before and after give one IDLE each:
    // a line marks a change, not a frame. Reading the state only at the end of a frame would never
    // show WALK.
    EXPECT_EQ(states, (std::vector<std::string>{"IDLE", "WALK", "IDLE"}));
}

TEST_F(TraceWatch, AWaveShowsWhenItsEnemiesAppear) {
    StartWatching();
    // The gate stands between the two enemies, so E1 alone makes up the first wave and E2 belongs
    // to the second.
    LoadScene("Street", R"({"name": "Waves", "components": [{"type": "EnemyWaveSystem"}], "children": [
        {"name": "E1", "tag": "Enemy"}, {"name": "Gate", "tag": "Untagged", "components": [{"type": "BoxCollider"}]},
        {"name": "E2", "tag": "Enemy"}]})");
    Frames(2);
    ASSERT_EQ(Lines("wave").size(), 1u);
    auto* waves = KEZO::EnemyWaveSystem::instance.get();
    waves->onUnitDestroy(kp::FindObject("E1"));  // cleared: the next wave waits for the gate
    Frames(2);
    // Clearing a wave writes nothing by itself; the second line comes only once the next wave is
    // started.
    EXPECT_EQ(Lines("wave").size(), 1u);
    waves->StartNewWave();
    Frames(1);
    const auto lines = Lines("wave");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["index"], 0);
    // The index counts from 0 and the name from 1, so index 1 goes with "Wave 2".
    EXPECT_EQ(lines[1]["index"], 1);
    EXPECT_EQ(lines[1]["name"], "Wave 2");
}

TEST_F(TraceWatch, LevelEndsAreWrittenOnceAndHoldTheRunConditions) {
    StartWatching();
    kp::LogCapture quiet;  // the controller misses the run-wide templates here
    LoadScene("Street", R"({"name": "GameManager", "components": [{"type": "GameManager"}]})");
    Frames(1);
    // The conditions are looked up by name after this call. A lookup can give null, hence the
    // ASSERT before either one is used.
    kezo::app::RegisterGame();
    const auto* complete = kezo::app::FindUntilCondition("level-complete");
    const auto* over = kezo::app::FindUntilCondition("game-over");
    ASSERT_TRUE(complete && over);
    // Checked before the flag is set, to show that the condition does not hold from the start.
    EXPECT_FALSE(complete->condition(""));
    // The flag stays set for the rest of the test, through four frames in all, yet only one
    // level_complete line may appear.
    KEZO::GameManager::instance->isVictory = true;
    Frames(2);
    EXPECT_TRUE(complete->condition(""));
    // A victory must not satisfy the other condition, so a run that waits for game-over would go
    // on.
    EXPECT_FALSE(over->condition(""));
    KEZO::GameManager::instance->isGameover = true;
    Frames(2);
    EXPECT_TRUE(over->condition(""));
    ASSERT_EQ(Lines("level_complete").size(), 1u);
    EXPECT_EQ(Lines("level_complete")[0]["level"], 1);
    EXPECT_EQ(Lines("game_over").size(), 1u);
}

TEST_F(TraceWatch, AdStepsAreOneEventWithTheirAction) {
    StartWatching();
    Trace::Event("ad-request", {{"kind", "interstitial"}, {"outcome", "cooldown"}});
    Trace::Event("ad-closed", {{"kind", "rewarded"}, {"rewarded", true}});
    // No frame runs between the events and this read. The part after "ad-" becomes the action, so
    // "ad-request" is found as event "ad" with action "request", next to its other members.
    const auto ads = Lines("ad");
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0]["action"], "request");
    EXPECT_EQ(ads[0]["kind"], "interstitial");
    EXPECT_EQ(ads[1]["action"], "closed");
    EXPECT_EQ(ads[1]["rewarded"], true);
}

TEST_F(TraceWatch, ALevelNumberNamesItsMapFromTheActiveJob) {
    // gameSelect 1 picks the second job. Level 1 is that job's entry 0, whose sceneName 1 is
    // "Dock" in mapData; the first job would give "Alley". Level 3 points at entry 7 of a list of
    // two.
    assets.Write("data/LevelData.json", R"({"mapData": ["Alley", "Dock"], "gameSelect": 1, "myReskinJob": [
        {"GameName": "Other", "enemy_Level_Scene": [{"sceneName": 0}]},
        {"GameName": "Shipped", "enemy_Level_Scene": [{"sceneName": 1}, {"sceneName": 0}, {"sceneName": 7}]}]})");
    // LevelScene is static and needs only the level data, so no trace is opened and no watcher
    // installed.
    Start();
    struct Case {
        int level;
        const char* scene;
        const char* error;
    } cases[] = {{1, "Dock", nullptr},
                 {2, "Alley", nullptr},
                 {3, "", "mapData has no entry 7 (level 3)"},
                 {4, "", "job 'Shipped' has no level 4 (it has 3)"},
                 {0, "", "has no level 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A fresh capture for each case keeps a message of an earlier level from satisfying a
        // later one.
        kp::LogCapture log;
        // A level that cannot be resolved gives an empty scene name, and the reason goes to the
        // log.
        EXPECT_EQ(KEZO::TraceRun::LevelScene(c.level), c.scene);
        if (c.error) {
            EXPECT_TRUE(log.Contains(c.error)) << (log.Lines().empty() ? "" : log.Lines()[0].text);
        }
    }
}

// The shipped units in a trace: every animator state a unit's model enters (a restart too) is an
// "anim" line, and each unit has one name for the whole run, its kind and a number.
TEST(TraceOfUnits, AnimLinesNameEachUnitUniquelyForTheRun) {
    kp::Log::SetEcho(false);
    kezo::testing::TestEngine engine("", false);
    kp::PhysicsSystem::Install(*engine.engine);
    const std::string path = engine.data.str() + "/trace.jsonl";
    std::string error;
    ASSERT_TRUE(Trace::Open(path, &error)) << error;
    KEZO::TraceRun* run = KEZO::TraceRun::Install(*engine.engine);
    auto spawn = [](const char* name, float x) {
        return kp::Instantiate(kp::Resources::LoadTemplate(name), {x, 0, 0}, kp::IdentityQuat());
    };
    kp::GameObject* floor = kp::GameObject::Create("Floor");
    floor->SetLayer(kp::Layers::Environment);
    // The box is 1 high and centred at -0.5, so its top is at y 0, where the units are placed. Its
    // width of 60 reaches from -30 to 30 and so carries the unit at -20.
    floor->transform()->SetPosition({0, -0.5f, 0});
    floor->AddComponent<kp::BoxCollider>()->size = {60, 1, 10};
    spawn("Player/Fighter1", 0);
    spawn("Enemies/Thug", -14);  // out of sight: they stand
    kp::GameObject* second = spawn("Enemies/Thug", -17);
    engine.engine->RunFrames(3);
    auto* bridge = second->GetComponentInChildren<KEZO::UnitAnimator>();
    bridge->SetAnimatorTrigger("Hit1");
    engine.engine->RunFrames(3);
    bridge->SetAnimatorTrigger("Hit1");  // struck again: the reaction starts over
    engine.engine->RunFrames(3);
    run->OnSceneUnloading();  // names outlive a scene
    // This one must become Thug#3. If unloading a scene reset the numbers, it would share the name
    // Thug#1 with an earlier unit.
    spawn("Enemies/Thug", -20);
    engine.engine->RunFrames(2);
    Trace::Close();

    std::map<std::string, std::vector<std::string>> anims;
    std::set<std::string> stateUnits;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const json j = json::parse(line);
        if (j["event"] == "anim") anims[j["unit"]].push_back(j["state"]);
        if (j["event"] == "state") stateUnits.insert(j["unit"]);
    }
    // Each kind has its own count, so the fighter and the first thug both carry number 1.
    EXPECT_EQ(stateUnits, (std::set<std::string>{"Fighter1#1", "Thug#1", "Thug#2", "Thug#3"}));
    ASSERT_EQ(anims.size(), 4u);
    for (const char* unit : {"Fighter1#1", "Thug#1", "Thug#3"})
        EXPECT_EQ(anims[unit], std::vector<std::string>{"Idle"}) << unit;
    // The second Hit1 enters the state that is already playing. Comparing state names alone would
    // miss it and leave one Hit1 here.
    EXPECT_EQ(anims["Thug#2"], (std::vector<std::string>{"Idle", "Hit1", "Hit1"}));
    kp::Log::SetEcho(true);
}

}  // namespace
}  // namespace kezo::level_test
