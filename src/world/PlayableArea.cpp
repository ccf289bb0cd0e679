#include "world/PlayableArea.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "ads/IxAds.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/PrimaryAdNetwork.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIKinds.h"
#include "ui/UIManager.h"

namespace KEZO {

namespace kp = kezo::platform;

namespace {

constexpr float kAnchorTolerance = 0.01f;

// Union of the drawn rectangles of `item` and its shown descendants; empty when none draws. The
// rectangles are worked out from the item down, each from its parent's (what
// RectTransform::GetWorldCorners gives, without walking up to the canvas for every object).
std::optional<kp::ScreenRect> DrawnRect(kp::Transform* item) {
    std::optional<kp::ScreenRect> out;
    auto add = [&out](const kp::Transform* t, const kp::UIRect& r) {
        kp::Vec2 lo(INFINITY), hi(-INFINITY);
        for (const kp::Vec3& local : kp::RectTransform::Corners(r)) {
            const kp::Vec3 c = t->TransformPoint(local);
            lo = glm::min(lo, kp::Vec2(c));
            hi = glm::max(hi, kp::Vec2(c));
        }
        if (!(hi.x > lo.x && hi.y > lo.y)) return;
        if (out) {
            lo = glm::min(lo, kp::Vec2(out->x, out->y));
            hi = glm::max(hi, kp::Vec2(out->x + out->width, out->y + out->height));
        }
        out = kp::ScreenRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    };
    // Each object with the rectangle of its parent (zero without one, as RectTransform::ParentRect).
    std::vector<std::pair<kp::Transform*, kp::UIRect>> open;
    if (const kp::RectTransform* rt = kp::FindRectTransform(item->gameObject()))
        open.emplace_back(item, rt->ParentRect());
    else
        open.emplace_back(item, kp::UIRect{});
    while (!open.empty()) {
        auto [t, parentRect] = open.back();
        open.pop_back();
        kp::GameObject* g = t->gameObject();
        if (!g->activeInHierarchy()) continue;
        const kp::RectTransform* rt = kp::FindRectTransform(g);
        const kp::UIRect rect = rt ? rt->RectIn(parentRect) : kp::UIRect{};
        if (rt) {
            bool drawn = false;
            for (const auto& c : g->components())
                drawn = drawn || (kp::UIKindsOf(c.get()) & kp::kUIGraphic) != 0;
            if (drawn) add(t, rect);
        }
        for (kp::Transform* child : t->children())
            open.emplace_back(child, rect);
    }
    return out;
}

}  // namespace

std::optional<ScreenSide> PlayableArea::SideOf(const kp::Vec2& anchorMin, const kp::Vec2& anchorMax) {
    const kp::Vec2 a = (anchorMin + anchorMax) * 0.5f;
    const bool low = a.y < 0.5f - kAnchorTolerance;
    const bool high = a.y > 0.5f + kAnchorTolerance;
    const bool left = a.x < 0.5f - kAnchorTolerance;
    const bool right = a.x > 0.5f + kAnchorTolerance;
    if (high) return ScreenSide::Top;
    if (left) return ScreenSide::Left;
    if (right) return ScreenSide::Right;
    if (low) return ScreenSide::Bottom;
    return std::nullopt;
}

kp::ScreenRect PlayableArea::Compute(const kp::Vec2& screen, std::span<const ScreenObstacle> obstacles) {
    float left = 0, right = screen.x, bottom = 0, top = screen.y;
    for (const ScreenObstacle& o : obstacles) {
        switch (o.side) {
            case ScreenSide::Left:
                left = std::max(left, o.rect.x + o.rect.width);
                break;
            case ScreenSide::Right:
                right = std::min(right, o.rect.x);
                break;
            case ScreenSide::Bottom:
                bottom = std::max(bottom, o.rect.y + o.rect.height);
                break;
            case ScreenSide::Top:
                top = std::min(top, o.rect.y);
                break;
        }
    }
    return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

void PlayableArea::AddItems(kp::RectTransform* screen, std::vector<ScreenObstacle>& out) {
    for (kp::Transform* child : screen->transform()->children()) {
        if (!child->gameObject()->activeInHierarchy()) continue;
        auto* rt = child->gameObject()->GetComponent<kp::RectTransform>();
        if (!rt) continue;
        const std::optional<ScreenSide> side = SideOf(rt->anchorMin(), rt->anchorMax());
        if (!side) {
            // A layer over the whole screen holds items of its own; a centred item takes nothing.
            const kp::Vec2 span = rt->anchorMax() - rt->anchorMin();
            if (span.x > 1 - kAnchorTolerance && span.y > 1 - kAnchorTolerance) AddItems(rt, out);
            continue;
        }
        if (std::optional<kp::ScreenRect> r = DrawnRect(child)) out.push_back({*r, *side});
    }
}

namespace {

const std::string kPanels[] = {"HUD", "TouchScreenControls"};

// What the kept strips were worked out from, beyond the watched UI objects themselves: the screen,
// and each screen panel's identity, whether it is shown and its pose (the panels' own ancestors
// need not be UI objects, so their writes show in the panel's version rather than as watched
// changes).
struct ItemsKey {
    uint64_t changes = 0;
    int width = 0, height = 0;
    const void* ui = nullptr;
    struct Panel {
        const kp::GameObject* object = nullptr;
        uint32_t handle = 0;
        bool shown = false;
        uint32_t version = 0;
        bool operator==(const Panel&) const = default;
    };
    Panel panels[std::size(kPanels)];
    bool operator==(const ItemsKey&) const = default;
};

ItemsKey CurrentItemsKey() {
    ItemsKey key;
    key.changes = kp::Transform::watchedChanges();
    key.width = kp::Screen::width();
    key.height = kp::Screen::height();
    UIManager* ui = UIManager::instance.get();
    key.ui = ui;
    if (ui)
        for (size_t i = 0; i < std::size(kPanels); ++i)
            if (const kp::GameObject* panel = ui->GetPanel_by_Name(kPanels[i]))
                key.panels[i] = {panel, panel->handleGeneration(), panel->activeInHierarchy(),
                                 panel->transform()->version()};
    return key;
}

struct KeptItems {
    bool valid = false;
    ItemsKey key;
    std::vector<ScreenObstacle> items;
    std::vector<ScreenObstacle> withBanner;  // the items and the banner's strip, made every call
};

// Compute() on the current screen.
kp::ScreenRect OnScreen(std::span<const ScreenObstacle> obstacles) {
    return PlayableArea::Compute(
        {static_cast<float>(kp::Screen::width()), static_cast<float>(kp::Screen::height())}, obstacles);
}

KeptItems& Kept() {
    static KeptItems kept;
    return kept;
}

}  // namespace

void PlayableArea::ItemObstacles(std::vector<ScreenObstacle>& out) {
    if (UIManager* ui = UIManager::instance.get()) {
        for (const std::string& name : kPanels) {
            kp::GameObject* panel = ui->GetPanel_by_Name(name);
            if (!panel || !panel->activeInHierarchy()) continue;
            if (auto* rt = panel->GetComponent<kp::RectTransform>()) AddItems(rt, out);
        }
    }
}

void PlayableArea::AddBanner(bool reserveBanner, std::vector<ScreenObstacle>& out) {
    const float height = static_cast<float>(kp::Screen::height());
    const IxAds* ads = IxAds::Instance();
    if (ads && ads->IsBannerOnScreen() && ads->banner()) {
        const kp::ScreenRect r = ads->banner()->rect();
        out.push_back({r, r.center().y > height * 0.5f ? ScreenSide::Top : ScreenSide::Bottom});
    } else if (reserveBanner) {
        const kp::BannerSize size = kp::BannerSize::AnchoredAdaptive(-1);
        const float ppp = kp::AdPixelsPerPoint();
        out.push_back({{0, 0, static_cast<float>(kp::Screen::width()), static_cast<float>(size.height) * ppp},
                       ScreenSide::Bottom});
    }
}

const std::vector<ScreenObstacle>& PlayableArea::SceneObstacles(bool reserveBanner) {
    KeptItems& kept = Kept();
    const ItemsKey key = CurrentItemsKey();
    if (!kept.valid || !(kept.key == key)) {
        kept.items.clear();
        ItemObstacles(kept.items);
        // Working the strips out reads the rectangles and may sync their positions, which
        // changes nothing that is watched; the key is taken again so a change made meanwhile
        // (none of ours) is not hidden.
        kept.key = CurrentItemsKey();
        kept.valid = kept.key == key;
    }
    kept.withBanner.assign(kept.items.begin(), kept.items.end());
    AddBanner(reserveBanner, kept.withBanner);
    return kept.withBanner;
}

kp::ScreenRect PlayableArea::Current(bool reserveBanner) {
    return OnScreen(SceneObstacles(reserveBanner));
}

kp::ScreenRect PlayableArea::WorkOut(bool reserveBanner) {
    std::vector<ScreenObstacle> obstacles;
    ItemObstacles(obstacles);
    AddBanner(reserveBanner, obstacles);
    return OnScreen(obstacles);
}

}  // namespace KEZO
