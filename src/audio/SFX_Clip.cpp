/*
 * Turns an effect enumerator into text through the platform's enum names.
 */
#include "audio/SFX_Clip.h"

namespace KEZO {

std::string ToString(SFX_Clip clip) {
    return kezo::platform::EnumName(clip);
}

}  // namespace KEZO
