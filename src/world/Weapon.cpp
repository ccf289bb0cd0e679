/*
 * Keeps the count of remaining uses and creates the remains when told to. Reaching zero uses does
 * not break the weapon by itself: BreakWeapon is a separate call, and it leaves the held copy in
 * place.
 */
#include "world/Weapon.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "world/SpawnAt.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {
// Authoring "infinite" uses as a big number still wears out: the count is capped here.
constexpr int kMaxUses = 1000;
}  // namespace

void Weapon::Reflect(kp::RecordBuilder<Weapon>& r) {
    r.Field("weaponName", &Weapon::weaponName)
        .Field("playerHandPrefab", &Weapon::playerHandPrefab)
        .Field("WeaponEndState", &Weapon::WeaponEndState)
        .Field("timesToUse", &Weapon::timesToUse)
        .Field("degenerateType", &Weapon::degenerateType)
        .Field("damageObject", &Weapon::damageObject)
        .Field("useSound", &Weapon::useSound)
        .Field("breakSound", &Weapon::breakSound);
}

void Weapon::useWeapon() {
    // The clamp applies after the subtraction: 5000 becomes 1000, then 999 on the next use, and 0
    // stays 0.
    timesToUse = std::clamp(timesToUse - 1, 0, kMaxUses);
}

void Weapon::onHitSomething() {
    if (degenerateType == DEGENERATETYPE::DEGENERATEONHIT)
        timesToUse = std::clamp(timesToUse - 1, 0, kMaxUses);
    // Checked after the subtraction and for either wear type, so a hit that takes a hit-worn
    // weapon from 2 to 1 already switches the sound.
    if (timesToUse == 1) damageObject.hitSFX = breakSound;
}

void Weapon::BreakWeapon() {
    if (!WeaponEndState) return;
    // The held copy must still exist here, as its position is where the remains go.
    kp::GameObject* held = playerHandPrefab.get();
    if (!held) {
        kp::Log::Warning("Weapon " + weaponName + " has no held copy to break");
        return;
    }
    SpawnAt(WeaponEndState.get(), held->transform()->position());
}

}  // namespace KEZO
