/*
 * Loads the shared settings asset by its fixed resource name and binds its fields to their names
 * in the data.
 */
#include "data/GameSettings.h"

#include "platform/core/Resources.h"

namespace KEZO {

std::shared_ptr<GameSettings> GameSettings::Load() {
    return kezo::platform::Resources::LoadAsset<GameSettings>(ResourceName);
}

void GameSettings::Reflect(kezo::platform::RecordBuilder<GameSettings>& r) {
    // A field left out here would keep its default.
    r.Field("timeScale", &GameSettings::timeScale)
        .Field("framerate", &GameSettings::framerate)
        .Field("showFPSCounter", &GameSettings::showFPSCounter)
        .Field("MusicVolume", &GameSettings::MusicVolume)
        .Field("SFXVolume", &GameSettings::SFXVolume);
}

}  // namespace KEZO
