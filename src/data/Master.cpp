/*
 * Turns the catalogue into per-level enemy pools and hands out templates from them. Creation
 * settles which instance lives, loads the catalogue and copies the selected job; the pools are
 * then built from that copy by Start or by the first draw, whichever comes earlier. A draw leads
 * from tag to tier to the current level's pool, picks at random and writes the type's stats onto
 * the chosen template before returning it. Lookups that fail give null or an empty name.
 */
#include "data/Master.h"

#include "data/GLOBAL_VALUE.h"
#include "enemies/EnemyAI.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "player/HealthSystem.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Master) {
    t.Method("Init_EnemyList4Level", &Master::Init_EnemyList4Level);
}

namespace {

using Pool = std::vector<kp::Ref<kp::GameObject>>;

// The pointer leads into `level` itself, so pushing through it fills the roster in place. Null for
// a tier outside 1 to 4, which callers that dereference directly must rule out first.
Pool* PoolOfTier(Enemy_List_4_Level& level, int tier) {
    switch (tier) {
        case 1:
            return &level.LV1_Enemy;
        case 2:
            return &level.LV2_Enemy;
        case 3:
            return &level.LV3_Enemy;
        case 4:
            return &level.Boss_Enemy;
        default:
            return nullptr;
    }
}

// Matches the whole tag exactly; 0 means unknown and has no pool, so it must be tested before
// PoolOfTier is used.
int TierOfTag(const std::string& tag) {
    if (tag == "enemy_lv1") return 1;
    if (tag == "enemy_lv2") return 2;
    if (tag == "enemy_lv3") return 3;
    if (tag == "enemy_boss") return 4;
    return 0;
}

// Slot 0 is a filler that lets the tier serve as the index; `tier` must be 0 to 4.
const char* TierName(int tier) {
    static const char* names[] = {"", "LV1_Enemy", "LV2_Enemy", "LV3_Enemy", "Boss_Enemy"};
    return names[tier];
}

}  // namespace

void Master::Awake() {
    // A later copy leaves before it loads anything, so `instance` and its roster stay untouched.
    if (instance && instance.get() != this) {
        kp::Destroy(gameObject());
        return;
    }
    kp::DontDestroyOnLoad(gameObject());
    instance = this;
    myLevelData = LevelData::Load();
    kp::Log::Info("not isReview");
    if (!myLevelData) return;  // LevelData::Load has logged which file and member failed
    const int select = myLevelData->gameSelect;
    // A bad index leaves `myReskin_job` at its defaults: NumberLevel 30 and no level entries. The
    // roster then gets 30 levels of empty pools, and draws from them fail with an error line.
    if (select < 0 || select >= static_cast<int>(myLevelData->myReskinJob.size())) {
        kp::Log::Error("LevelData: gameSelect " + std::to_string(select) + " names no entry of myReskinJob");
        return;
    }
    myReskin_job = myLevelData->myReskinJob[select];
}

void Master::Start() {
    if (instance.get() == this) Init_EnemyList4Level();
}

void Master::Init_EnemyList4Level() {
    // The flag is set only past the catalogue check, so a call made before the catalogue is there
    // does not use up the single build.
    if (rosterBuilt_ || !myLevelData) return;
    rosterBuilt_ = true;
    const int levels = myReskin_job.myReskin_Job_Setting.NumberLevel;
    enemy_List_4_Level.clear();
    while (static_cast<int>(enemy_List_4_Level.size()) < levels)
        enemy_List_4_Level.emplace_back();

    const int listed = static_cast<int>(myReskin_job.enemy_Level_Scene.size());
    // With NumberLevel 30 and 28 entries, the message names levels 29 to 30; their pools exist but
    // stay empty, which keeps the roster's size equal to NumberLevel.
    if (listed < levels)
        kp::Log::Error("LevelData: job '" + myReskin_job.GameName + "' has NumberLevel " +
                       std::to_string(levels) + " but only " + std::to_string(listed) +
                       " enemy_Level_Scene entries; levels " + std::to_string(listed + 1) + " to " +
                       std::to_string(levels) + " get no enemies");
    for (int i = 0; i < levels && i < listed; ++i) {
        Enemy_List_4_Level& level = enemy_List_4_Level[static_cast<size_t>(i)];
        const int g = myReskin_job.enemy_Level_Scene[static_cast<size_t>(i)].enemyGroup;
        for (const EnemyData& e : myLevelData->enermyData) {
            // One test covers both groups, so a type with Group1 and Group2 both equal to `g`
            // joins once, not twice.
            if (e.Group1 != g && e.Group2 != g) continue;
            if (Pool* pool = PoolOfTier(level, e.ThongSo_Enemy.Level)) pool->push_back(e.Prefab);
        }
        // An empty tier takes one template of the tier below; the chain must start somewhere.
        for (int tier = 2; tier <= 4; ++tier) {
            // Tiers are filled upwards so that a tier just filled can feed the next: if only tier
            // 1 has types, tier 2 takes one of them, and tiers 3 and 4 inherit that same template.
            Pool& pool = *PoolOfTier(level, tier);
            const Pool& lower = *PoolOfTier(level, tier - 1);
            if (!pool.empty()) continue;
            if (lower.empty()) {
                kp::Log::Error("Master: level " + std::to_string(i + 1) + " (enemy group " +
                               std::to_string(g) + ") has no enemy in " + TierName(tier - 1) +
                               " to fill its empty " + TierName(tier));
                // The tier stays empty, but the chain can restart higher up: with types only in
                // tier 3, tier 2 is reported and the boss tier still draws from tier 3.
                continue;
            }
            // Drawn once at build time, so the filled tier fields this one type for the whole run.
            pool.push_back(lower[static_cast<size_t>(kp::Random::Range(0, static_cast<int>(lower.size())))]);
        }
    }
}

kp::GameObject* Master::Get_Enemy_by_Scene_Tag(const std::string& _Tag) {
    Init_EnemyList4Level();  // a wave may start before this object's first frame
    const int tier = TierOfTag(_Tag);
    if (tier == 0) {
        kp::Log::Error("Master: '" + _Tag + "' is not an enemy placeholder tag");
        return nullptr;
    }
    const int levelNumber = GLOBAL_VALUE::currentLevel();
    // Levels count from 1 and the roster from 0, so level 5 reads entry 4.
    if (levelNumber < 1 || levelNumber > static_cast<int>(enemy_List_4_Level.size())) {
        kp::Log::Error("Master: the roster has no level " + std::to_string(levelNumber) + " for '" + _Tag +
                       "'");
        return nullptr;
    }
    const Pool& pool = *PoolOfTier(enemy_List_4_Level[static_cast<size_t>(levelNumber - 1)], tier);
    if (pool.empty()) {
        kp::Log::Error("Master: level " + std::to_string(levelNumber) + " has no enemy in " + TierName(tier) +
                       " for '" + _Tag + "'");
        return nullptr;
    }
    kp::GameObject* chosen =
        pool[static_cast<size_t>(kp::Random::Range(0, static_cast<int>(pool.size())))].get();
    // Pools take each Prefab unchecked, so a type authored without one shows up only when drawn.
    if (!chosen) {
        kp::Log::Error("Master: level " + std::to_string(levelNumber) +
                       " drew an enemy type without a Prefab for '" + _Tag + "'");
        return nullptr;
    }
    if (EnemyAI* mind = chosen->GetComponent<EnemyAI>()) mind->myName = chosen->name();
    Change_EnemyPara_byName(chosen);
    return chosen;
}

// The first name match decides, even when its Prefab is null; a later type of the same name is not
// tried.
kp::GameObject* Master::Get_Enemy_by_Name(const std::string& _name) const {
    if (!myLevelData) return nullptr;
    for (const EnemyData& e : myLevelData->enermyData)
        if (e.name == _name) return e.Prefab.get();
    return nullptr;
}

// The type is found by template identity, not by name. If two types share a Prefab with MaxHp 20
// and 60, the first listed wins and 20 is written whichever was meant.
void Master::Change_EnemyPara_byName(kp::GameObject* enemyTemplate) {
    if (!myLevelData || !enemyTemplate) return;
    const EnemyData* type = nullptr;
    for (const EnemyData& e : myLevelData->enermyData)
        if (e.Prefab.get() == enemyTemplate) {
            type = &e;
            break;
        }
    if (!type) return;
    const Enemy_Para& p = type->ThongSo_Enemy;
    if (auto* health = enemyTemplate->GetComponent<HealthSystem>()) {
        health->MaxHp = p.MaxHp;
        // Copies spawned from the template start at full health.
        health->CurrentHp = health->MaxHp;
    } else {
        kp::Log::Error("Master: enemy template '" + enemyTemplate->name() + "' has no HealthSystem");
    }
    EnemyAI* mind = enemyTemplate->GetComponent<EnemyAI>();
    if (!mind) {
        kp::Log::Error("Master: enemy template '" + enemyTemplate->name() + "' has no EnemyAI");
        return;
    }
    mind->walkSpeed = p.WalkSpeed;
    const int damages[] = {p.Damage_Attack1, p.Damage_Attack2, p.Damage_Attack3};
    // Bounded by both lists: a template with two attacks gets the first two damages, and attacks
    // past the third keep their own.
    for (size_t k = 0; k < 3 && k < mind->AttackList.size(); ++k)
        mind->AttackList[k].damage = damages[k];
    if (mind->AttackList.size() < 3)
        kp::Log::Error("Master: enemy template '" + enemyTemplate->name() + "' has fewer than three attacks");
    mind->hitZRange = p.HitZ_Range;
    mind->defendChance = p.DefendChance;
}

// Two lookups in a row: entry 0 with sceneName 3 yields `mapData[3]`.
std::string Master::XacDinh_Scene_byID(int _id) const {
    const auto& levels = myReskin_job.enemy_Level_Scene;
    if (_id < 0 || _id >= static_cast<int>(levels.size())) {
        kp::Log::Error("LevelData: job '" + myReskin_job.GameName + "' has no enemy_Level_Scene entry " +
                       std::to_string(_id));
        return "";
    }
    const int map = levels[_id].sceneName;
    if (!myLevelData || map < 0 || map >= static_cast<int>(myLevelData->mapData.size())) {
        kp::Log::Error("LevelData: mapData has no entry " + std::to_string(map) + " (enemy_Level_Scene " +
                       std::to_string(_id) + ")");
        return "";
    }
    return myLevelData->mapData[map];
}

}  // namespace KEZO
