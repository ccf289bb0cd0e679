#pragma once
// One roster entry as the menu shows it: the fighter's display name, template and catalogue stats.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {
class GameObject;
}

namespace KEZO {

struct CharButtonData {
    std::string Textname;  // display name
    kp::Ref<kp::GameObject> playerPrefabs;
    int Power = 0;
    int HP = 0;
    float WalkSpeed = 0;  // units per second
    float Jump = 0;       // jump force

    static void Reflect(kp::RecordBuilder<CharButtonData>& r);
};

}  // namespace KEZO
