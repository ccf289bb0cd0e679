#pragma once
// Event steps: a component holding an ordered list of authored event slots (each a list of
// actions on scene objects) that operations start by index, now or after a delay. The scene's
// author decides what the slots do; the code only decides when they run.
//
//   class Intro : public EventSteps { KEZO_COMPONENT(Intro) ... };
//   KEZO_REGISTER(Intro) { ReflectEventSteps(t); t.Method("StartEvent_Delay1s", ...); }
#include <string>
#include <vector>

#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/ActionList.h"

class EventSteps : public kp::Component {
  public:
    std::vector<kp::ActionList> eventGame;  // the slots, by step number
    int eventCurrent = 0;                   // the slot started last

    // Sets eventCurrent to `_index` and runs that slot now. An index outside the list runs
    // nothing and is reported in the log.
    void StartEvent(int _index);
    // After `_timer` seconds of game time, starts the slot after the one current at this call.
    void Start_NextEvent_Delay(float _timer);
    // Logs the component's note prefix followed by `_ghichu` (a note among authored actions).
    void GhiChu(const std::string& _ghichu);

  protected:
    // Starts slot `index` after `seconds` of game time; several may wait at once.
    void StartEventAfter(int index, float seconds);
    // The text the notes of this component start with ("GotoScene Event: ").
    virtual const char* NotePrefix() const = 0;

  private:
    kp::Sequence DelayedStart(int index, float seconds);
};

// Registers the fields and operations every event-step component shares.
template <class T>
void ReflectEventSteps(kp::TypeBuilder<T>& t) {
    t.Field("eventGame", &EventSteps::eventGame);
    t.Field("eventCurrent", &EventSteps::eventCurrent);
    t.Method("StartEvent", &EventSteps::StartEvent);
    t.Method("Start_NextEvent_Delay", &EventSteps::Start_NextEvent_Delay);
    t.Method("GhiChu", &EventSteps::GhiChu);
}
