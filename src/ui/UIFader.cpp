/*
 * Runs each fade as a sequence that waits, then steps the image's alpha once a frame.
 */
#include "ui/UIFader.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UIFader) {
    t.Field("img", &UIFader::img);
}

void UIFader::Fade(FADE fadeDir, float fadeDuration, float StartDelay) {
    if (!img) return;
    if (fadeDir == FADE::FadeOut)
        StartSequence(FadeRoutine(0, 1, fadeDuration, StartDelay, true));
    else if (fadeDir == FADE::FadeIn)
        StartSequence(FadeRoutine(1, 0, fadeDuration, StartDelay, false));
}

kp::Sequence UIFader::FadeRoutine(float from, float to, float duration, float delay, bool enableAtEnd) {
    co_await kp::Seconds(delay);
    // The image may be gone after any wait, so it is tested again each time.
    if (!img) co_return;
    img->SetEnabled(true);
    img->color.a = from;
    float t = 0;
    while (t < 1) {
        if (!img) co_return;
        img->color.a = std::clamp(from + (to - from) * t, 0.0f, 1.0f);
        // With 0.5 s and frames of 0.1 s, t grows by 0.2; a duration of 0 ends after one frame.
        t += duration > 0 ? kp::Time::deltaTime() / duration : 1.0f;
        co_await kp::NextFrame();
    }
    if (!img) co_return;
    // The loop never draws t = 1, so the exact end value is set here.
    img->color.a = to;
    img->SetEnabled(enableAtEnd);
}

}  // namespace KEZO
