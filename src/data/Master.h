#pragma once
// The run-wide holder of the active reskin job and of the per-level enemy roster. The first one
// created wins and survives every scene change; a later copy (a scene loaded again that places
// one) removes itself at creation.
//
// For each level of the job the roster keeps four pools of enemy templates by tier, filled from
// the catalogue's enemy types whose group matches the level's enemy group; an empty tier takes
// one template drawn from the tier below. It is built once per run, when the first Master
// becomes active. A draw writes the type's stats onto the shared template, so every copy spawned
// from it afterwards carries them.
#include <memory>
#include <string>
#include <vector>

#include "data/LevelData.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class Master : public kp::Component {
    KEZO_COMPONENT(Master)
  public:
    // The one live roster; null before the first is created.
    static inline kp::Ref<Master> instance;

    std::shared_ptr<LevelData> myLevelData;
    // The job this build plays, fixed at creation.
    Reskin_job myReskin_job;
    // Entry i holds the enemy pools of level i + 1.
    std::vector<Enemy_List_4_Level> enemy_List_4_Level;

    // Builds the pools of every level of the job (once per run; later calls do nothing).
    void Init_EnemyList4Level();
    // A template of the current level's pool for a placeholder tag ("enemy_lv1", "enemy_lv2",
    // "enemy_lv3", "enemy_boss"), carrying its type's stats; the caller spawns the copy. Null,
    // with an error line, for an unknown tag, a level outside the roster or an empty pool.
    kp::GameObject* Get_Enemy_by_Scene_Tag(const std::string& _Tag);
    // The template of the first enemy type named `_name`, or null.
    kp::GameObject* Get_Enemy_by_Name(const std::string& _name) const;
    // Writes the stats of the first enemy type using this very template onto it.
    void Change_EnemyPara_byName(kp::GameObject* enemyTemplate);
    // Scene name of level entry `_id` (0-based): the map of that entry's sceneName. Empty, with
    // an error line, when the entry or its map is missing.
    std::string XacDinh_Scene_byID(int _id) const;

    void Awake() override;
    void Start() override;

  private:
    bool rosterBuilt_ = false;
};

}  // namespace KEZO
