// The per-level roster: pools by level and tier, the fallback fill, draws by placeholder tag
// and the stats written onto the drawn template.
#include <algorithm>

#include "data/GLOBAL_VALUE.h"
#include "data/Master.h"
#include "platform/core/Resources.h"
#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {
namespace {

using KEZO::Master;

// A bare enemy template: health and a mind with three attacks.
std::string EnemyTemplate(const std::string& name) {
    // The template carries three attacks because each row's Damage_Attack1 to Damage_Attack3 needs
    // an entry of its own to be written to.
    return R"({"name": ")" + name + R"(", "tag": "Enemy", "layer": "Enemy", "components": [
        {"type": "HealthSystem"},
        {"type": "EnemyAI", "AttackList": [{"animTrigger": "Attack1"}, {"animTrigger": "Attack2"},
                                           {"animTrigger": "Attack3"}]}]})";
}

// Builds one row of the level data's enemy list. The row's name and its template are separate, so
// two rows may share a template. The tier picks the pool, and the groups pick the levels that
// field the row. No level here uses group 0, so a second group of 0 leaves the row in its first
// group only.
std::string EnemyType(const std::string& name, const std::string& tpl, int tier, int group1, int group2,
                      int maxHp = 20) {
    return R"({"name": ")" + name + R"(", "Prefab": {"template": "Enemies/)" + tpl +
           R"("}, "ThongSo_Enemy": {"Level": )" + std::to_string(tier) + R"(, "MaxHp": )" +
           std::to_string(maxHp) +
           R"(, "WalkSpeed": 1.5, "Damage_Attack1": 4, "Damage_Attack2": 5, "Damage_Attack3": 6,
              "HitZ_Range": 2.5, "DefendChance": 33}, "Group1": )" +
           std::to_string(group1) + R"(, "Group2": )" + std::to_string(group2) + "}";
}

// Level numbers and group numbers differ: the third level fields group 5 and the fourth fields
// group 3. The list in enemy_Level_Scene sets that order, so moving an entry changes what the
// tests find at each index.
struct Roster : EnemyFixture {
    bool WriteAssets() override {
        for (const char* t : {"A", "B", "C", "D", "Zero", "Five"})
            assets.Write(std::string("templates/Enemies/") + t + ".json", EnemyTemplate(t));
        // Levels by enemy group: 1 (tier-1 A and B only), 2 and 5 (C, tier 2), 3 (boss D only),
        // 6 (nothing at all).
        assets.Write("data/LevelData.json",
                     R"({"mapData": ["Map"], "enermyData": [)" + EnemyType("TypeA", "A", 1, 1, 0) + ", " +
                         EnemyType("TypeB", "B", 1, 1, 0) + ", " + EnemyType("TypeC", "C", 2, 2, 5) + ", " +
                         EnemyType("Tier0", "Zero", 0, 2, 5) + ", " + EnemyType("Tier5", "Five", 5, 2, 5) +
                         ", " + EnemyType("BossFirst", "D", 4, 3, 0, 50) + ", " +
                         EnemyType("BossSecond", "D", 4, 3, 0, 99) + R"(],
            "myReskinJob": [{"GameName": "Test", "myReskin_Job_Setting": {"NumberLevel": 5},
              "enemy_Level_Scene": [{"enemyGroup": 1}, {"enemyGroup": 2}, {"enemyGroup": 5},
                                    {"enemyGroup": 3}, {"enemyGroup": 6}]}]})");
        return true;
    }
    // The tests compare the returned pointers, so they rely on loading the same name twice giving
    // the same template object.
    static kp::GameObject* Tpl(const std::string& name) {
        return kp::Resources::LoadTemplate("Enemies/" + name);
    }
    static std::vector<std::string> Names(const std::vector<kp::Ref<kp::GameObject>>& pool) {
        std::vector<std::string> out;
        for (const auto& g : pool)
            out.push_back(g ? g->name() : "null");
        return out;
    }
};

// An empty pool takes one template from the pool just before it, in the order LV1, LV2, LV3, Boss.
// Level 1 has only tier-1 rows, so all its higher pools are filled this way.
TEST_F(Roster, PoolsPerLevelAndTierWithTheFallbackFill) {
    // The capture must exist before the Master does, or the fill's reports would be missed.
    kp::LogCapture log;
    Master* master = Make("Master")->AddComponent<Master>();
    Frames(1);
    ASSERT_EQ(master->enemy_List_4_Level.size(), 5u);
    using V = std::vector<std::string>;
    const auto& l1 = master->enemy_List_4_Level[0];
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Names(l1.LV1_Enemy), (V{"A", "B"}));
    ASSERT_EQ(l1.LV2_Enemy.size(), 1u);
    // The fill may pick either A or B, so both are accepted.
    EXPECT_TRUE(l1.LV2_Enemy[0].get() == Tpl("A") || l1.LV2_Enemy[0].get() == Tpl("B"));
    // The same single template climbs the whole chain.
    EXPECT_EQ(Names(l1.LV3_Enemy), Names(l1.LV2_Enemy));
    EXPECT_EQ(Names(l1.Boss_Enemy), Names(l1.LV2_Enemy));
    // Group1 2 and Group2 5 both field C; tiers 0 and 5 are in no pool.
    for (size_t level : {1u, 2u}) {
        SCOPED_TRACE(level);
        const auto& pools = master->enemy_List_4_Level[level];
        // The fill only climbs: C in LV2 reaches LV3 and Boss, but the empty LV1 below it stays
        // empty.
        EXPECT_EQ(Names(pools.LV1_Enemy), V{});
        EXPECT_EQ(Names(pools.LV2_Enemy), V{"C"});
        EXPECT_EQ(Names(pools.LV3_Enemy), V{"C"});
        EXPECT_EQ(Names(pools.Boss_Enemy), V{"C"});
    }
    // Both boss rows name template D and each adds its own entry, so duplicates are kept.
    EXPECT_EQ(Names(master->enemy_List_4_Level[3].Boss_Enemy), (V{"D", "D"}));
    EXPECT_EQ(Names(master->enemy_List_4_Level[3].LV2_Enemy), V{});
    // Fallbacks from empty pools are reported, level by level: two for level 4, three for 5.
    EXPECT_EQ(
        log.Count("Master: level 4 (enemy group 3) has no enemy in LV1_Enemy to fill its empty LV2_Enemy"),
        1);
    EXPECT_EQ(
        log.Count("Master: level 4 (enemy group 3) has no enemy in LV2_Enemy to fill its empty LV3_Enemy"),
        1);
    EXPECT_EQ(log.CountContaining("Master: level 5 (enemy group 6) has no enemy in "), 3);
    // Two and three make up the whole count, so levels 1 to 3 reported nothing.
    EXPECT_EQ(log.CountContaining("Master: level "), 5);
}

TEST_F(Roster, DrawsTakeTheCurrentLevelsPoolAndTheFirstListedStats) {
    Master* master = Make("Master")->AddComponent<Master>();
    Frames(1);
    // The current level counts from 1, so 4 draws from the pools at index 3.
    KEZO::GLOBAL_VALUE::currentLevel(4);
    kp::GameObject* boss = master->Get_Enemy_by_Scene_Tag("enemy_boss");
    // The draw hands back the template itself, not a clone, and the stats checked below are read
    // from it. Both entries of this pool are D, so any pick gives the same result.
    ASSERT_EQ(boss, Tpl("D"));
    const auto* mind = boss->GetComponent<KEZO::EnemyAI>();
    const auto* health = boss->GetComponent<KEZO::HealthSystem>();
    EXPECT_EQ(mind->myName, "D");
    // BossFirst (50) and BossSecond (99) share this template; the row listed first supplies the
    // stats.
    EXPECT_EQ(health->MaxHp, 50);
    EXPECT_EQ(health->CurrentHp, 50);
    EXPECT_FLOAT_EQ(mind->walkSpeed, 1.5f);
    EXPECT_EQ(mind->AttackList[0].damage, 4);
    EXPECT_EQ(mind->AttackList[1].damage, 5);
    EXPECT_EQ(mind->AttackList[2].damage, 6);
    EXPECT_FLOAT_EQ(mind->hitZRange, 2.5f);
    EXPECT_FLOAT_EQ(mind->defendChance, 33.0f);

    KEZO::GLOBAL_VALUE::currentLevel(2);
    // C is a tier-2 enemy, so this draw succeeds only through the filled LV3 pool.
    EXPECT_EQ(master->Get_Enemy_by_Scene_Tag("enemy_lv3"), Tpl("C"));
    // The lookup goes by the row's name, not the template's, and is not bound to the current
    // level: level 2 has no D in its pools.
    EXPECT_EQ(master->Get_Enemy_by_Name("BossSecond"), Tpl("D"));

    struct Miss {
        int level;
        const char* tag;
        const char* line;
    };
    // Three separate ways to draw nothing: an empty pool on a level that exists, an unknown tag,
    // and a level beyond the five in the roster.
    const Miss misses[] = {
        {4, "enemy_lv1", "Master: level 4 has no enemy in LV1_Enemy for 'enemy_lv1'"},
        {1, "enemy_lv9", "Master: 'enemy_lv9' is not an enemy placeholder tag"},
        {9, "enemy_lv1", "Master: the roster has no level 9 for 'enemy_lv1'"},
    };
    for (const Miss& m : misses) {
        SCOPED_TRACE(m.tag);
        // A fresh capture for each case keeps one miss's line out of the next count.
        kp::LogCapture log;
        KEZO::GLOBAL_VALUE::currentLevel(m.level);
        EXPECT_EQ(master->Get_Enemy_by_Scene_Tag(m.tag), nullptr);
        EXPECT_EQ(log.Count(m.line), 1);
    }
}

}  // namespace
}  // namespace kezo::enemy_test
