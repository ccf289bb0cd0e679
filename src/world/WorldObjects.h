#pragma once
// Small helpers the world objects share: creating effects and drops where something happened,
// and finding the objects tagged "Player" by straight-line distance.
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace KEZO {

// A copy of `original` at world `position`, keeping the turn it was authored with; nullptr
// without an original.
kezo::platform::GameObject* SpawnAt(const kezo::platform::GameObject* original,
                                    const kezo::platform::Vec3& position);

// Every active object tagged "Player", in creation order.
std::vector<kezo::platform::Ref<kezo::platform::GameObject>> FindPlayers();

// The first existing player whose 3D distance to `position` is below `range` (world units).
kezo::platform::GameObject* FirstPlayerWithin(
    const std::vector<kezo::platform::Ref<kezo::platform::GameObject>>& players,
    const kezo::platform::Vec3& position, float range);

}  // namespace KEZO
