#include "unit/enemies/EnemyFixture.h"

namespace kezo::enemy_test {

KEZO_REGISTER(EnemyTestFighter) {}

}  // namespace kezo::enemy_test
