/*
 * Turns one hit into a sound, remains, a weighted drop and, if configured, the removal of the
 * prop. Hit runs these steps in that order and takes the drop from Index_Random_SpawnItem, which
 * draws a number and leaves the choice to IndexForDraw. With destroyOnHit off, every damaging hit
 * leaves remains and draws a drop again.
 */
#include "world/BreakableObject.h"

#include "audio/GlobalAudioPlayer.h"
#include "data/CombatTypes.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "world/SpawnAt.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {
// Drops pop up and fall back beside the broken prop.
const kp::Vec3 kDropVelocity{0, 8, 0};
}  // namespace

void SpawItemClass::Reflect(kp::RecordBuilder<SpawItemClass>& r) {
    r.Field("spawnItem", &SpawItemClass::spawnItem).Field("spawnChance", &SpawItemClass::spawnChance);
}

KEZO_REGISTER(BreakableObject) {
    t.Field("hitSFX", &BreakableObject::hitSFX);
    t.Field("destroyedGO", &BreakableObject::destroyedGO);
    t.Field("orientToImpactDir", &BreakableObject::orientToImpactDir);
    t.Field("mySpawnItemList", &BreakableObject::mySpawnItemList);
    t.Field("destroyOnHit", &BreakableObject::destroyOnHit);
}

void BreakableObject::Start() {
    gameObject()->SetLayer(kp::Layers::NameToLayer(LayerName::DestroyableObject));
}

void BreakableObject::Hit(DamageObject& DO) {
    if (DO.damage == 0) return;
    const kp::Vec3 position = transform()->position();
    if (!hitSFX.empty()) GlobalAudioPlayer::PlaySFXAtPosition(hitSFX, position);

    if (kp::GameObject* remains = SpawnAt(destroyedGO.get(), position)) {
        if (orientToImpactDir && DO.inflictor) {
            // Only the x positions count: an attacker at x 2 hitting a prop at x 5 turns the
            // remains to face -z, while one at the same or a greater x turns them to +z.
            const bool fromBelowX = DO.inflictor->transform()->position().x < position.x;
            remains->transform()->SetRotation(kp::LookRotation(kp::Vec3(0, 0, fromBelowX ? -1 : 1)));
        }
    }

    // An empty list must not reach the draw, since IndexForDraw would return -1 for it.
    if (!mySpawnItemList.empty()) {
        const SpawItemClass& entry = mySpawnItemList[Index_Random_SpawnItem()];
        if (kp::GameObject* item = SpawnAt(entry.spawnItem.get(), position)) {
            if (kp::Rigidbody* body = item->GetComponent<kp::Rigidbody>())
                body->SetVelocity(kDropVelocity);
            else
                kp::Log::Warning("No rigidbody component found on " + item->name());
        }
    }

    if (destroyOnHit) kp::Destroy(gameObject());
}

int BreakableObject::Index_Random_SpawnItem() const {
    int total = 0;
    for (const SpawItemClass& entry : mySpawnItemList)
        total += entry.spawnChance;
    // When all weights are zero the draw is 0, which selects the first entry.
    return IndexForDraw(total > 0 ? kp::Random::Range(0, total) : 0);
}

// Subtracts the weights in turn until the draw is used up. With weights 30 and 70, a draw of 45
// leaves 15 after the first entry and -55 after the second, so index 1 is returned.
int BreakableObject::IndexForDraw(int r) const {
    const int count = static_cast<int>(mySpawnItemList.size());
    for (int i = 0; i < count; ++i) {
        r -= mySpawnItemList[i].spawnChance;
        if (r < 1) return i;
    }
    return count - 1;
}

}  // namespace KEZO
