// The shipped catalogue as a player gets it: the catalogue rules the game trusts without checking,
// the roster's lock rules, levels that grow harder with a real boss on every fifth, and the weapon
// pickups with their held copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/CatalogueValidator.h"
#include "data/LevelData.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "world/ProjectileSpawnPos.h"
#include "world/WeaponPickup.h"

using namespace KEZO;
namespace kp = kezo::platform;
namespace fs = std::filesystem;

namespace {

struct CatalogueShipped : ::testing::Test {
    std::unique_ptr<kezo::testing::TestEngine> engine;
    std::shared_ptr<LevelData> data;
    void SetUp() override {
        kp::Log::SetEcho(false);
        engine = std::make_unique<kezo::testing::TestEngine>("", false);
        kp::LogCapture log;
        data = LevelData::Load();
        ASSERT_NE(data, nullptr) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    }
    void TearDown() override { kp::Log::SetEcho(true); }

    // Enemy types of a group at a tier, in catalogue order.
    std::vector<const EnemyData*> Tier(int group, int tier) const {
        std::vector<const EnemyData*> out;
        for (const EnemyData& e : data->enermyData)
            if ((e.Group1 == group || e.Group2 == group) && e.ThongSo_Enemy.Level == tier) out.push_back(&e);
        return out;
    }
};

// The map scenes shipped under assets/scenes.
std::vector<std::string> ShippedScenes() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(std::string(KEZO_SOURCE_DIR) + "/assets/scenes"))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    return names;
}

TEST_F(CatalogueShipped, BreaksNoCatalogueRule) {
    for (const std::string& problem : CheckCatalogue(*data, ShippedScenes(), "LevelData.json"))
        ADD_FAILURE() << problem;
    EXPECT_GE(data->myReskinJob.size(), 2u);
    EXPECT_EQ(data->gameSelect, 0);
    for (const Reskin_job& job : data->myReskinJob) {
        SCOPED_TRACE(job.GameName);
        EXPECT_EQ(job.myReskin_Job_Setting.NumberLevel, 30);
        EXPECT_EQ(job.enemy_Level_Scene.size(), 30u);
    }
}

TEST_F(CatalogueShipped, OneJobIsThePickUpVariantWithItsCamera) {
    ASSERT_GE(data->myReskinJob.size(), 2u);
    const auto& normal = data->myReskinJob[0].myReskin_Job_Setting;
    const auto& pickup = data->myReskinJob[1].myReskin_Job_Setting;
    EXPECT_FALSE(normal.isPickupGame);
    EXPECT_EQ(normal.CameraPos, 0);
    EXPECT_TRUE(pickup.isPickupGame);
    EXPECT_EQ(pickup.CameraPos, 1);
    for (const auto* s : {&normal, &pickup}) {
        EXPECT_GE(s->KnockDown_Hit_P, 1);
        EXPECT_GE(s->KnockDown_Hit_E, 1);
        EXPECT_GT(s->KnockDown_UP_P, 0.0f);
        EXPECT_GT(s->KnockDown_UP_E, 0.0f);
        EXPECT_GT(s->KnockDown_Force_P, 0.0f);
        EXPECT_GT(s->KnockDown_Force_E, 0.0f);
    }
}

// Every job offers four different fighters under all four lock rules.
TEST_F(CatalogueShipped, EveryRosterCoversEveryLockRule) {
    for (const Reskin_job& job : data->myReskinJob) {
        SCOPED_TRACE(job.GameName);
        ASSERT_EQ(job.playerListLeng, 4);
        bool free = false, ad = false, diamonds = false, level = false;
        std::set<std::string> templates;
        std::set<int> health, power;
        for (int k = 0; k < job.playerListLeng; ++k) {
            const PlayerList& slot = job.playerList[static_cast<size_t>(k)];
            free |= slot.shopCost == 0;
            ad |= slot.shopCost == 999;
            diamonds |= slot.shopCost > 0 && slot.shopCost != 999;
            level |= slot.shopCost < 0;
            const CharacterData& c = data->charData[static_cast<size_t>(slot.charName)];
            ASSERT_TRUE(c.Prefab) << c.name;
            templates.insert(c.Prefab->name());
            health.insert(c.MaxHP);
            power.insert(c.Power);
        }
        EXPECT_TRUE(free && ad && diamonds && level);
        EXPECT_EQ(templates.size(), 4u);
        EXPECT_GE(health.size() + power.size(), 6u) << "the fighters' stats hardly differ";
        EXPECT_EQ(job.playerList[0].shopCost, 0) << "the first slot is the free starter";
    }
}

// Levels never get easier, every pool of every level can be filled, and every fifth level plays
// the boss loop against a real boss.
TEST_F(CatalogueShipped, LevelsGrowHarderWithABossEveryFifthLevel) {
    std::set<std::string> enemyTemplates, bosses;
    for (const EnemyData& e : data->enermyData) {
        ASSERT_TRUE(e.Prefab) << e.name;
        enemyTemplates.insert(e.Prefab->name());
        if (e.ThongSo_Enemy.Level == 4) bosses.insert(e.Prefab->name());
    }
    EXPECT_GE(enemyTemplates.size(), 6u);
    EXPECT_GE(bosses.size(), 2u);
    std::set<int> mapsPlayed;
    for (const Reskin_job& job : data->myReskinJob) {
        SCOPED_TRACE(job.GameName);
        std::set<int> maps;
        int previousGroup = 0;
        for (size_t i = 0; i < job.enemy_Level_Scene.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i + 1));
            const Enemy_Level_Scene& level = job.enemy_Level_Scene[i];
            maps.insert(level.sceneName);
            EXPECT_GE(level.enemyGroup, previousGroup);
            previousGroup = level.enemyGroup;
            // The roster fills an empty tier from the one below, so a tier-1 enemy fills them all.
            EXPECT_FALSE(Tier(level.enemyGroup, 1).empty());
            const bool bossLevel = (i + 1) % 5 == 0;
            EXPECT_EQ(data->musicName[static_cast<size_t>(level.music)] == "Boss", bossLevel);
            if (bossLevel) {
                EXPECT_FALSE(Tier(level.enemyGroup, 4).empty());
            }
        }
        EXPECT_EQ(job.enemy_Level_Scene.front().enemyGroup, 1) << "level 1 is the easiest group";
        EXPECT_GT(job.enemy_Level_Scene.back().enemyGroup, 1);
        EXPECT_GE(maps.size(), 4u) << "each job travels over four maps at least";
        mapsPlayed.insert(maps.begin(), maps.end());
    }
    EXPECT_EQ(mapsPlayed.size(), data->mapData.size()) << "every map is played by some job";
}

// One weapon wears by its hits, the other by its uses; both hand the fighter a held copy, and the
// thrower's copy has the point its knives start from.
TEST_F(CatalogueShipped, WeaponPickupsCarryTheirHeldCopies) {
    struct Case {
        const char* pickup;
        DEGENERATETYPE wear;
        bool throws;
    } cases[] = {{"Pickups/BaseballBat", DEGENERATETYPE::DEGENERATEONHIT, false},
                 {"Pickups/ThrowingKnives", DEGENERATETYPE::DEGENERATEONUSE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pickup);
        std::string error;
        kp::GameObject* t = kp::Resources::LoadTemplate(c.pickup, &error);
        ASSERT_NE(t, nullptr) << error;
        auto* pickup = t->GetComponent<WeaponPickup>();
        ASSERT_NE(pickup, nullptr);
        const Weapon& w = pickup->weapon;
        EXPECT_EQ(w.degenerateType, c.wear);
        EXPECT_GT(w.timesToUse, 1);
        EXPECT_GT(w.damageObject.damage, 0);
        EXPECT_EQ(w.damageObject.animTrigger, c.throws ? "KnifeThrow" : "WeaponAttack");
        ASSERT_TRUE(w.playerHandPrefab);
        EXPECT_EQ(w.playerHandPrefab->GetComponentInChildren<ProjectileSpawnPos>() != nullptr, c.throws);
    }
    EXPECT_NE(kp::Resources::LoadTemplate("Projectiles/Knife"), nullptr);
}

}  // namespace
