// The shipped level maps, loaded as the game loads them: each map template is played by a brawler
// scene and a pick-up-game scene, and each has the level's controller with the scene's pick-up
// flag, a spawn point, three waves ending in gates with every enemy tier and a boss, camera bounds
// that reach every gate, dead ground over a kill box, weighted drops, weapons whose sounds the
// sound library knows, and the conveyor and rotator its setting promises.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "audio/AudioPlayer.h"
#include "enemies/DoorControl.h"
#include "enemies/EnemyWaveSystem.h"
#include "level/GameManager.h"
#include "level/PlayerSpawnPoint.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "world/BreakableObject.h"
#include "world/CameraFollow.h"
#include "world/KillBox.h"
#include "world/MaterialRunning.h"
#include "world/Rotate_Around.h"
#include "world/WeaponPickup.h"

namespace kezo::maps_test {
namespace {

namespace kp = kezo::platform;

struct MapCase {
    const char* scene;
    bool pickupGame;  // the level controller plays the pick-up-and-throw variant
    bool finalDoor;   // the last wave ends in the door that completes the level
    bool conveyor;    // a belt that pushes the fighter
    bool rotator;     // a turning prop
};

const MapCase kMaps[] = {
    {"Level_Street", false, false, false, true}, {"Level_Street_PG", true, false, false, true},
    {"Level_Yard", false, false, true, true},    {"Level_Yard_PG", true, false, true, true},
    {"Level_Dock", false, false, true, true},    {"Level_Dock_PG", true, false, true, true},
    {"Level_Rooftop", false, true, false, true}, {"Level_Rooftop_PG", true, true, false, true},
};

class MapsShipped : public ::testing::TestWithParam<MapCase> {
  protected:
    std::unique_ptr<kezo::testing::TestEngine> engine;

    void SetUp() override {
        kp::Log::SetEcho(false);
        engine = std::make_unique<kezo::testing::TestEngine>(std::string(KEZO_SOURCE_DIR) + "/assets");
        kp::PhysicsSystem::Install(*engine->engine);
    }
    void TearDown() override {
        engine.reset();
        kp::Log::SetEcho(true);
    }
};

TEST_P(MapsShipped, LoadsWithControllerSpawnWavesAndCameraBounds) {
    const MapCase& map = GetParam();
    kp::LogCapture log;
    ASSERT_TRUE(engine->engine->scenes().LoadNow(map.scene)) << map.scene;
    // Only the map's own file is judged here; the catalogue and templates have tests of their own.
    EXPECT_FALSE(log.Contains(std::string("scenes/") + map.scene + ".json")) << map.scene;

    auto* level = kp::FindObjectOfType<KEZO::GameManager>(true);
    ASSERT_NE(level, nullptr) << map.scene;
    EXPECT_EQ(level->isPickupGame, map.pickupGame) << map.scene;
    EXPECT_TRUE(level->trsCamera_Nor && level->trsCamera_PG) << map.scene << " lacks a camera placement";
    auto* spawn = kp::FindObjectOfType<KEZO::PlayerSpawnPoint>(true);
    ASSERT_NE(spawn, nullptr) << map.scene;

    auto* waves = kp::FindObjectOfType<KEZO::EnemyWaveSystem>(true);
    ASSERT_NE(waves, nullptr) << map.scene;
    ASSERT_EQ(waves->EnemyWaves.size(), 3u) << map.scene;
    EXPECT_EQ(waves->isUse_FinalDoor, map.finalDoor) << map.scene;

    std::set<std::string> tags;
    std::vector<float> gateX;
    for (const KEZO::EnemyWave& wave : waves->EnemyWaves) {
        EXPECT_FALSE(wave.EnemyList.empty()) << map.scene << " " << wave.WaveName;
        for (const auto& enemy : wave.EnemyList)
            if (enemy) tags.insert(enemy->tag());
        ASSERT_TRUE(wave.AreaCollider || wave.Door) << map.scene << " " << wave.WaveName << " has no gate";
        gateX.push_back(wave.AreaCollider ? wave.AreaCollider->transform()->position().x
                                          : wave.Door->transform()->position().x);
    }
    for (const char* tier : {"enemy_lv1", "enemy_lv2", "enemy_lv3", "enemy_boss"})
        EXPECT_TRUE(tags.count(tier)) << map.scene << " lacks a " << tier << " placeholder";
    bool bossInLastWave = false;
    for (const auto& enemy : waves->EnemyWaves.back().EnemyList)
        bossInLastWave = bossInLastWave || (enemy && enemy->CompareTag("enemy_boss"));
    EXPECT_TRUE(bossInLastWave) << map.scene;
    if (map.finalDoor) {
        const auto& lastDoor = waves->EnemyWaves.back().Door;
        ASSERT_TRUE(lastDoor) << map.scene;
        auto* control = lastDoor->GetComponent<KEZO::DoorControl>();
        ASSERT_NE(control, nullptr) << map.scene;
        EXPECT_TRUE(control->isFinalDoor) << map.scene;
    }

    // Each arena's right limit (its gate plus the view offset) lies within the level's bounds, and
    // the arenas run in play order toward screen-right (world -x) from the spawn point.
    auto* camera = kp::FindObjectOfType<KEZO::CameraFollow>(true);
    ASSERT_NE(camera, nullptr) << map.scene;
    EXPECT_GT(camera->MinLeft, camera->MaxRight) << map.scene;
    EXPECT_TRUE(camera->UseWaveAreaCollider) << map.scene;
    float previous = spawn->transform()->position().x;
    for (float x : gateX) {
        EXPECT_LT(x, previous) << map.scene;
        const float limit = x + camera->AreaColliderViewOffset;
        EXPECT_GE(limit, camera->MaxRight) << map.scene << " gate at x " << x;
        EXPECT_LE(limit, camera->MinLeft) << map.scene << " gate at x " << x;
        previous = x;
    }

    const int deadLayer = kp::Layers::NameToLayer("DeadGround");
    bool hasDeadGround = false;
    for (kp::GameObject* g : kp::AllGameObjects(true))
        hasDeadGround = hasDeadGround || (g->layer() == deadLayer && g->GetComponent<kp::BoxCollider>());
    EXPECT_TRUE(hasDeadGround) << map.scene << " has no pit or water on the dead-ground layer";
    EXPECT_NE(kp::FindObjectOfType<KEZO::KillBox>(true), nullptr) << map.scene;
    EXPECT_EQ(kp::FindObjectOfType<KEZO::MaterialRunning>(true) != nullptr, map.conveyor) << map.scene;
    EXPECT_EQ(kp::FindObjectOfType<KEZO::Rotate_Around>(true) != nullptr, map.rotator) << map.scene;
}

TEST_P(MapsShipped, DropsAreWeightedAndWeaponSoundsAreInTheLibrary) {
    const MapCase& map = GetParam();
    ASSERT_TRUE(engine->engine->scenes().LoadNow(map.scene)) << map.scene;

    // Weapons lie in the level or drop out of its props.
    std::vector<const KEZO::WeaponPickup*> pickups;
    for (const KEZO::WeaponPickup* pickup : kp::FindObjectsOfType<KEZO::WeaponPickup>(true))
        pickups.push_back(pickup);
    int breakables = 0;
    for (const KEZO::BreakableObject* prop : kp::FindObjectsOfType<KEZO::BreakableObject>(true)) {
        ++breakables;
        const std::string where = std::string(map.scene) + " " + prop->gameObject()->name();
        // A choice between at least two outcomes, each of which can come up.
        ASSERT_GE(prop->mySpawnItemList.size(), 2u) << where;
        for (const KEZO::SpawItemClass& entry : prop->mySpawnItemList) {
            EXPECT_GT(entry.spawnChance, 0) << where;
            if (const auto* drop =
                    entry.spawnItem ? entry.spawnItem->GetComponent<KEZO::WeaponPickup>() : nullptr)
                pickups.push_back(drop);
        }
    }
    EXPECT_GE(breakables, 4) << map.scene;

    kp::GameObject* library = kp::Resources::LoadTemplate("AudioPlayer");
    ASSERT_NE(library, nullptr);
    std::set<std::string> effects;
    for (const KEZO::AudioItem& item : library->GetComponent<KEZO::AudioPlayer>()->AudioList)
        effects.insert(item.name);
    int weapons = 0;
    auto known = [&](const std::string& name) { return name.empty() || effects.count(name) > 0; };
    for (const KEZO::WeaponPickup* pickup : pickups) {
        ++weapons;
        const KEZO::Weapon& w = pickup->weapon;
        const std::string where = std::string(map.scene) + " " + w.weaponName;
        EXPECT_FALSE(w.breakSound.empty()) << where << " breaks without a sound";
        EXPECT_TRUE(known(w.breakSound)) << where << " breakSound " << w.breakSound;
        EXPECT_TRUE(known(w.useSound)) << where << " useSound " << w.useSound;
        EXPECT_TRUE(known(pickup->SFX)) << where << " SFX " << pickup->SFX;
        EXPECT_TRUE(known(w.damageObject.hitSFX)) << where << " hitSFX " << w.damageObject.hitSFX;
    }
    EXPECT_GE(weapons, 1) << map.scene << " offers no weapon";
}

INSTANTIATE_TEST_SUITE_P(LevelMaps, MapsShipped, ::testing::ValuesIn(kMaps),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                             return std::string(info.param.scene);
                         });

}  // namespace
}  // namespace kezo::maps_test
