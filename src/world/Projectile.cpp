/*
 * Sets a velocity along x once at start and leaves the movement to the rigid body; nothing here
 * moves the object again. Start also makes the collider a trigger, so contacts arrive in
 * OnTriggerEnter, where the tag and then a damage receiver decide whether the hit counts.
 */
#include "world/Projectile.h"

#include "data/IDamagable.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "world/SpawnAt.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Projectile) {
    t.Field("speed", &Projectile::speed);
    t.Field("direction", &Projectile::direction);
    t.Field("destroyOnHit", &Projectile::destroyOnHit);
    t.Field("EffectOnSpawn", &Projectile::EffectOnSpawn);
    t.Field("damage", &Projectile::damage);
}

void Projectile::Start() {
    if (kp::Rigidbody* body = GetComponent<kp::Rigidbody>())
        body->SetVelocity({speed * static_cast<float>(direction), 0, 0});
    else
        kp::Log::Error("No rigidbody component found on " + name());
    if (kp::Collider* collider = GetComponent<kp::Collider>())
        collider->SetTrigger(true);
    else
        kp::Log::Error("No collider component found on " + name());
    // Runs even when the body or collider is missing, since those cases only log an error.
    SpawnAt(EffectOnSpawn.get(), transform()->position());
}

void Projectile::OnTriggerEnter(kp::Collider& other) {
    // The object can still get contacts after its destruction was requested; without this check a
    // destroyOnHit projectile touching two enemies at once could hurt both.
    if (gameObject()->destroyRequested()) return;
    kp::GameObject* target = other.gameObject();
    if (!target->CompareTag(TagName::Enemy)) return;
    IDamagable* receiver = FindDamagable(target);
    if (!receiver) return;
    receiver->Hit(damage);
    if (destroyOnHit) kp::Destroy(gameObject());
}

}  // namespace KEZO
