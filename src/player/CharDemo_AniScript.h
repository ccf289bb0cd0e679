#pragma once
// Receiver of the animation events of the character-selection display models, which have no
// unit behind them: every event is accepted and ignored.
#include <string>

#include "platform/Alias.h"
#include "platform/core/Component.h"

namespace KEZO {

class CharDemo_AniScript : public kp::Component {
    KEZO_COMPONENT(CharDemo_AniScript)
  public:
    void CamShake(float) {}
    void ShowDustEffectLand() {}
    void Check4Hit() {}
    void PlaySFX(std::string) {}
    void AddForce(float) {}
};

}  // namespace KEZO
