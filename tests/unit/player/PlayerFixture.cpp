/*
 * Registers the two component types that the fixture header declares.
 */
#include "unit/player/PlayerFixture.h"

namespace kezo::player_test {

KEZO_REGISTER(PlayerTestStick) {}
KEZO_REGISTER(PlayerTestEnemyBody) {}

}  // namespace kezo::player_test
