#pragma once
// Marks the child of a held weapon where the holder's projectiles start.
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class ProjectileSpawnPos : public kp::Component {
    KEZO_COMPONENT(ProjectileSpawnPos)
};

}  // namespace KEZO
