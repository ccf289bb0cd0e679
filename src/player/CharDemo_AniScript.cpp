/*
 * Registers each animation event handler under its own name, so an event naming one finds a method
 * that does nothing.
 */
#include "player/CharDemo_AniScript.h"

namespace KEZO {

KEZO_REGISTER(CharDemo_AniScript) {
    t.Method("CamShake", &CharDemo_AniScript::CamShake);
    t.Method("ShowDustEffectLand", &CharDemo_AniScript::ShowDustEffectLand);
    t.Method("Check4Hit", &CharDemo_AniScript::Check4Hit);
    t.Method("PlaySFX", &CharDemo_AniScript::PlaySFX);
    t.Method("AddForce", &CharDemo_AniScript::AddForce);
}

}  // namespace KEZO
