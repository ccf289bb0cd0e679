/*
 * Pulses the game-over prompt and restarts the level on request. While the component is enabled it
 * listens to the shared combat input event, and Update polls mouse, Return and touches; both
 * routes end in RestartLevel. That lets one call through per enabling, starts the effects and
 * leaves the reload to a sequence that waits first.
 */
#include "ui/GameOverScrn.h"

#include <cmath>

#include "audio/GlobalAudioPlayer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "player/InputManager.h"
#include "ui/ButtonFlicker.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(GameOverScrn) {
    t.Field("text", &GameOverScrn::text);
    t.Field("ColorTransition", &GameOverScrn::ColorTransition);
    t.Field("speed", &GameOverScrn::speed);
    t.Field("fader", &GameOverScrn::fader);
    t.Field("restartInProgress", &GameOverScrn::restartInProgress);
    t.Method("RestartLevel", &GameOverScrn::RestartLevel);
}

namespace {
bool TappedThisFrame() {
    if (kp::Input::GetMouseButtonDown(0) || kp::Input::GetKeyDown(kp::KeyCode::Return)) return true;
    for (int i = 0; i < kp::Input::touchCount(); ++i)
        if (kp::Input::GetTouch(i).phase == kp::TouchPhase::Began) return true;
    return false;
}
}  // namespace

void GameOverScrn::OnEnable() {
    // The screen canvas lives across level reloads, so each showing gets its own one restart.
    restartInProgress = false;
    InputManager::onCombatInputEvent.Add(this, &GameOverScrn::OnCombatInput);
}

void GameOverScrn::OnDisable() {
    // Undoes the Add of OnEnable; without it a punch in the next fight would still reach this
    // hidden screen and reload the level.
    InputManager::onCombatInputEvent.Remove(this, &GameOverScrn::OnCombatInput);
}

void GameOverScrn::OnCombatInput(INPUTACTION action) {
    if (action == INPUTACTION::PUNCH || action == INPUTACTION::KICK) RestartLevel();
}

void GameOverScrn::Update() {
    if (text && text->gameObject()->activeInHierarchy()) {
        // p climbs from 0 to 2 and wraps; 1 - |p - 1| folds it into a triangle: 0.5 gives 0.5, 1
        // gives 1, 1.5 gives 0.5 again. At speed 3.5 a full pulse takes 2 / 3.5, about 0.57 s.
        const float p = std::fmod(kp::Time::time() * speed, 2.0f);
        text->color = ColorTransition.Evaluate(1.0f - std::fabs(p - 1.0f));
    }
    if (TappedThisFrame()) RestartLevel();
}

void GameOverScrn::RestartLevel() {
    // A tap and a punch may come in the same frame; the second finds the flag set, so only one
    // reload is queued.
    if (restartInProgress) return;
    restartInProgress = true;
    GlobalAudioPlayer::PlaySFX("ButtonStart");
    if (auto* flicker = GetComponentInChildren<ButtonFlicker>()) flicker->StartFlicker();
    if (fader) fader->Fade(FADE::FadeOut, 0.5f, 0.5f);
    StartSequence(ReloadAfter(1.0f));
}

kp::Sequence GameOverScrn::ReloadAfter(float seconds) {
    co_await kp::Seconds(seconds);
    kp::SceneManager::LoadScene(kp::SceneManager::GetActiveScene().name);
}

}  // namespace KEZO
