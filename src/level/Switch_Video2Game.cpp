#include "level/Switch_Video2Game.h"

KEZO_REGISTER(Switch_Video2Game) {
    ReflectEventSteps(t);
    t.Method("StartEvent_Delay2s", &Switch_Video2Game::StartEvent_Delay2s);
}

void Switch_Video2Game::Start() {
    // The list must hold slot 0; StartEvent reports it when it does not.
    StartEvent(0);
}
