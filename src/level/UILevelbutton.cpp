#include "level/UILevelbutton.h"

#include <string>

#include "audio/SoundManager.h"
#include "data/GLOBAL_VALUE.h"
#include "data/Master.h"
#include "level/UILevelSelection.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "ui/UIManager.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UILevelbutton) {
    t.Field("level", &UILevelbutton::level);
    t.Field("isEnable", &UILevelbutton::isEnable);
    t.Field("txtLevel", &UILevelbutton::txtLevel);
    t.Field("objLock", &UILevelbutton::objLock);
    t.Method("btnLevel_Click", &UILevelbutton::btnLevel_Click);
}

void UILevelbutton::SetLocked(bool locked) {
    if (objLock) objLock->SetActive(locked);
    isEnable = !locked;
    if (txtLevel) txtLevel->text = locked ? "" : std::to_string(level);
}

void UILevelbutton::btnLevel_Click() {
    if (!isEnable) return;
    if (SoundManager::instance) SoundManager::instance->soundButtonStart();
    if (UIManager* ui = UIManager::instance.get(); ui && ui->UI_fader)
        ui->UI_fader->Fade(FADE::FadeOut, 0.3f, 0.0f);
    // Stored before the scene changes: the level's music, enemies and caption read it.
    GLOBAL_VALUE::currentLevel(level);
    StartSequence(LoadLevel());
}

kp::Sequence UILevelbutton::LoadLevel() {
    co_await kp::Seconds(0.5f);
    // Hiding the screen disables this button and so ends this sequence at its next wait; the
    // load below is asked for before that.
    if (UILevelSelection::instance) UILevelSelection::instance->gameObject()->SetActive(false);
    const std::string scene = Master::instance ? Master::instance->XacDinh_Scene_byID(level - 1) : "";
    if (!scene.empty()) kp::SceneManager::LoadScene(scene);
}

}  // namespace KEZO
