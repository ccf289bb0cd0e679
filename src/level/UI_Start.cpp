/*
 * Decides the panel's visibility once, when the component starts; an unset Menu_Panel leaves
 * everything as it was.
 */
#include "level/UI_Start.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace kp = kezo::platform;

KEZO_REGISTER(UI_Start) {
    t.Field("Menu_Panel", &UI_Start::Menu_Panel);
}

void UI_Start::Start() {
    if (Menu_Panel) Menu_Panel->SetActive(kp::SceneManager::GetActiveScene().buildIndex == 1);
}
