/*
 * Registers the DamageRecorder component with the engine, with an empty registration body.
 */
#include "DamageRecorder.h"

#include "platform/core/TypeInfo.h"

namespace kezo::testing {

KEZO_REGISTER(DamageRecorder) {}

}  // namespace kezo::testing
