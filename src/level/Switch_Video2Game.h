#pragma once
// A bare list of event steps (an intro video handing over to the game, for example): slot 0
// runs when the component first becomes active.
#include "level/EventSteps.h"

class Switch_Video2Game : public EventSteps {
    KEZO_COMPONENT(Switch_Video2Game)
  public:
    // Starts slot `_index` after 3 seconds of game time: the name is kept from the scenes that
    // call it, the wait is what they were timed against.
    void StartEvent_Delay2s(int _index) { StartEventAfter(_index, 3.0f); }

    void Start() override;

  protected:
    const char* NotePrefix() const override { return "Game2Manger Event: "; }
};
