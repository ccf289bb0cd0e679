#pragma once
// Showing and hiding the UI parts a scene file may leave unset.
#include "platform/Alias.h"
#include "platform/core/GameObject.h"

namespace KEZO {

// Activates or deactivates `part`; nothing when it is unset or has been destroyed.
inline void Show(const kp::Ref<kp::GameObject>& part, bool on) {
    if (part) part->SetActive(on);
}

}  // namespace KEZO
