/*
 * Instantiates a copy with the original's own rotation; a null original is accepted, so callers
 * can pass optional effects unchecked.
 */
#include "world/SpawnAt.h"

#include "platform/core/Transform.h"

namespace KEZO {

kp::GameObject* SpawnAt(const kp::GameObject* original, const kp::Vec3& position) {
    if (!original) return nullptr;
    return kp::Instantiate(original, position, original->transform()->rotation());
}

}  // namespace KEZO
