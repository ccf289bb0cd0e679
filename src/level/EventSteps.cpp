/*
 * Runs authored slots by index, with immediate and delayed starts both ending in StartEvent.
 */
#include "level/EventSteps.h"

#include "platform/core/Log.h"

namespace kp = kezo::platform;

void EventSteps::StartEvent(int _index) {
    // Set before the slot runs, so an action in slot 2 that calls Start_NextEvent_Delay schedules
    // slot 3.
    eventCurrent = _index;
    if (_index < 0 || _index >= static_cast<int>(eventGame.size())) {
        kp::Log::Error(std::string(typeInfo().name) + " on " + name() + ": StartEvent(" +
                       std::to_string(_index) + ") names no slot of eventGame (it has " +
                       std::to_string(eventGame.size()) + ")");
        return;
    }
    eventGame[static_cast<size_t>(_index)].Invoke();
}

void EventSteps::Start_NextEvent_Delay(float _timer) {
    // The step is fixed now: a slot started while waiting does not change which one follows.
    StartEventAfter(eventCurrent + 1, _timer);
}

void EventSteps::GhiChu(const std::string& _ghichu) {
    kp::Log::Info(NotePrefix() + _ghichu);
}

void EventSteps::StartEventAfter(int index, float seconds) {
    StartSequence(DelayedStart(index, seconds));
}

kp::Sequence EventSteps::DelayedStart(int index, float seconds) {
    // The index is range-checked only after the wait, when StartEvent runs.
    co_await kp::Seconds(seconds);
    StartEvent(index);
}
