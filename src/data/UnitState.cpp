#include "data/UnitState.h"

namespace KEZO {

void UnitState::SetState(UNITSTATE state) {
    currentState = state;
}

KEZO_REGISTER(UnitState) {
    t.Field("currentState", &UnitState::currentState);
}

}  // namespace KEZO
