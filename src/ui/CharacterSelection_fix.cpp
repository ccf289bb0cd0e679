/*
 * Half a second after Start, opens the roster menu through UIManager unless its panel is already
 * active in the hierarchy.
 */
#include "ui/CharacterSelection_fix.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "ui/UIManager.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(CharacterSelection_fix) {}

void CharacterSelection_fix::Start() {
    myLevelData = LevelData::Load();
    StartSequence(CheckScreen());
}

kp::Sequence CharacterSelection_fix::CheckScreen() {
    co_await kp::Seconds(0.5f);
    // Looked up after the wait, so a UIManager that appears during that half second still counts.
    UIManager* ui = UIManager::instance.get();
    if (!ui) co_return;
    kp::GameObject* screen = ui->GetPanel_by_Name("CharacterSelection");
    if (!screen || !screen->activeInHierarchy()) {
        ui->ShowMenu("CharacterSelection", true);
        kp::Log::Info("not actived");
    }
}

}  // namespace KEZO
