#pragma once
// The main menu's clean-up: the screen canvas of the levels (tagged "UI") survives scene changes
// until the main menu opens and removes it.
#include <memory>

#include "data/LevelData.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

class MenuManager : public kp::Component {
    KEZO_COMPONENT(MenuManager)
  public:
    std::shared_ptr<KEZO::LevelData> myLevelData;  // the catalogue, taken from the enemy roster

    // Stops the audio source of the scene object named "Music", if there is one.
    void TurnOffMusic();

    void Start() override;
};
