/*
 * Sets up the surviving Master with the level data and the selected job, then resolves level
 * entries to scene names from them.
 */
#include "enemies/Master.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Master) {}

void Master::Awake() {
    // A later copy leaves before loading anything, so `instance` and its data stay untouched.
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
    // On a bad index myReskin_job keeps its default value, while myLevelData stays loaded.
    if (select < 0 || select >= static_cast<int>(myLevelData->myReskinJob.size())) {
        kp::Log::Error("LevelData: gameSelect " + std::to_string(select) + " names no entry of myReskinJob");
        return;
    }
    myReskin_job = myLevelData->myReskinJob[select];
}

std::string Master::XacDinh_Scene_byID(int _id) const {
    const auto& levels = myReskin_job.enemy_Level_Scene;
    if (_id < 0 || _id >= static_cast<int>(levels.size())) {
        kp::Log::Error("LevelData: job '" + myReskin_job.GameName + "' has no enemy_Level_Scene entry " +
                       std::to_string(_id));
        return "";
    }
    // The lookup takes two hops: if entry 2 has sceneName 5, the result is mapData[5]. Each index
    // is checked before use.
    const int map = levels[_id].sceneName;
    if (!myLevelData || map < 0 || map >= static_cast<int>(myLevelData->mapData.size())) {
        kp::Log::Error("LevelData: mapData has no entry " + std::to_string(map) + " (enemy_Level_Scene " +
                       std::to_string(_id) + ")");
        return "";
    }
    return myLevelData->mapData[map];
}

}  // namespace KEZO
