/*
 * Runs the hint's pulse from one countdown, `t`: Update first draws and lowers it, then sets it
 * back to 1 for the next pulse while HandActive holds.
 */
#include "enemies/HandPointer.h"

#include "audio/GlobalAudioPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(HandPointer) {
    t.Field("sprite", &HandPointer::sprite);
    t.Field("speed", &HandPointer::speed);
    t.Field("delayBeforeStart", &HandPointer::delayBeforeStart);
    t.Field("sfx", &HandPointer::sfx);
    t.Field("alphaCurve", &HandPointer::alphaCurve);
    t.Field("HandActive", &HandPointer::HandActive);
    t.Field("t", &HandPointer::t);
    t.Field("startTime", &HandPointer::startTime);
    t.Method("ActivateHandPointer", &HandPointer::ActivateHandPointer);
    t.Method("DeActivateHandPointer", &HandPointer::DeActivateHandPointer);
}

void HandPointer::ActivateHandPointer() {
    HandActive = true;
    // A pulse still running is hidden and paused until this time has passed, then resumes where it
    // stopped.
    startTime = kp::Time::time() + delayBeforeStart;
}

void HandPointer::Awake() {
    UpdateImage(false);
}

void HandPointer::Update() {
    UpdateImage(true);
    if (HandActive && t <= 0 && kp::Time::time() > startTime) {
        t = 1;
        if (!sfx.empty()) GlobalAudioPlayer::PlaySFX(sfx);
    }
}

void HandPointer::UpdateImage(bool advance) {
    if (!sprite) return;
    if (t > 0 && kp::Time::time() > startTime) {
        sprite->SetEnabled(true);
        // At speed 0.8 a pulse lasts 1 / 0.8 = 1.25 seconds. The last step may take `t` slightly
        // below 0, which ends the pulse on the next update.
        if (advance) t -= kp::Time::deltaTime() * speed;
        sprite->color = {1, 1, 1, alphaCurve.Evaluate(1 - t)};
    } else {
        sprite->SetEnabled(false);
    }
}

}  // namespace KEZO
