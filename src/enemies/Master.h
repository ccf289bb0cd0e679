#pragma once
// The run-wide holder of the active reskin job and of the per-level enemy roster. The first one
// created wins and survives every scene change; a later copy (a scene loaded again that places
// one) removes itself at creation.
#include <memory>
#include <string>
#include <vector>

#include "data/LevelData.h"
#include "platform/core/Component.h"

namespace KEZO {

class Master : public kezo::platform::Component {
    KEZO_COMPONENT(Master)
  public:
    // The one live roster; null before the first is created.
    static inline kezo::platform::Ref<Master> instance;

    std::shared_ptr<LevelData> myLevelData;
    // The job this build plays, fixed at creation.
    Reskin_job myReskin_job;
    // Entry i holds the enemy pools of level i + 1.
    std::vector<Enemy_List_4_Level> enemy_List_4_Level;

    // Scene name of level entry `_id` (0-based): the map of that entry's sceneName. Empty, with
    // an error line, when the entry or its map is missing.
    std::string XacDinh_Scene_byID(int _id) const;

    void Awake() override;
};

}  // namespace KEZO
