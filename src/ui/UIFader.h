#pragma once
// Timed fades of a full-screen image: FadeOut darkens to opaque and leaves the image on, FadeIn
// clears to transparent and turns the image off at the end.
#include "platform/Alias.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"

namespace KEZO {

enum class FADE : int32_t {
    FadeIn = 0,   // opaque to clear
    FadeOut = 1,  // clear to opaque
};

class UIFader : public kp::Component {
    KEZO_COMPONENT(UIFader)
  public:
    kp::Ref<kp::Image> img;

    // Fades over `fadeDuration` seconds after waiting `StartDelay` seconds (scaled game time).
    // Fades started while another runs go on side by side; the last alpha written in a frame shows.
    void Fade(FADE fadeDir, float fadeDuration, float StartDelay);

  private:
    kp::Sequence FadeRoutine(float from, float to, float duration, float delay, bool enableAtEnd);
};

}  // namespace KEZO
