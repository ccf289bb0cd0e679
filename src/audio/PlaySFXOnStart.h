#pragma once
// Plays a named sound effect at the object's position when the object first becomes active
// (an explosion, a door slam placed in a scene or a template).
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class PlaySFXOnStart : public kp::Component {
    KEZO_COMPONENT(PlaySFXOnStart)
  public:
    std::string sfx;  // effect name in the audio player's library

    void Start() override;
};

}  // namespace KEZO
