#pragma once
// Creating effects, remains and drops where something happened.
#include "platform/Alias.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace KEZO {

// A copy of `original` at world `position`, keeping the turn it was authored with; nullptr
// without an original.
kp::GameObject* SpawnAt(const kp::GameObject* original, const kp::Vec3& position);

}  // namespace KEZO
