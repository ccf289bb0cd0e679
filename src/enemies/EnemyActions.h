#pragma once
// The body of every enemy: its state as the fighter's attacks see it. The enemy's actions (moving,
// attacking, taking hits, being lifted) build on this class; the concrete enemy component derives
// from it.
#include "data/CombatTypes.h"
#include "platform/core/Component.h"

namespace KEZO {

class EnemyActions : public kezo::platform::Component {
  public:
    // The unit's state; a lying enemy (KNOCKDOWNGROUNDED) invites the fighter's ground attacks.
    UNITSTATE enemyState = UNITSTATE::IDLE;
};

}  // namespace KEZO
