/*
 * Maps the boot driver's state to a fixed share of the bar, then moves the shown value toward it
 * each frame and writes it to whichever of the image and the text is set.
 */
#include "boot/LoadingBar.h"

#include <algorithm>
#include <cmath>

#include "boot/LoadData_ATT.h"
#include "platform/core/Time.h"

using namespace kezo::platform;

namespace PelkMobileAds {

KEZO_REGISTER(LoadingBar) {
    t.Field("fill", &LoadingBar::fill);
    t.Field("txtProgress", &LoadingBar::txtProgress);
    t.Field("speed", &LoadingBar::speed);
}

float LoadingBar::Target() {
    const LoadData_ATT* boot = LoadData_ATT::instance();
    if (!boot) return 0;
    switch (boot->myStatus) {
        case Status::start:
            return 0.05f;
        case Status::loadData:
            return 0.3f;
        case Status::checkReview:
            return 0.45f;
        case Status::checkATT:
            return 0.6f;
        case Status::goNextScene:
            return 0.9f;
        case Status::done:
            return 1.0f;
    }
    return 0;
}

void LoadingBar::Update() {
    // Unscaled: the boot runs whatever the time scale.
    float step = speed * Time::unscaledDeltaTime();
    float target = Target();
    // Rises by at most one step and stops at the target, but drops at once: at speed 1.5 a 0.02 s
    // frame moves 0.30 to 0.33 on the way to 0.45.
    shown_ = shown_ < target ? std::min(target, shown_ + step) : target;
    if (Image* image = fill.get()) image->fillAmount = shown_;
    if (Text* text = txtProgress.get())
        text->text = "Loading... " + std::to_string(static_cast<int>(std::lround(shown_ * 100))) + "%";
}

}  // namespace PelkMobileAds
