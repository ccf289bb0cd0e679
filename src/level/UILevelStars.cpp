/*
 * Refresh reads the button's level and lock state, looks up the stored stars, and sets the star
 * text, the number's height and the next-level mark from them. Update only animates the mark while
 * it is shown. Call Refresh again after the level, lock or stars change, since Update does not
 * reread them.
 */
#include "level/UILevelStars.h"

#include <algorithm>
#include <cmath>

#include "data/GLOBAL_VALUE.h"
#include "data/Master.h"
#include "level/UILevelbutton.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"

namespace KEZO {

namespace kp = kezo::platform;

KEZO_REGISTER(UILevelStars) {
    t.Field("button", &UILevelStars::button);
    t.Field("txtStars", &UILevelStars::txtStars);
    t.Field("objNext", &UILevelStars::objNext);
    t.Field("nextGroup", &UILevelStars::nextGroup);
    t.Field("pulseSpeed", &UILevelStars::pulseSpeed);
    t.Field("numberLift", &UILevelStars::numberLift);
    t.Method("Refresh", &UILevelStars::Refresh);
}

int UILevelStars::NextLevel(int levelReach, int levelTotal) {
    // With 5 levels and a stored reach of 7 the candidate is level 5, and it is marked only while
    // it has no stars.
    const int next = std::min(levelReach, levelTotal);
    if (next < 1 || GLOBAL_VALUE::Stars(next) > 0) return 0;
    return next;
}

std::string UILevelStars::StarText(int stars) {
    if (stars <= 0) return "";
    std::string text;
    for (int i = 0; i < 3; ++i)
        text += i < stars ? "★" : "☆";
    return text;
}

void UILevelStars::Start() {
    Refresh();
}

void UILevelStars::Refresh() {
    if (!button) button = GetComponent<UILevelbutton>();
    if (!button) return;
    const int level = button->level;
    const bool open = button->isEnable;
    const std::string stars = open ? StarText(GLOBAL_VALUE::Stars(level)) : "";
    if (txtStars) txtStars->text = stars;
    // Set in both cases, so a number lifted earlier returns to 0 when there are no stars to show.
    if (kp::RectTransform* number = button->txtLevel ? button->txtLevel->rectTransform() : nullptr)
        number->SetAnchoredPosition({0, stars.empty() ? 0.0f : numberLift});
    const int total =
        Master::instance ? Master::instance->myReskin_job.myReskin_Job_Setting.NumberLevel : level;
    const bool next = open && level == NextLevel(GLOBAL_VALUE::levelReach(), total);
    if (objNext) objNext->SetActive(next);
}

void UILevelStars::Update() {
    if (!nextGroup || !objNext || !objNext->activeSelf()) return;
    // The sine is mapped to 0..1, so alpha moves between 0.55 and 1. Unscaled time keeps the pulse
    // going while the game's time scale is 0.
    const float phase = 0.5f + 0.5f * std::sin(kp::Time::unscaledTime() * pulseSpeed * 6.2831853f);
    nextGroup->alpha = 0.55f + 0.45f * phase;
}

}  // namespace KEZO
