/*
 * Fills the result texts in one go when the panel is enabled, then lights the earned stars over
 * the following frames. OnEnable passes a result to Show, which writes the texts and resets
 * earned_, lit_ and clock_. Update advances clock_ and works out each star's colour and scale from
 * it, so the only progress stored per showing is the clock and the count lit_.
 */
#include "ui/Panel_LevelResults.h"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.h"
#include "level/LevelResults.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(Panel_LevelResults) {
    t.Field("stars", &Panel_LevelResults::stars);
    t.Field("txtDiamonds", &Panel_LevelResults::txtDiamonds);
    t.Field("txtTime", &Panel_LevelResults::txtTime);
    t.Field("txtCombo", &Panel_LevelResults::txtCombo);
    t.Field("txtHealth", &Panel_LevelResults::txtHealth);
    t.Field("lblTime", &Panel_LevelResults::lblTime);
    t.Field("lblCombo", &Panel_LevelResults::lblCombo);
    t.Field("lblHealth", &Panel_LevelResults::lblHealth);
    t.Field("starOn", &Panel_LevelResults::starOn);
    t.Field("starOff", &Panel_LevelResults::starOff);
    t.Field("featOn", &Panel_LevelResults::featOn);
    t.Field("featOff", &Panel_LevelResults::featOff);
    t.Field("starDelay", &Panel_LevelResults::starDelay);
    t.Field("starGap", &Panel_LevelResults::starGap);
    t.Field("starPop", &Panel_LevelResults::starPop);
}

namespace {
void Set(const kp::Ref<kp::Text>& text, const std::string& value) {
    if (text) text->text = value;
}
void Tint(const kp::Ref<kp::Text>& text, const kp::Color& color) {
    if (text) text->color = color;
}
}  // namespace

void Panel_LevelResults::OnEnable() {
    if (LevelResults::instance) {
        Show(LevelResults::instance->Finish());
    } else {
        // With no level record a default result takes the same path, so texts and stars from an
        // earlier showing are still overwritten.
        LevelResult none;
        Show(none);
    }
}

void Panel_LevelResults::Show(const LevelResult& r) {
    Set(txtDiamonds, "+" + std::to_string(r.diamonds));
    Set(txtTime, LevelResults::FormatTime(r.seconds));
    Set(txtCombo, std::to_string(r.bestCombo));
    // healthLeft is a fraction and is rounded to the nearest percent: 0.456 becomes 45.6 and shows
    // as "46%".
    Set(txtHealth, std::to_string(static_cast<int>(std::lround(r.healthLeft * 100))) + "%");
    Tint(lblTime, r.timeFeat ? featOn : featOff);
    Tint(lblCombo, r.comboFeat ? featOn : featOff);
    Tint(lblHealth, r.healthFeat ? featOn : featOff);
    earned_ = r.stars;
    // The same panel can be enabled again, so the star sequence has to restart from zero here.
    lit_ = 0;
    clock_ = 0;
    for (const kp::Ref<kp::Text>& star : stars) {
        Tint(star, starOff);
        // A star may have been hidden in the middle of its pop, so its size is put back as well as
        // its colour.
        if (star) star->transform()->SetLocalScale(kp::Vec3(1));
    }
}

void Panel_LevelResults::Update() {
    // Unscaled time keeps the stars coming even when the game's time scale is zero.
    clock_ += kp::Time::unscaledDeltaTime();
    const int count = static_cast<int>(stars.size());
    for (int i = 0; i < count; ++i) {
        const kp::Ref<kp::Text>& star = stars[static_cast<size_t>(i)];
        // Seconds since star i was due, negative while it still waits. With the default delay and
        // gap the stars start at 0.5, 0.8 and 1.1 s.
        const float since = clock_ - (starDelay + starGap * static_cast<float>(i));
        if (i >= earned_ || since < 0 || !star) continue;
        // Past its start a star comes through here every frame; lit_ lets the sound play just on
        // the first pass.
        if (i >= lit_) {
            lit_ = i + 1;
            if (SoundManager::instance) SoundManager::instance->soundTab();
        }
        star->color = starOn;
        // Pops in large and settles over a quarter of a second.
        const float u = std::min(since / 0.25f, 1.0f);
        // Eases out quadratically from starPop to 1. With starPop 1.6 the scale is 1.6 at the
        // start, 1.15 after 0.125 s (u = 0.5) and stays at 1 once u is capped.
        const float scale = 1 + (starPop - 1) * (1 - u) * (1 - u);
        star->transform()->SetLocalScale(kp::Vec3(scale, scale, 1));
    }
}

}  // namespace KEZO
