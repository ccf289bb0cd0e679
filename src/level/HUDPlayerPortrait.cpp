/*
 * Wraps the recorded portrait in a new Sprite at Start and sets it as the image's override, doing
 * nothing when the image field or the portrait is unset.
 */
#include "level/HUDPlayerPortrait.h"

#include <memory>

#include "data/GlobalPlayerData.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

namespace KEZO {

KEZO_REGISTER(HUDPlayerPortrait) {
    t.Field("playerPortrait", &HUDPlayerPortrait::playerPortrait);
}

void HUDPlayerPortrait::Start() {
    if (!playerPortrait || !GlobalPlayerData::PlayerHUDPortrait) return;
    playerPortrait->overrideSprite =
        std::make_shared<kezo::platform::Sprite>(GlobalPlayerData::PlayerHUDPortrait);
}

}  // namespace KEZO
