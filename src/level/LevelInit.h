#pragma once
// Prepares a level scene at creation: applies the engine settings of "GameSettings", creates from
// resource templates whichever standard level services the scene lacks (audio player, input
// manager, screen canvas, game camera) and optionally opens a first screen.
//
// Put it before the level controller in the scene: the controller places the camera rig that
// this component may have to create.
#include <memory>
#include <string>

#include "data/GameSettings.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class LevelInit : public kp::Component {
    KEZO_COMPONENT(LevelInit)
  public:
    std::string showMenuAtStart;             // a screen to open at start; empty opens none
    bool createUI = true;                    // create the screen canvas when the scene has no screen manager
    bool createInputManager = true;          // create the input hub when the scene has none
    bool createAudioPlayer = true;           // create the audio player when the scene has none
    bool createGameCamera = true;            // create the game camera when the scene has no camera follower
    kp::Ref<kp::GameObject> audioplayer;     // the audio player created here
    std::shared_ptr<GameSettings> settings;  // loaded at creation

    // Resource template names of the four services.
    static constexpr const char* AudioPlayerTemplate = "AudioPlayer";
    static constexpr const char* InputManagerTemplate = "InputManager";
    static constexpr const char* UITemplate = "UI";
    static constexpr const char* GameCameraTemplate = "GameCamera";

    void Awake() override;
};

}  // namespace KEZO
