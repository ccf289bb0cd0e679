#pragma once
// The pickups' view of the fighters: the objects tagged "Player", by straight-line distance.
#include <vector>

#include "platform/Alias.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace KEZO {

// Every active object tagged "Player", in creation order.
std::vector<kp::Ref<kp::GameObject>> FindPlayers();

// The first existing player whose 3D distance to `position` is below `range` (world units).
kp::GameObject* FirstPlayerWithin(const std::vector<kp::Ref<kp::GameObject>>& players,
                                  const kp::Vec3& position, float range);

}  // namespace KEZO
