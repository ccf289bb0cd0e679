/*
 * Registers a component without fields; its presence marks the object.
 */
#include "world/ProjectileSpawnPos.h"

namespace KEZO {

KEZO_REGISTER(ProjectileSpawnPos) {}

}  // namespace KEZO
