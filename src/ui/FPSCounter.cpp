/*
 * Counts frames and sums unscaled time until updateInterval is reached, then writes the rounded
 * average and starts a new count.
 */
#include "ui/FPSCounter.h"

#include <cmath>
#include <string>

#include "data/GameSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(FPSCounter) {
    t.Field("label", &FPSCounter::label);
    t.Field("updateInterval", &FPSCounter::updateInterval);
}

void FPSCounter::Start() {
    const auto settings = GameSettings::Load();
    if (!settings || !settings->showFPSCounter) {
        kp::Destroy(gameObject());
        return;
    }
    if (!label) label = GetComponent<kp::Text>();
}

void FPSCounter::Update() {
    // An object that Start has marked for destruction can still get an Update before it is gone.
    if (gameObject()->destroyRequested()) return;
    ++frames_;
    elapsed_ += kp::Time::unscaledDeltaTime();
    if (elapsed_ < updateInterval) return;
    // 30 frames in 0.5 s read as 60.
    if (label) label->text = "FPS: " + std::to_string(static_cast<int>(std::lround(frames_ / elapsed_)));
    frames_ = 0;
    elapsed_ = 0;
}

}  // namespace KEZO
