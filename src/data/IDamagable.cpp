/*
 * Finds an object's damage receiver by casting its components in stored order, so the first match
 * hides later ones.
 */
#include "data/IDamagable.h"

#include "platform/core/GameObject.h"

namespace KEZO {

IDamagable* FindDamagable(const kezo::platform::GameObject* object) {
    if (!object) return nullptr;
    for (const auto& component : object->components())
        if (auto* receiver = dynamic_cast<IDamagable*>(component.get())) return receiver;
    return nullptr;
}

}  // namespace KEZO
