/*
 * Lists the record's fields for the platform's reflection; a member missing from this list stays
 * unknown to code that reaches the record through it.
 */
#include "ui/CharButtonData.h"

#include "platform/core/GameObject.h"

namespace KEZO {

namespace kp = kezo::platform;

void CharButtonData::Reflect(kp::RecordBuilder<CharButtonData>& r) {
    r.Field("Textname", &CharButtonData::Textname)
        .Field("playerPrefabs", &CharButtonData::playerPrefabs)
        .Field("Power", &CharButtonData::Power)
        .Field("HP", &CharButtonData::HP)
        .Field("WalkSpeed", &CharButtonData::WalkSpeed)
        .Field("Jump", &CharButtonData::Jump);
}

}  // namespace KEZO
