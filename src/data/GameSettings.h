#pragma once
// Engine settings of the build, loaded from the data asset "GameSettings": applied when a level
// scene starts, restored after slow motion, and the audio player's base volumes.
#include <memory>

#include "platform/Alias.h"
#include "platform/core/TypeInfo.h"

namespace KEZO {

struct GameSettings {
    static constexpr const char* ResourceName = "GameSettings";

    float timeScale = 1.0f;       // game speed
    int framerate = 60;           // target frames per second
    bool showFPSCounter = false;  // the diagnostic frame-rate counter removes itself unless set
    float MusicVolume = 0.7f;
    float SFXVolume = 0.9f;

    // The shared settings loaded from the asset "GameSettings" (the same instance on every
    // call); nullptr, with an error line naming the file and member, when missing or broken.
    static std::shared_ptr<GameSettings> Load();

    static void Reflect(kp::RecordBuilder<GameSettings>& r);
};

}  // namespace KEZO
