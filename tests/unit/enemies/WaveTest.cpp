// Waves and gates: building the waves from the wave system's children, and a level played
// through a barrier, a door and a last gateless wave.
#include "data/Master.h"
#include "enemies/AreaColliderTrigger.h"
#include "enemies/DoorControl.h"
#include "enemies/EnemyWaveSystem.h"
#include "enemies/HandPointer.h"
#include "platform/core/Resources.h"
#include "unit/enemies/WaveFixture.h"
#include "world/CameraFollow.h"
#include "world/KillBox.h"

namespace kezo::enemy_test {
namespace {

using KEZO::EnemyWaveSystem;

struct Wave : WaveFixture {
    kp::GameObject* door = nullptr;

    bool WriteAssets() override {
        const std::string body = R"("tag": "Enemy", "layer": "Enemy", "components": [
            {"type": "Rigidbody", "constraints": "FreezeRotation"},
            {"type": "CapsuleCollider", "radius": 0.3, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "HealthSystem"},
            {"type": "EnemyAI", "randomizeValues": false, "AttackList": [{"animTrigger": "Attack1"},
              {"animTrigger": "Attack2"}, {"animTrigger": "Attack3"}]}]})";
        assets.Write("templates/Enemies/Grunt.json", R"({"name": "Grunt", )" + body);
        assets.Write("templates/Enemies/Chief.json", R"({"name": "Chief", )" + body);
        assets.Write("data/LevelData.json", R"({"mapData": ["Map"], "enermyData": [
            {"name": "Grunt", "Prefab": {"template": "Enemies/Grunt"}, "ThongSo_Enemy": {"Level": 1}, "Group1": 1},
            {"name": "Chief", "Prefab": {"template": "Enemies/Chief"}, "ThongSo_Enemy": {"Level": 4}, "Group1": 1}],
            "myReskinJob": [{"GameName": "Test", "myReskin_Job_Setting": {"NumberLevel": 1},
                             "enemy_Level_Scene": [{"enemyGroup": 1}]}]})");
        return true;
    }

    // [enemy, enemy, barrier, enemy_lv1 placeholder, door, boss placeholder], left to right.
    void BuildLevel() {
        Floor();
        Fighter({-3, 0, 0});
        Make("Roster")->AddComponent<KEZO::Master>();
        Make("Hint")->AddComponent<KEZO::HandPointer>();
        Make("CameraRig")->AddComponent<KEZO::CameraFollow>();
        FirstWave();
        Child(Make("Slot", {8, 0, 0.5f}, 0, "enemy_lv1"));
        door = Child(Make("Door", {12, 1.5f, 0}, 0, "Door"));
        auto* doorBox = door->AddComponent<kp::BoxCollider>();
        doorBox->size = {1, 3, 10};
        doorBox->isTrigger = true;
        door->AddComponent<KEZO::DoorControl>();
        Child(Make("BossSlot", {15, 0, 0}, 0, "enemy_boss"));
        waves = arena->AddComponent<EnemyWaveSystem>();
    }
    const KEZO::EnemyWave& Current() const {
        return waves->EnemyWaves[static_cast<size_t>(waves->currentWave)];
    }
};

TEST_F(Wave, ChildrenInPlayOrderMakeThreeWavesWithoutAFinalDoor) {
    BuildLevel();
    ASSERT_EQ(waves->EnemyWaves.size(), 3u);
    const auto& w = waves->EnemyWaves;
    EXPECT_EQ(w[0].WaveName, "Wave 1");
    EXPECT_EQ(w[1].WaveName, "Wave 2");
    EXPECT_EQ(w[2].WaveName, "Wave 3");
    EXPECT_EQ(w[0].EnemyList.size(), 2u);
    EXPECT_EQ(w[1].EnemyList.size(), 1u);
    EXPECT_EQ(w[2].EnemyList.size(), 1u);
    EXPECT_EQ(w[0].AreaCollider.get(), barrier->GetComponent<kp::BoxCollider>());
    EXPECT_FALSE(w[0].Door);
    EXPECT_EQ(w[1].Door.get(), door);
    EXPECT_FALSE(w[2].AreaCollider);
    EXPECT_FALSE(w[2].Door);
    EXPECT_FALSE(waves->isUse_FinalDoor);
    // Everything waits inactive until its wave starts; the first wave starts with the level.
    for (const auto& wave : w)
        for (const auto& e : wave.EnemyList)
            EXPECT_FALSE(e->activeSelf()) << e->name();
    Frames(1);
    for (const auto& e : w[0].EnemyList)
        EXPECT_TRUE(e->activeSelf()) << e->name();
    EXPECT_FALSE(w[1].EnemyList[0]->activeSelf());
}

TEST_F(Wave, ClearedGatesOpenTheWayAndTheFighterStartsEachNextWave) {
    BuildLevel();
    Frames(2);
    auto* camera = KEZO::CameraFollow::instance.get();
    auto* hand = kp::FindObjectOfType<KEZO::HandPointer>();
    EXPECT_EQ(camera->CurrentAreaCollider.get(), barrier->GetComponent<kp::BoxCollider>());
    EXPECT_FALSE(hand->HandActive);

    // Clearing wave 1 spawns nothing; the barrier turns passable and the hint shows.
    const auto firstWave = waves->EnemyWaves[0].EnemyList;
    for (const auto& e : firstWave)
        Kill(e);
    EXPECT_EQ(waves->currentWave, 1);
    const kp::Ref<kp::GameObject> slot = Current().EnemyList[0];
    EXPECT_EQ(slot->tag(), "enemy_lv1");
    EXPECT_TRUE(barrier->GetComponent<kp::BoxCollider>()->isTrigger);
    EXPECT_NE(barrier->GetComponent<KEZO::AreaColliderTrigger>(), nullptr);
    EXPECT_EQ(camera->CurrentAreaCollider.get(), door->GetComponent<kp::BoxCollider>());
    EXPECT_TRUE(hand->HandActive);
    Frames(3);
    EXPECT_TRUE(slot);

    // Entering the barrier: the placeholder's roster enemy takes its place and index.
    const kp::Ref<kp::GameObject> gate(barrier);
    WalkTo(5);
    EXPECT_FALSE(gate);
    EXPECT_FALSE(slot);
    EXPECT_FALSE(hand->HandActive);
    ASSERT_EQ(Current().EnemyList.size(), 1u);
    const kp::Ref<kp::GameObject> grunt = Current().EnemyList[0];
    ASSERT_TRUE(grunt);
    EXPECT_EQ(grunt->name(), "Grunt(Clone)");
    EXPECT_EQ(grunt->transform()->parent(), arena->transform());
    EXPECT_NEAR(grunt->transform()->position().z, 0.5f, 1e-4f);

    // The door opens once its wave is cleared and the fighter walks in; a second visit does nothing.
    auto* doorControl = door->GetComponent<KEZO::DoorControl>();
    WalkTo(12);
    EXPECT_FALSE(doorControl->isOpen);
    Kill(grunt);
    EXPECT_EQ(waves->currentWave, 2);
    EXPECT_TRUE(doorControl->isOpenEnable);
    WalkTo(9);
    WalkTo(12);
    EXPECT_TRUE(doorControl->isOpen);
    ASSERT_EQ(Current().EnemyList.size(), 1u);
    const kp::Ref<kp::GameObject> chief = Current().EnemyList[0];
    EXPECT_EQ(chief->name(), "Chief(Clone)");
    WalkTo(9);
    WalkTo(12);
    EXPECT_EQ(Current().EnemyList[0], chief);
    EXPECT_EQ(Current().EnemyList.size(), 1u);

    // The last wave has no gate: its end completes the level.
    Kill(chief);
    EXPECT_EQ(waves->currentWave, 3);
    EXPECT_TRUE(waves->allWavesCompleted());
}

// An enemy knocked past the end of a pit's dead ground (the Rooftop's skylight) falls on into the
// kill box under the map. Taken away there without its death, it stayed on its wave's list, and
// the gate ahead never opened.
TEST_F(Wave, AnEnemyLostInAKillBoxIsGoneFromItsWave) {
    Floor();
    Fighter({-3, 0, 0});
    FirstWave();
    Child(Enemy({8, 0, 0}, "Next")->gameObject());
    waves = arena->AddComponent<EnemyWaveSystem>();
    kp::GameObject* pit = Make("KillBox", {0, -20, 0});
    pit->AddComponent<kp::BoxCollider>()->isTrigger = true;
    pit->GetComponent<kp::BoxCollider>()->size = {60, 2, 10};
    pit->AddComponent<KEZO::KillBox>();
    Frames(2);
    const auto firstWave = waves->EnemyWaves[0].EnemyList;
    ASSERT_EQ(firstWave.size(), 2u);
    Kill(firstWave[0]);
    firstWave[1]->transform()->SetPosition({2, -20, 0});
    kp::Physics::SyncTransforms();
    Frames(3);
    EXPECT_FALSE(firstWave[1]) << "the kill box takes the enemy away";
    EXPECT_EQ(waves->currentWave, 1) << "the wave still waits for the lost enemy";
    EXPECT_TRUE(barrier->GetComponent<kp::BoxCollider>()->isTrigger) << "the barrier still blocks the way";
}

TEST_F(Wave, APlaceholderTheRosterCannotFillIsSkippedAndReported) {
    // No roster in the scene: the placeholders cannot be filled.
    Floor();
    Fighter({-3, 0, 0});
    arena = Make("Waves");
    const kp::Ref<kp::GameObject> slot(Child(Make("Slot", {2, 0, 0}, 0, "enemy_lv2")));
    Child(Enemy({4, 0, 0}, "Kept")->gameObject());
    barrier = Child(Make("Barrier", {5, 1.5f, 0}));
    barrier->AddComponent<kp::BoxCollider>()->size = {1, 3, 10};
    Child(Make("LoneSlot", {8, 0, 0}, 0, "enemy_boss"));
    Child(Make("LastGate", {12, 1.5f, 0}))->AddComponent<kp::BoxCollider>();
    Child(Enemy({14, 0, 0}, "Last")->gameObject());
    waves = arena->AddComponent<EnemyWaveSystem>();
    kp::LogCapture log;
    Frames(2);
    EXPECT_EQ(log.Count("EnemyWaveSystem: no Master to fill the placeholder 'Slot' (enemy_lv2)"), 1);
    EXPECT_EQ(log.Count("EnemyWaveSystem: placeholder 'Slot' of Wave 1 skipped"), 1);
    EXPECT_FALSE(slot);
    ASSERT_EQ(Current().EnemyList.size(), 1u);
    EXPECT_EQ(Current().EnemyList[0]->name(), "Kept");

    // A wave left with nobody to fight is over at once, so the level cannot stall on it.
    Kill(Current().EnemyList[0]);
    WalkTo(5);
    EXPECT_EQ(log.Count("EnemyWaveSystem: placeholder 'LoneSlot' of Wave 2 skipped"), 1);
    EXPECT_EQ(waves->currentWave, 2);
    ASSERT_EQ(Current().EnemyList.size(), 1u);
    EXPECT_EQ(Current().EnemyList[0]->name(), "Last");
}

}  // namespace
}  // namespace kezo::enemy_test
