#pragma once
// A weapon as the fighter holds it: authored in a weapon pickup and copied into the fighter's
// combat component when equipped. It wears out by use or by landed hits and finally breaks.
#include <string>

#include "data/CombatTypes.h"
#include "data/DamageObject.h"
#include "platform/Alias.h"
#include "platform/core/Object.h"
#include "platform/core/TypeInfo.h"

namespace kezo::platform {
class GameObject;
}

namespace KEZO {

struct Weapon {
    std::string weaponName;
    // The hand template; once equipped, the copy the fighter made in its hand.
    kp::Ref<kp::GameObject> playerHandPrefab;
    // Broken remains, created where the held copy is when the weapon breaks.
    kp::Ref<kp::GameObject> WeaponEndState;
    int timesToUse = 1;
    DEGENERATETYPE degenerateType = DEGENERATETYPE::DEGENERATEONUSE;
    DamageObject damageObject;
    std::string useSound;
    std::string breakSound;

    // One use of the weapon: timesToUse drops by one, kept within [0, 1000].
    void useWeapon();
    // A weapon attack landed: hit-worn weapons lose a use; with one use left the hit sounds
    // like breaking.
    void onHitSomething();
    // Creates the broken remains at the held copy's position (nothing without remains or copy).
    void BreakWeapon();

    static void Reflect(kp::RecordBuilder<Weapon>& r);
};

}  // namespace KEZO
