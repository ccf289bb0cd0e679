/*
 * Builds attack records in code and names the fields that the data loader may fill.
 */
#include "data/DamageObject.h"

#include <utility>

namespace KEZO {

DamageObject::DamageObject(int damage_, kezo::platform::Ref<kezo::platform::GameObject> inflictor_)
    : damage(damage_), inflictor(std::move(inflictor_)) {}

// A field added to the struct stays at its default after loading until it is listed here as well.
// The strings are the names used in the data, so renaming one means changing the authored
// templates too.
void DamageObject::Reflect(kezo::platform::RecordBuilder<DamageObject>& r) {
    r.Field("animTrigger", &DamageObject::animTrigger)
        .Field("damage", &DamageObject::damage)
        .Field("duration", &DamageObject::duration)
        .Field("comboResetTime", &DamageObject::comboResetTime)
        .Field("hitSFX", &DamageObject::hitSFX)
        .Field("knockDown", &DamageObject::knockDown)
        .Field("slowMotionEffect", &DamageObject::slowMotionEffect)
        .Field("DefenceOverride", &DamageObject::DefenceOverride)
        .Field("isGroundAttack", &DamageObject::isGroundAttack)
        .Field("CollSize", &DamageObject::CollSize)
        .Field("collDistance", &DamageObject::collDistance)
        .Field("collHeight", &DamageObject::collHeight);
}

}  // namespace KEZO
