#include "level/LevelLoader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/GameObject.h"

namespace kp = kezo::platform;

KEZO_REGISTER(LevelLoader) {
    t.Field("SceneID_Load", &LevelLoader::SceneID_Load);
    t.Field("loadingScreen", &LevelLoader::loadingScreen);
    t.Field("slider_progress", &LevelLoader::slider_progress);
    t.Field("txtProgress", &LevelLoader::txtProgress);
}

void LevelLoader::Start() {
    StartSequence(LoadAsynchronously());
}

void LevelLoader::ShowProgress(float progress) {
    // Loading reports 0.9 when the scene is ready to take over; that is a full bar.
    const float p = std::clamp(progress / 0.9f, 0.0f, 1.0f);
    if (slider_progress) slider_progress->SetValue(p);
    // Float noise goes before the ceiling, or 0.45 / 0.9 (0.50000006) would read 51%.
    const float percent = std::round(p * 100.0f * 1000.0f) / 1000.0f;
    if (txtProgress) txtProgress->text = std::to_string(static_cast<int>(std::ceil(percent))) + "%";
}

kp::Sequence LevelLoader::LoadAsynchronously() {
    co_await kp::Seconds(1.0f);
    if (loadingScreen) loadingScreen->SetActive(true);
    std::shared_ptr<kp::AsyncSceneLoad> load = kp::SceneManager::LoadSceneAsync(SceneID_Load);
    while (load && !load->isDone()) {
        ShowProgress(load->progress());
        co_await kp::NextFrame();
    }
}
