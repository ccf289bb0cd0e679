// The playable rectangle: strips taken from the side each obstacle is anchored to, and on the
// shipped canvas at every common screen shape a rectangle that no drawn part of the HUD or the
// touch controls reaches into, above a bottom banner's room, and wide enough to fight in.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ads/IxAds.h"
#include "platform/ads/AdProfile.h"
#include "platform/ads/AdsSystem.h"
#include "platform/ads/PrimaryAdNetwork.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Time.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UISystem.h"
#include "ui/UIManager.h"
#include "world/PlayableArea.h"

namespace kezo::world_test {
namespace {

namespace kp = kezo::platform;
using KEZO::PlayableArea;
using KEZO::ScreenObstacle;
using KEZO::ScreenSide;

TEST(PlayableArea, EachObstacleTakesTheStripOfItsSide) {
    const kp::Vec2 screen(1000, 500);
    const ScreenObstacle stick{{40, 60, 200, 200}, ScreenSide::Left};           // right edge 240
    const ScreenObstacle buttons{{700, 40, 260, 300}, ScreenSide::Right};       // left edge 700
    const ScreenObstacle moreButtons{{760, 300, 200, 120}, ScreenSide::Right};  // left edge 760
    const ScreenObstacle panel{{20, 420, 300, 70}, ScreenSide::Top};            // bottom edge 420
    const ScreenObstacle banner{{0, 0, 1000, 50}, ScreenSide::Bottom};          // top edge 50
    struct Case {
        const char* name;
        std::vector<ScreenObstacle> obstacles;
        kp::ScreenRect expected;
    } cases[] = {
        {"nothing on screen", {}, {0, 0, 1000, 500}},
        {"a stick at the left", {stick}, {240, 0, 760, 500}},
        {"the innermost button sets the right edge", {buttons, moreButtons}, {0, 0, 700, 500}},
        {"all of them", {stick, buttons, moreButtons, panel, banner}, {240, 50, 460, 370}},
        {"strips that meet leave nothing",
         {stick, {{100, 0, 100, 100}, ScreenSide::Right}},
         {240, 0, 0, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayableArea::Compute(screen, c.obstacles), c.expected);
    }
}

TEST(PlayableArea, TheAnchorSaysWhichSideAnItemBelongsTo) {
    struct Case {
        kp::Vec2 min, max;
        std::optional<ScreenSide> side;
    } cases[] = {
        {{0, 1}, {0, 1}, ScreenSide::Top},
        {{0.5f, 1}, {0.5f, 1}, ScreenSide::Top},
        {{1, 1}, {1, 1}, ScreenSide::Top},
        {{0, 0}, {0, 0}, ScreenSide::Left},
        {{1, 0}, {1, 0}, ScreenSide::Right},
        {{0.5f, 0}, {0.5f, 0}, ScreenSide::Bottom},
        {{0, 0}, {1, 0}, ScreenSide::Bottom},
        {{0, 0.5f}, {0, 0.5f}, ScreenSide::Left},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, std::nullopt},  // a card in the middle
        {{0, 0}, {1, 1}, std::nullopt},              // a layer over the whole screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "anchors " << c.min.x << "," << c.min.y << " .. " << c.max.x << "," << c.max.y);
        EXPECT_EQ(PlayableArea::SideOf(c.min, c.max), c.side);
    }
}

// The strips are kept between calls: each step below changes something the rectangle depends on,
// and the rectangle asked for right after must be the one worked out afresh, and differ from the
// one before (a kept answer that went stale fails the second check of that step).
TEST(PlayableAreaKept, FollowsEveryChangeThatMovesAStrip) {
    kp::Log::SetEcho(false);
    // No test reaches the real cloud drive: the endpoint is a closed loopback port.
    kp::SetAdsOptions({"", "http://127.0.0.1:9/uc"});
    {
        kezo::testing::TestEngine t;
        kp::RenderDeviceDef def;
        def.width = 1280;
        def.height = 720;
        std::unique_ptr<kp::RenderDevice> owned = kp::RenderDevice::Create(def);
        ASSERT_NE(owned, nullptr);
        kp::RenderDevice* device = owned.get();
        t.engine->AddSystem(std::make_unique<kp::UISystem>(device));
        t.engine->AddSystem(std::make_unique<kp::RenderSystem>(std::move(owned)));
        kp::GameObject* source = kp::Resources::LoadTemplate("UI");
        ASSERT_NE(source, nullptr);
        kp::Instantiate(source, kp::Vec3(0), kp::IdentityQuat());
        t.engine->RunFrames(1);
        KEZO::UIManager* ui = KEZO::UIManager::instance.get();
        ASSERT_NE(ui, nullptr);
        ui->ShowMenu("HUD");
        ui->ShowMenu("TouchScreenControls", false);
        kp::UISystem::Current()->LayoutNow();
        kp::GameObject* hud = ui->GetPanel_by_Name("HUD");
        ASSERT_NE(hud, nullptr);
        // A tall card pinned at the top left: the top strip reaches down to its lowest edge once it
        // draws.
        kp::GameObject* card = kp::GameObject::Create("Card");
        card->transform()->SetParent(hud->transform(), false);
        auto* rt = card->AddComponent<kp::RectTransform>();
        rt->SetAnchors(kp::Vec2(0, 1), kp::Vec2(0, 1));
        rt->SetPivot(kp::Vec2(0, 1));
        rt->SetSizeDelta(kp::Vec2(200, 350));
        rt->SetAnchoredPosition(kp::Vec2(0));
        kp::Image* image = nullptr;
        IxAds* ads = nullptr;

        struct Step {
            const char* name;
            std::function<void()> change;
        } steps[] = {
            {"an image added to the card", [&] { image = card->AddComponent<kp::Image>(); }},
            {"the card made taller", [&] { rt->SetSizeDelta(kp::Vec2(200, 420)); }},
            {"the card moved down",
             [&] {
                 card->transform()->SetLocalPosition(card->transform()->localPosition() - kp::Vec3(0, 40, 0));
             }},
            {"the card hidden", [&] { card->SetActive(false); }},
            {"the card shown", [&] { card->SetActive(true); }},
            {"the card taken out of the HUD", [&] { card->transform()->SetParent(nullptr); }},
            {"the card put back", [&] { card->transform()->SetParent(hud->transform(), true); }},
            {"the HUD hidden", [&] { hud->SetActive(false); }},
            {"the HUD shown", [&] { hud->SetActive(true); }},
            {"the screen resized",
             [&] {
                 device->SetSize(1024, 768);
                 kp::UISystem::Current()->LayoutNow();
             }},
            {"the card's image removed",
             [&] {
                 kp::Destroy(image);
                 t.engine->RunFrames(1);
             }},
            {"a banner arriving",
             [&] {
                 ads = kp::GameObject::Create("IxAds")->AddComponent<IxAds>();
                 ads->forceBannerBottom = false;
                 ads->ShowBanner(kp::AdPosition::Top, false);
                 const double end = kp::Time::unscaledTime() + 10;
                 while (!ads->IsBannerOnScreen() && kp::Time::unscaledTime() < end)
                     t.engine->Step();
                 ASSERT_TRUE(ads->IsBannerOnScreen());
             }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            const kp::ScreenRect before = PlayableArea::Current(false);
            step.change();
            const kp::ScreenRect after = PlayableArea::Current(false);
            EXPECT_EQ(after, PlayableArea::WorkOut(false));
            EXPECT_NE(after, before) << "the step should move the rectangle";
            EXPECT_EQ(PlayableArea::Current(false), after) << "asked again with nothing changed";
        }
    }
    kp::SetAdsOptions({});
    kp::Screen::SetOrientation(kp::ScreenOrientation::LandscapeLeft);
    kp::Log::SetEcho(true);
}

struct Shape {
    const char* name;
    int width, height;
};

class ShippedCanvas : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        kp::Log::SetEcho(false);
        engine_ = std::make_unique<kezo::testing::TestEngine>();
        kp::RenderDeviceDef def;
        def.width = GetParam().width;
        def.height = GetParam().height;
        std::unique_ptr<kp::RenderDevice> device = kp::RenderDevice::Create(def);
        ASSERT_NE(device, nullptr);
        engine_->engine->AddSystem(std::make_unique<kp::UISystem>(device.get()));
        engine_->engine->AddSystem(std::make_unique<kp::RenderSystem>(std::move(device)));
    }
    void TearDown() override {
        engine_.reset();
        kp::Log::SetEcho(true);
    }
    std::unique_ptr<kezo::testing::TestEngine> engine_;
};

// True when `g` or an element above it (below `root`) is pinned at the screen's centre: a card
// that shows for a moment while the fight is held, which the fight need not keep clear of.
bool OnACentredCard(const kp::GameObject* g, const kp::GameObject* root) {
    for (const kp::Transform* t = g->transform(); t && t->gameObject() != root; t = t->parent()) {
        const auto* rt = t->gameObject()->GetComponent<kp::RectTransform>();
        if (rt && rt->anchorMin() == kp::Vec2(0.5f) && rt->anchorMax() == kp::Vec2(0.5f)) return true;
    }
    return false;
}

// Every drawn rectangle (images and texts) under `root` that is shown, but those on centred cards.
std::vector<std::pair<std::string, kp::ScreenRect>> DrawnRects(kp::GameObject* root) {
    std::vector<std::pair<std::string, kp::ScreenRect>> out;
    for (kp::Graphic* g : root->GetComponentsInChildren<kp::Graphic>()) {
        if (OnACentredCard(g->gameObject(), root)) continue;
        const auto corners = g->rectTransform()->GetWorldCorners();
        out.emplace_back(g->gameObject()->name(),
                         kp::ScreenRect{corners[0].x, corners[0].y, corners[2].x - corners[0].x,
                                        corners[2].y - corners[0].y});
    }
    return out;
}

bool Overlap(const kp::ScreenRect& a, const kp::ScreenRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_P(ShippedCanvas, LeavesTheFightARectangleClearOfTheHudTheControlsAndTheBanner) {
    kp::GameObject* source = kp::Resources::LoadTemplate("UI");
    ASSERT_NE(source, nullptr);
    kp::GameObject* canvas = kp::Instantiate(source, kp::Vec3(0), kp::IdentityQuat());
    engine_->engine->RunFrames(1);
    KEZO::UIManager* ui = KEZO::UIManager::instance.get();
    ASSERT_NE(ui, nullptr);
    ui->ShowMenu("HUD");
    ui->ShowMenu("TouchScreenControls", false);
    // Everything these screens can show, shown at once (the enemy's bar, both pick-up buttons).
    for (const char* screen : {"HUD", "TouchScreenControls"})
        for (kp::RectTransform* rt :
             ui->GetPanel_by_Name(screen)->GetComponentsInChildren<kp::RectTransform>(true))
            rt->gameObject()->SetActive(true);
    kp::UISystem::Current()->LayoutNow();

    const kp::ScreenRect area = PlayableArea::Current(true);
    const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    const float banner =
        static_cast<float>(kp::BannerSize::AnchoredAdaptive(-1).height) * kp::AdPixelsPerPoint();
    EXPECT_GE(area.y, banner - 0.5f);
    EXPECT_GE(area.width, 0.5f * w) << "too narrow to fight in";
    EXPECT_GE(area.height, 0.45f * h);
    int drawn = 0;
    for (const char* screen : {"HUD", "TouchScreenControls"})
        for (const auto& [name, rect] : DrawnRects(ui->GetPanel_by_Name(screen))) {
            ++drawn;
            EXPECT_FALSE(Overlap(rect, area))
                << screen << "/" << name << " reaches into the playable rectangle (" << area.x << ", "
                << area.y << ", " << area.width << " x " << area.height << ")";
        }
    EXPECT_GT(drawn, 10);
    kp::Destroy(canvas);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShippedCanvas,
                         ::testing::Values(Shape{"4_3", 1024, 768}, Shape{"16_9", 1280, 720},
                                           Shape{"19_5_9", 1560, 720}, Shape{"20_9", 1600, 720}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kezo::world_test
