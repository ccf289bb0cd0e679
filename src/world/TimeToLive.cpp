/*
 * Schedules its own destruction at start by method name, so the registered name and the string
 * given to Invoke must match.
 */
#include "world/TimeToLive.h"

#include "platform/core/GameObject.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(TimeToLive) {
    t.Field("LifeTime", &TimeToLive::LifeTime);
    t.Method("DestroyGO", &TimeToLive::DestroyGO);
}

void TimeToLive::Start() {
    Invoke("DestroyGO", LifeTime);
}

void TimeToLive::DestroyGO() {
    kp::Destroy(gameObject());
}

}  // namespace KEZO
