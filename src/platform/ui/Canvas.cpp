/*
 * Works out a canvas's scale for a screen, fits its transform to that screen, tracks enabled
 * canvases and combines CanvasGroup settings up the parent chain. OnEnable adds a canvas to a
 * shared registry, and OnDisable and the destructor remove it, so the raw pointers there do not
 * outlive their canvases. FitToScreen takes its factor from ScaleFor and records it in
 * currentScale_.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIKinds.h"

KEZO_ENUM_NAMES(kezo::platform::CanvasRenderMode, {"ScreenSpaceOverlay", 0})
KEZO_ENUM_NAMES(kezo::platform::CanvasScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1})
KEZO_ENUM_NAMES(kezo::platform::CanvasScreenMatchMode, {"MatchWidthOrHeight", 0}, {"Expand", 1})

namespace kezo::platform {

namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
uint64_t nextSerial = 1;
}  // namespace

KEZO_REGISTER(Canvas) {
    t.Field("renderMode", &Canvas::renderMode);
    t.Field("sortingOrder", &Canvas::sortingOrder);
    t.Field("scaleMode", &Canvas::scaleMode);
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("screenMatchMode", &Canvas::screenMatchMode);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.Field("scaleFactor", &Canvas::scaleFactor);
}

KEZO_REGISTER(CanvasGroup) {
    t.Field("alpha", &CanvasGroup::alpha);
    t.Field("interactable", &CanvasGroup::interactable);
    t.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    t.Method("SetAlpha", &CanvasGroup::SetAlpha);
}

// Copies the settings only; the enable serial and current scale belong to each instance.
Canvas::Canvas(const Canvas& other)
    : Component(other),
      renderMode(other.renderMode),
      sortingOrder(other.sortingOrder),
      scaleMode(other.scaleMode),
      referenceResolution(other.referenceResolution),
      screenMatchMode(other.screenMatchMode),
      matchWidthOrHeight(other.matchWidthOrHeight),
      scaleFactor(other.scaleFactor) {}

Canvas::~Canvas() {
    std::erase(Registry(), this);
}

// Falls back to 1 for sizes or factors that are not positive, because FitToScreen divides by the
// result.
float Canvas::ScaleFor(const Vec2& screen) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1.0f;
    // The smaller ratio keeps the whole reference area visible: 1600x720 over 800x600 gives 2 and
    // 1.2, so 1.2.
    if (screenMatchMode == CanvasScreenMatchMode::Expand)
        return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    // Blending in log space makes a screen twice as wide and half as tall come out at scale 1
    // for a half-way match, which a linear blend would not.
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Match 0 gives the width ratio and 1 the height ratio. Ratios of 4 and 1 at 0.5 have logs 2
    // and 0, so the scale is 2.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

// Climbs to the top without stopping at the first hit, so the outermost canvas wins; with none
// above, it is this one.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return root;
}

bool Canvas::isRootCanvas() const {
    return rootCanvas() == this;
}

const std::vector<Canvas*>& Canvas::ActiveCanvases() {
    return Registry();
}

void Canvas::OnEnable() {
    // Grows with each enable, so a canvas switched off and on again gets a later number.
    enableSerial_ = nextSerial++;
    Registry().push_back(this);
}

void Canvas::OnDisable() {
    std::erase(Registry(), this);
}

void Canvas::FitToScreen(const Vec2& screen) {
    float s = ScaleFor(screen);
    currentScale_ = s;
    Transform* t = transform();
    if (auto* rt = FindRectTransform(gameObject())) {
        if (rt->pivot() != Vec2(0.5f)) rt->SetPivot(Vec2(0.5f));
        if (rt->anchorMin() != Vec2(0) || rt->anchorMax() != Vec2(0)) rt->SetAnchors(Vec2(0), Vec2(0));
        // Size in canvas units: 1920x1080 at scale 1.5 gives 1280x720, which the local scale below
        // stretches back over the screen. Setters run only on a difference, so a fitted canvas is
        // not touched again.
        Vec2 size = screen / s;
        if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    }
    Vec3 centre(screen.x * 0.5f, screen.y * 0.5f, 0);
    if (t->position() != centre) t->SetPosition(centre);
    if (t->localScale() != Vec3(s, s, 1)) t->SetLocalScale(Vec3(s, s, 1));
    if (t->rotation() != IdentityQuat()) t->SetRotation(IdentityQuat());
}

// Starts with the object's own groups and multiplies alpha upwards, so 0.5 under 0.5 gives 0.25;
// one group switching a flag off is enough.
CanvasGroup::Effect CanvasGroup::EffectOn(const GameObject* object) {
    Effect e;
    for (const GameObject* g = object; g;) {
        bool stop = false;
        for (const auto& c : g->components()) {
            if (!(UIKindsOf(c.get()) & kUICanvasGroup) || !c->enabled()) continue;
            auto* group = static_cast<const CanvasGroup*>(c.get());
            e.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
            e.interactable = e.interactable && group->interactable;
            e.blocksRaycasts = e.blocksRaycasts && group->blocksRaycasts;
            stop = stop || group->ignoreParentGroups;
        }
        // Checked after the inner loop, so all groups on this object count before the parents are
        // cut off.
        if (stop) break;
        Transform* parent = g->transform()->parent();
        g = parent ? parent->gameObject() : nullptr;
    }
    return e;
}

}  // namespace kezo::platform
