#pragma once
// The player's state holder. Movement and combat read and write `currentState` directly;
// enemies read it to recognise being lifted.
#include <cstdint>

#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class UnitState : public kp::Component {
    KEZO_COMPONENT(UnitState)
  public:
    UNITSTATE currentState = UNITSTATE::IDLE;
    // The frame in which the state was last set to WALK (-1: never). While the fighter walks, the
    // movement step sets WALK and the combat's defend step puts IDLE back later in the same frame,
    // so the end of a frame alone never shows the walk (the trace reads this).
    int64_t walkFrame = -1;

    // Stores `state` as the current state.
    void SetState(UNITSTATE state);
};

}  // namespace KEZO
