#pragma once
// A prop that reacts to attacks: it sounds, leaves remains, may drop an item picked by weight,
// and disappears on the first hit or stays to be hit again. It lives on the "DestroyableObject"
// layer so the attack boxes of the fighter and the enemies find it.
#include <string>
#include <vector>

#include "data/DamageObject.h"
#include "data/IDamagable.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

// One possible drop and its weight.
struct SpawItemClass {
    kp::Ref<kp::GameObject> spawnItem;  // template with a rigid body
    int spawnChance = 0;                // weight among the list's entries

    static void Reflect(kp::RecordBuilder<SpawItemClass>& r);
};

class BreakableObject : public kp::Component, public IDamagable {
    KEZO_COMPONENT(BreakableObject)
  public:
    std::string hitSFX;                   // played at the object's position when hit
    kp::Ref<kp::GameObject> destroyedGO;  // remains created on a hit
    bool orientToImpactDir = false;       // turn the remains away from the attacker
    std::vector<SpawItemClass> mySpawnItemList;
    bool destroyOnHit = false;

    // Takes a hit; a hit of 0 damage is ignored.
    void Hit(DamageObject& DO) override;
    // A drop index drawn by weight; only for a list with entries.
    int Index_Random_SpawnItem() const;
    // The drop index for draw `r` in [0, total weight): the first entry whose running weight
    // sum reaches r, or the last entry.
    int IndexForDraw(int r) const;

    void Start() override;
};

}  // namespace KEZO
