#pragma once
// The player's state holder. Movement and combat read and write `currentState` directly;
// enemies read it to recognise being lifted.
#include "data/CombatTypes.h"
#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class UnitState : public kp::Component {
    KEZO_COMPONENT(UnitState)
  public:
    UNITSTATE currentState = UNITSTATE::IDLE;

    // Stores `state` as the current state.
    void SetState(UNITSTATE state);
};

}  // namespace KEZO
