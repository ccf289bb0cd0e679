// The data assets and the catalogue: the fuzzer's bytes replace "LevelData" (first byte 0),
// "GameSettings" (1) or "AdSettingsData" (2), read into their records as the game reads them, and
// a catalogue that reads is checked as `kezo validate` checks it.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "boot/AdSettings.h"
#include "data/CatalogueValidator.h"
#include "data/GameSettings.h"
#include "data/LevelData.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kezo;
    if (size == 0) return 0;
    static const std::string assets = fuzz::AssetsWithOwn({"data"});
    fuzz::TheEngine(assets);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* names[] = {"LevelData", "GameSettings", "AdSettingsData"};
    const int which = data[0] % 3;
    const fuzz::fs::path file = fuzz::fs::path(assets) / "data" / (std::string(names[which]) + ".json");
    fuzz::fs::remove(file);
    fuzz::WriteFile(file, text);
    platform::Resources::Clear();
    std::string error;
    if (which == 0) {
        if (auto catalogue = platform::Resources::LoadAsset<KEZO::LevelData>("LevelData", &error)) {
            std::vector<std::string> scenes;
            for (int i = 0; i < platform::SceneManager::sceneCountInBuildSettings(); ++i)
                scenes.push_back(
                    fuzz::fs::path(platform::SceneManager::GetScenePathByBuildIndex(i)).stem().string());
            (void)KEZO::CheckCatalogue(*catalogue, scenes, file.string());
        }
    } else if (which == 1) {
        (void)platform::Resources::LoadAsset<KEZO::GameSettings>("GameSettings", &error);
    } else {
        (void)platform::Resources::LoadAsset<PelkMobileAds::AdSettings>("AdSettingsData", &error);
    }
    return 0;
}
