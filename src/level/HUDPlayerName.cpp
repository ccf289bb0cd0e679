/*
 * Copies the recorded name once, at Start, into the Text on its own object; later changes to the
 * name are not followed.
 */
#include "level/HUDPlayerName.h"

#include "data/GlobalPlayerData.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace KEZO {

KEZO_REGISTER(HUDPlayerName) {}

void HUDPlayerName::Start() {
    if (GlobalPlayerData::PlayerName.empty()) return;
    if (auto* text = GetComponent<kezo::platform::Text>()) text->SetText(GlobalPlayerData::PlayerName);
}

}  // namespace KEZO
