// The HUD and the menu screens hold at every common screen shape: 4:3 and 3:2 tablets, 16:9,
// 19.5:9 and 20:9 phones. Drawn offscreen, each panel is shown alone over the screen's backdrop;
// the pixels it changes are its footprint, and no two footprints may come within kGap pixels of
// each other. In the roster screen the demo fighter on its platform ring counts as a panel too:
// nothing may cover either.
//
// Panels are found, not listed: below a screen's root, an element that stretches across its
// parent's whole width (a bar, a backdrop, a full-screen holder) is backdrop and its children are
// looked at instead; any other element is a panel. A new panel is therefore checked as soon as
// it is in the template. Elements that take turns in one place (never shown together) are named
// in kTurns. Each panel is drawn with the longest text the game writes into it (the largest
// diamond balance, the longest fighter and enemy names).
//
// The composed screens are kept as kezo_layout_<screen>_<W>x<H>.png in the test temp directory
// for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "data/GLOBAL_VALUE.h"
#include "data/GlobalPlayerData.h"
#include "data/LevelData.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"
#include "ui/UIManager.h"

namespace kezo::testing {
namespace {

using namespace kezo::platform;

struct Shape {
    const char* name;
    int width, height;
};
const Shape kShapes[] = {
    {"4:3 tablet", 1024, 768},   {"3:2 tablet", 1080, 720}, {"16:9 phone", 1280, 720},
    {"19.5:9 phone", 1560, 720}, {"20:9 phone", 1600, 720},
};

// Pixels two panels keep between them at least.
constexpr int kGap = 4;
// A channel difference above this marks a pixel as changed by a panel.
constexpr int kChanged = 6;

// Groups of elements (by path below the canvas) that share one place and never show together;
// the first is the one a screen shows first.
const std::vector<std::vector<std::string>> kTurns = {
    {"TouchScreenControls/btnPickUp", "TouchScreenControls/btnThrow"},  // the pick-up game's pick-up / throw
    {"CharacterSelection/Hint", "CharacterSelection/Continue"},  // a pick replaces the hint by the button
};

bool TakeTurns(const std::string& a, const std::string& b) {
    for (const auto& group : kTurns)
        if (std::count(group.begin(), group.end(), a) && std::count(group.begin(), group.end(), b))
            return true;
    return false;
}

// True for a later member of a group of kTurns: hidden while the first one shows.
bool WaitsItsTurn(const std::string& name) {
    for (const auto& group : kTurns)
        if (std::count(group.begin() + 1, group.end(), name)) return true;
    return false;
}

std::string PathBelow(const GameObject* object, const GameObject* top) {
    std::string path = object->name();
    for (Transform* t = object->transform()->parent(); t && t->gameObject() != top; t = t->parent())
        path = t->gameObject()->name() + "/" + path;
    return path;
}

bool StretchesAcross(const GameObject* object) {
    const RectTransform* rt = object->GetComponent<RectTransform>();
    return rt && rt->anchorMin().x == 0 && rt->anchorMax().x == 1;
}

// The panels below `root`, descending through the elements that stretch across their parent.
void CollectPanels(GameObject* root, std::vector<GameObject*>& panels) {
    for (Transform* child : root->transform()->children()) {
        GameObject* g = child->gameObject();
        if (StretchesAcross(g))
            CollectPanels(g, panels);
        else
            panels.push_back(g);
    }
}

// Changed pixels of one picture against the backdrop, with their bounding box.
struct Footprint {
    std::string name;
    std::vector<uint8_t> on;  // one byte a pixel, top row first
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
};

class LayoutShapes : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        Log::SetEcho(false);
        const Shape& shape = GetParam();
        engine_ = std::make_unique<TestEngine>();
        RenderDeviceDef def;
        def.mode = RenderMode::Offscreen;
        def.width = shape.width;
        def.height = shape.height;
        std::unique_ptr<RenderDevice> device = RenderDevice::Create(def);
        if (!device) GTEST_SKIP() << "no offscreen OpenGL 3.3 context can be made on this machine";
        Engine& engine = *engine_->engine;
        PhysicsSystem::Install(engine);
        AnimationSystem::Install(engine);
        AudioSystem::Install(engine, AudioDeviceOptions{"null", "", 44100});
        device_ = device.get();
        engine.AddSystem(std::make_unique<UISystem>(device_));
        engine.AddSystem(std::make_unique<RenderSystem>(std::move(device)));
        LongestTexts();
    }
    void TearDown() override {
        engine_.reset();
        Time::SetTimeScale(1);
        KEZO::GlobalPlayerData::PlayerName.clear();
        KEZO::GlobalPlayerData::Player1Prefab = nullptr;
        Log::SetEcho(true);
    }

    Engine& run() { return *engine_->engine; }

    // The longest texts the game writes into the HUD and the menu: the player's name, an enemy's
    // name and the diamond balance, written before the screens read them.
    void LongestTexts() {
        if (std::shared_ptr<KEZO::LevelData> data = KEZO::LevelData::Load())
            for (const KEZO::CharacterData& c : data->charData)
                if (c.NameOnGame.size() > longestFighter_.size()) longestFighter_ = c.NameOnGame;
        std::ifstream names(std::string(KEZO_SOURCE_DIR) + "/assets/text/EnemyNames.txt");
        for (std::string line; std::getline(names, line);)
            if (line.size() > longestEnemy_.size()) longestEnemy_ = line;
        KEZO::GLOBAL_VALUE::Diamond(99999);  // the largest price the catalogue allows
        KEZO::GlobalPlayerData::PlayerName = longestFighter_;
    }

    // Draws a frame (time stands still, so only what the test changed differs) and reads it.
    std::vector<uint8_t> Picture() {
        run().Step();
        run().Step();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(device_->ReadPixels(rgba, w, h));
        EXPECT_EQ(w, GetParam().width);
        EXPECT_EQ(h, GetParam().height);
        return rgba;
    }

    Footprint Changed(const std::string& name, const std::vector<uint8_t>& picture,
                      const std::vector<uint8_t>& backdrop) const {
        const int w = GetParam().width, h = GetParam().height;
        Footprint f;
        f.name = name;
        f.on.assign(static_cast<size_t>(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = (static_cast<size_t>(y) * w + x) * 4;
                bool changed = false;
                for (int c = 0; c < 3; ++c)
                    changed |= std::abs(picture[i + c] - backdrop[i + c]) > kChanged;
                if (!changed) continue;
                f.on[static_cast<size_t>(y) * w + x] = 1;
                f.minX = std::min(f.minX, x), f.maxX = std::max(f.maxX, x);
                f.minY = std::min(f.minY, y), f.maxY = std::max(f.maxY, y);
            }
        return f;
    }

    // Fails for every pair of footprints that meet or come closer than kGap pixels.
    void ExpectApart(const std::vector<Footprint>& prints, const std::string& where) const {
        const int w = GetParam().width, h = GetParam().height;
        for (size_t i = 0; i < prints.size(); ++i)
            for (size_t j = i + 1; j < prints.size(); ++j) {
                const Footprint &a = prints[i], &b = prints[j];
                if (a.empty() || b.empty() || TakeTurns(a.name, b.name)) continue;
                if (a.maxX + kGap < b.minX || b.maxX + kGap < a.minX || a.maxY + kGap < b.minY ||
                    b.maxY + kGap < a.minY)
                    continue;
                int hits = 0, hx = 0, hy = 0;
                for (int y = std::max(a.minY, b.minY - kGap); y <= std::min(a.maxY, b.maxY + kGap); ++y)
                    for (int x = std::max(a.minX, b.minX - kGap); x <= std::min(a.maxX, b.maxX + kGap); ++x) {
                        if (!a.on[static_cast<size_t>(y) * w + x]) continue;
                        bool near = false;
                        for (int dy = -kGap; dy <= kGap && !near; ++dy)
                            for (int dx = -kGap; dx <= kGap && !near; ++dx) {
                                const int nx = x + dx, ny = y + dy;
                                near = nx >= 0 && ny >= 0 && nx < w && ny < h &&
                                       b.on[static_cast<size_t>(ny) * w + nx];
                            }
                        if (near && hits++ == 0) hx = x, hy = h - 1 - y;
                    }
                EXPECT_EQ(hits, 0) << where << " (" << w << "x" << h << "): " << a.name << " and " << b.name
                                   << " overlap or touch in " << hits << " pixels, first at (" << hx << ", "
                                   << hy << ") from the bottom left";
            }
    }

    // Every panel lies on the screen.
    void ExpectOnScreen(GameObject* panel, const std::string& name) const {
        const RectTransform* rt = panel->GetComponent<RectTransform>();
        if (!rt) return;
        const auto corners = rt->GetWorldCorners();
        const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
        EXPECT_TRUE(corners[0].x >= -0.5f && corners[0].y >= -0.5f && corners[2].x <= w + 0.5f &&
                    corners[2].y <= h + 0.5f)
            << name << " at " << GetParam().name << " runs off the screen: (" << corners[0].x << ", "
            << corners[0].y << ") to (" << corners[2].x << ", " << corners[2].y << ")";
    }

    // Shows or hides an element's picture without touching the layout (a hidden element keeps its
    // place in a layout group, as it does on the screen).
    static void Veil(GameObject* g, bool hidden) {
        CanvasGroup* group = g->GetComponent<CanvasGroup>();
        if (!group) group = g->AddComponent<CanvasGroup>();
        group->alpha = hidden ? 0.0f : 1.0f;
    }

    // The named elements of `list` drawn one at a time over the picture with all of them hidden.
    std::vector<Footprint> FootprintsOf(const std::vector<std::pair<GameObject*, std::string>>& list,
                                        const std::string& where) {
        for (auto& [g, name] : list)
            Veil(g, true);
        const std::vector<uint8_t> backdrop = Picture();
        std::vector<Footprint> prints;
        for (auto& [g, name] : list) {
            Veil(g, false);
            prints.push_back(Changed(name, Picture(), backdrop));
            EXPECT_FALSE(prints.back().empty()) << where << ": " << name << " draws nothing";
            Veil(g, true);
        }
        for (auto& [g, name] : list)
            Veil(g, false);
        return prints;
    }

    // Checks the panels below `roots` at the current shape: on the screen, apart from each other
    // and from `stage` (the 3D demo model and what it stands on, one footprint, when given), and
    // the parts of each panel (its own children, found the same way) apart from each other. Keeps
    // the composed picture.
    void ExpectLayoutHolds(const std::string& screen, const std::vector<GameObject*>& roots,
                           const std::vector<GameObject*>& stage = {}) {
        const std::string where = screen + " at " + GetParam().name;
        std::vector<std::pair<GameObject*, std::string>> panels;
        for (GameObject* root : roots) {
            std::vector<GameObject*> found;
            CollectPanels(root, found);
            GameObject* top =
                root->transform()->parent() ? root->transform()->parent()->gameObject() : nullptr;
            for (GameObject* g : found)
                panels.emplace_back(g, PathBelow(g, top));
        }
        ASSERT_GE(panels.size(), 3u) << where << ": too few panels found to mean anything";
        for (auto& [g, name] : panels)
            g->SetActive(true);
        UISystem::Current()->LayoutNow();
        for (auto& [g, name] : panels)
            ExpectOnScreen(g, name);
        for (auto& [g, name] : panels)
            FillLongestTexts(g);

        for (GameObject* g : stage)
            g->SetActive(false);
        std::vector<Footprint> prints = FootprintsOf(panels, where);
        if (!stage.empty()) {
            for (auto& [g, name] : panels)
                Veil(g, true);
            const std::vector<uint8_t> backdrop = Picture();
            for (GameObject* g : stage)
                g->SetActive(true);
            prints.push_back(Changed("the demo fighter on its ring", Picture(), backdrop));
            EXPECT_FALSE(prints.back().empty()) << where << ": the demo fighter is not on the screen";
            for (GameObject* g : stage)
                g->SetActive(false);
            for (auto& [g, name] : panels)
                Veil(g, false);
        }
        ExpectApart(prints, where);

        // Inside each panel: its parts (found as the panels are) keep clear of each other too.
        for (auto& [g, name] : panels) {
            std::vector<GameObject*> found;
            CollectPanels(g, found);
            std::vector<std::pair<GameObject*, std::string>> parts;
            for (GameObject* part : found)
                if (part->activeSelf()) parts.emplace_back(part, name + "/" + part->name());
            if (parts.size() >= 2) ExpectApart(FootprintsOf(parts, where), where);
        }

        // The whole screen, for a person to look at.
        for (auto& [g, name] : panels)
            Veil(g, WaitsItsTurn(name));
        for (GameObject* g : stage)
            g->SetActive(true);
        Picture();
        const std::string png = ::testing::TempDir() + "kezo_layout_" + screen + "_" +
                                std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height) +
                                ".png";
        EXPECT_TRUE(device_->Screenshot(png));
        RecordProperty("picture_" + screen, png);
    }

    // Writes the longest texts into the parts of `panel` the game fills at run time.
    void FillLongestTexts(GameObject* panel) const {
        for (Text* text : panel->GetComponentsInChildren<Text>(true)) {
            const std::string& name = text->gameObject()->name();
            if (name == "EnemyName") text->SetText(longestEnemy_);
        }
    }

    std::unique_ptr<TestEngine> engine_;
    RenderDevice* device_ = nullptr;
    std::string longestFighter_, longestEnemy_;
};

TEST_P(LayoutShapes, HudPanelsInAFightKeepClearOfEachOther) {
    GameObject* canvas = Instantiate(Resources::LoadTemplate("UI"));
    ASSERT_NE(canvas, nullptr);
    run().Step();
    KEZO::UIManager* ui = canvas->GetComponent<KEZO::UIManager>();
    ASSERT_NE(ui, nullptr);
    ui->DisableAllScreens();
    GameObject* hud = ui->GetPanel_by_Name("HUD");
    GameObject* controls = ui->GetPanel_by_Name("TouchScreenControls");
    ASSERT_TRUE(hud && controls);
    hud->SetActive(true);
    controls->SetActive(true);
    if (ui->UI_fader) ui->UI_fader->gameObject()->SetActive(false);
    run().Step();
    Time::SetTimeScale(0);
    ExpectLayoutHolds("hud", {hud, controls});
}

TEST_P(LayoutShapes, MenuPanelsKeepClearOfEachOtherAndOfTheDemoFighter) {
    run().scenes().LoadNow("Menu");
    run().RunFor(1.0f);  // the roster and the demo fighter are built, the menu has settled
    KEZO::UIManager* ui = KEZO::UIManager::instance.get();
    ASSERT_NE(ui, nullptr);
    GameObject* roster = ui->GetPanel_by_Name("CharacterSelection");
    ASSERT_TRUE(roster && roster->activeInHierarchy());
    GameObject* logo = FindObject("Menu_Panel");
    GameObject* fighter = FindObject("MenuSelect");
    GameObject* spot = FindObject("Spot");
    GameObject* ring = FindObject("SpotRing");
    ASSERT_TRUE(logo && fighter && spot && ring);
    if (ui->UI_fader) ui->UI_fader->gameObject()->SetActive(false);
    Time::SetTimeScale(0);
    ExpectLayoutHolds("roster", {roster, logo}, {fighter, spot, ring});

    Time::SetTimeScale(1);
    ui->ShowMenu("LevelSelection");
    run().Step();
    if (ui->UI_fader) ui->UI_fader->gameObject()->SetActive(false);
    Time::SetTimeScale(0);
    GameObject* levels = ui->GetPanel_by_Name("LevelSelection");
    ASSERT_TRUE(levels && levels->activeInHierarchy());
    ExpectLayoutHolds("levels", {levels});
}

// The level selection is a screen of its own: its backdrop hides the menu behind it, the logo
// of the menu's canvas too, which no part of the screen may let through.
TEST_P(LayoutShapes, TheLevelSelectionHidesTheMenuLogo) {
    run().scenes().LoadNow("Menu");
    run().RunFor(1.0f);
    KEZO::UIManager* ui = KEZO::UIManager::instance.get();
    ASSERT_NE(ui, nullptr);
    ui->ShowMenu("LevelSelection");
    run().Step();
    if (ui->UI_fader) ui->UI_fader->gameObject()->SetActive(false);
    Time::SetTimeScale(0);
    GameObject* logo = FindObject("Menu_Panel");
    ASSERT_TRUE(logo && logo->activeInHierarchy());
    const std::vector<uint8_t> shown = Picture();
    logo->SetActive(false);
    const Footprint through = Changed("the logo", shown, Picture());
    logo->SetActive(true);
    EXPECT_TRUE(through.empty()) << "the menu's logo shows through the level selection at " << GetParam().name
                                 << " from (" << through.minX << ", " << through.minY << ") to ("
                                 << through.maxX << ", " << through.maxY << ") from the top left";
}

void PrintTo(const Shape& shape, std::ostream* os) {
    *os << shape.name << " " << shape.width << "x" << shape.height;
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutShapes, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kezo::testing
