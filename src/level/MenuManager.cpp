/*
 * Removes the canvas the levels left behind, takes the level catalogue from Master, and offers a
 * call that silences the music.
 */
#include "level/MenuManager.h"

#include "data/Master.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"

namespace kp = kezo::platform;

KEZO_REGISTER(MenuManager) {
    t.Method("TurnOffMusic", &MenuManager::TurnOffMusic);
}

void MenuManager::Start() {
    if (kp::GameObject* leftover = kp::FindWithTag("UI")) kp::Destroy(leftover);
    // Without a Master, myLevelData keeps the value it already had.
    if (KEZO::Master::instance) myLevelData = KEZO::Master::instance->myLevelData;
}

void MenuManager::TurnOffMusic() {
    kp::GameObject* music = kp::FindObject("Music");
    if (!music) return;
    if (auto* source = music->GetComponent<kp::AudioSource>()) source->Stop();
}
