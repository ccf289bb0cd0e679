/*
 * Stores the state and, when it is WALK, stamps the current frame number with it.
 */
#include "data/UnitState.h"

#include "platform/core/Time.h"

namespace KEZO {

void UnitState::SetState(UNITSTATE state) {
    currentState = state;
    if (state == UNITSTATE::WALK) walkFrame = kp::Time::frameCount();
}

KEZO_REGISTER(UnitState) {
    t.Field("currentState", &UnitState::currentState);
}

}  // namespace KEZO
