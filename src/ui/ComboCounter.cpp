/*
 * Counts the player's chained hits and shows them. The hit and health events lead to RegisterHit
 * and EndCombo, which change the count, the timers and the texts; Update then turns that state
 * into an alpha and a scale and passes them to Show. The window between hits runs on game time,
 * while pop and fade run on unscaled time.
 */
#include "ui/ComboCounter.h"

#include <algorithm>

#include "enemies/EnemyActions.h"
#include "level/LevelResults.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "player/HealthSystem.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(ComboCounter) {
    t.Field("panel", &ComboCounter::panel);
    t.Field("txtCount", &ComboCounter::txtCount);
    t.Field("txtLabel", &ComboCounter::txtLabel);
    t.Field("group", &ComboCounter::group);
    t.Field("popper", &ComboCounter::popper);
    t.Field("comboWindow", &ComboCounter::comboWindow);
    t.Field("minShown", &ComboCounter::minShown);
    t.Field("popScale", &ComboCounter::popScale);
    t.Field("popTime", &ComboCounter::popTime);
    t.Field("fadeTime", &ComboCounter::fadeTime);
    t.Method("RegisterHit", &ComboCounter::RegisterHit);
    t.Method("EndCombo", &ComboCounter::EndCombo);
}

void ComboCounter::OnEnable() {
    EnemyActions::OnUnitHit.Add(this, &ComboCounter::OnUnitHit);
    HealthSystem::OnHealthChange.Add(this, &ComboCounter::OnHealthChange);
    count_ = 0;
    popLeft_ = 0;
    fadeLeft_ = 0;
    playerHealth_ = -1;
    shownAlpha_ = shownScale_ = -1;
    Show(0, 1);
}

void ComboCounter::OnDisable() {
    EnemyActions::OnUnitHit.Remove(this, &ComboCounter::OnUnitHit);
    HealthSystem::OnHealthChange.Remove(this, &ComboCounter::OnHealthChange);
    count_ = 0;
}

void ComboCounter::OnUnitHit(kp::GameObject*, kp::GameObject* inflictor) {
    if (inflictor && inflictor->CompareTag("Player")) RegisterHit();
}

void ComboCounter::OnHealthChange(float fraction, kp::GameObject* unit) {
    if (!unit || !unit->CompareTag("Player")) return;
    // The first report after enabling only sets the baseline. After that a drop from 1.0 to 0.8
    // ends the chain, and a rise from 0.8 to 0.9 does not.
    const bool hurt = playerHealth_ >= 0 && fraction < playerHealth_;
    playerHealth_ = fraction;
    if (hurt && count_ > 0) EndCombo();
}

void ComboCounter::RegisterHit() {
    const float now = kp::Time::time();
    // A hit can arrive before Update has noticed that the window ran out. With a window of 1.2,
    // hits at 10.0 and 11.3 must not chain, so the second starts again at 1.
    if (count_ > 0 && now - lastHitTime_ > comboWindow) EndCombo();
    count_ += 1;
    lastHitTime_ = now;
    // Reported before the minShown test, so chains too short to show reach the results too.
    if (LevelResults::instance) LevelResults::instance->ReportCombo(count_);
    if (count_ < minShown) return;
    if (txtCount) txtCount->text = std::to_string(count_);
    if (txtLabel) txtLabel->text = "HITS";
    popLeft_ = popTime;
    fadeLeft_ = 0;
}

void ComboCounter::EndCombo() {
    // Tests the count before it is cleared: only a chain that was on show has something to fade.
    if (count_ >= minShown) fadeLeft_ = fadeTime;
    count_ = 0;
    popLeft_ = 0;
}

void ComboCounter::Update() {
    if (count_ > 0 && kp::Time::time() - lastHitTime_ > comboWindow) EndCombo();
    const float dt = kp::Time::unscaledDeltaTime();
    if (count_ >= minShown) {
        popLeft_ = std::max(0.0f, popLeft_ - dt);
        const float t = popTime > 0 ? popLeft_ / popTime : 0;
        // Squaring t makes the size drop fast at first and settle gently: with popScale 1.4 and
        // half the pop left, the scale is 1 + 0.4 * 0.25 = 1.1.
        Show(1, 1 + (popScale - 1) * t * t);
    } else if (fadeLeft_ > 0) {
        fadeLeft_ = std::max(0.0f, fadeLeft_ - dt);
        Show(fadeTime > 0 ? fadeLeft_ / fadeTime : 0, 1);
    } else {
        Show(0, 1);
    }
}

void ComboCounter::Show(float alpha, float scale) {
    // Written on change only: between chains the counter leaves its panel, group and size alone.
    if (panel && (alpha > 0) != (shownAlpha_ > 0)) panel->SetActive(alpha > 0);
    if (group && alpha != shownAlpha_) group->alpha = alpha;
    if (popper && scale != shownScale_) popper->transform()->SetLocalScale(kp::Vec3(scale, scale, 1));
    shownAlpha_ = alpha;
    shownScale_ = scale;
}

}  // namespace KEZO
