// UI costs per frame for a menu-sized canvas: 48 level buttons with labels in a grid, a vertical
// list of 12 rows with text, a slider and a full-screen backdrop (about 190 graphics).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UISystem.h"

using namespace kezo::platform;

namespace {

// Builds one UI object: parented first, then given a RectTransform with this size and anchored
// position. A null parent leaves the object at the root, as the canvas needs. Callers add the
// graphics and layout components to the returned object.
GameObject* Rect(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* g = GameObject::Create(name);
    if (parent) g->transform()->SetParent(parent->transform(), false);
    auto* rt = g->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return g;
}

// Each benchmark builds its own Menu before its timed loop, so construction is not measured. The
// engine owns the UI system; `ui` is a borrowed pointer that is valid only while `engine` lives.
struct Menu {
    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
    Menu() {
        Log::SetEcho(false);
        EngineConfig config;
        config.openStore = false;
        engine = std::make_unique<Engine>(config);
        ui = engine->AddSystem(std::make_unique<UISystem>(nullptr));
        ui->SetScreenSize(Vec2(1280, 720));
        GameObject* canvas = Rect("Canvas", nullptr, Vec2(0), Vec2(0));
        canvas->AddComponent<Canvas>();
        GameObject* back = Rect("Back", canvas, Vec2(0), Vec2(0));
        // Anchors from (0,0) to (1,1) with a zero size delta make the rectangle follow its
        // parent's full size. The labels below use the same setup to fill their button or row.
        back->GetComponent<RectTransform>()->SetAnchors(Vec2(0), Vec2(1));
        back->AddComponent<Image>()->sprite = Sprite::Load("builtin/Gradient", nullptr);
        GameObject* grid = Rect("Grid", canvas, Vec2(-300, 0), Vec2(1100, 900));
        auto* layout = grid->AddComponent<GridLayoutGroup>();
        layout->cellSize = Vec2(160, 120);
        layout->spacing = Vec2(20, 20);
        layout->constraint = GridConstraint::FixedColumnCount;
        // Six columns need 6*160 + 5*20 = 1060 units, which fits the grid's width of 1100. The 48
        // buttons then form 8 full rows.
        layout->constraintCount = 6;
        for (int i = 0; i < 48; ++i) {
            GameObject* b = Rect("Level" + std::to_string(i + 1), grid, Vec2(0), Vec2(10));
            auto* image = b->AddComponent<Image>();
            image->sprite = Sprite::Load("builtin/RoundedRect", nullptr);
            image->type = ImageType::Sliced;
            b->AddComponent<Button>()->onClick.AddListener([] {});
            GameObject* label = Rect("Label", b, Vec2(0), Vec2(0));
            label->GetComponent<RectTransform>()->SetAnchors(Vec2(0), Vec2(1));
            auto* t = label->AddComponent<Text>();
            t->text = std::to_string(i + 1);
            t->fontSize = 48;
            t->alignment = TextAnchor::MiddleCenter;
        }
        GameObject* list = Rect("List", canvas, Vec2(650, 0), Vec2(500, 900));
        auto* v = list->AddComponent<VerticalLayoutGroup>();
        v->spacing = 8;
        // The layout group sets the row widths, so the width of 100 passed for each row below is
        // only a starting value.
        v->childControlWidth = v->childForceExpandWidth = true;
        for (int i = 0; i < 12; ++i) {
            GameObject* row = Rect("Row", list, Vec2(0), Vec2(100, 64));
            row->AddComponent<Image>()->color = Color(0.2f, 0.2f, 0.3f, 1);
            GameObject* label = Rect("Label", row, Vec2(0), Vec2(0));
            label->GetComponent<RectTransform>()->SetAnchors(Vec2(0), Vec2(1));
            auto* t = label->AddComponent<Text>();
            // The accented letters are multi-byte UTF-8, so text layout has to decode and find
            // glyphs beyond ASCII.
            t->text = "Nhân vật số " + std::to_string(i + 1) + " - đã mở khoá";
            t->fontSize = 30;
        }
        // One frame runs here so that first-frame work on the new objects stays out of the timed
        // loops.
        engine->Step();
    }
};

// Nothing changes in the tree between iterations, so this times layout of a menu that is already
// settled.
void BM_UiLayoutMenu(benchmark::State& state) {
    Menu m;
    for (auto _ : state)
        m.ui->LayoutNow();
}
BENCHMARK(BM_UiLayoutMenu);

void BM_UiDrawListMenu(benchmark::State& state) {
    Menu m;
    m.ui->BuildDrawList();  // glyphs rasterised once
    for (auto _ : state)
        benchmark::DoNotOptimize(m.ui->BuildDrawList().size());
}
BENCHMARK(BM_UiDrawListMenu);

void BM_UiFrameWithDraggedPointer(benchmark::State& state) {
    Menu m;
    float x = 300;
    // The press and one frame come before the loop, so the loop measures a held pointer that moves
    // and not the initial press.
    m.ui->Pointer(0, Vec2(x, 300), true);
    m.engine->Step();
    for (auto _ : state) {
        // The pointer moves on every iteration: 307, 314 and so on up to 902, which is above 900
        // and sends it back to 300.
        x = x > 900 ? 300 : x + 7;
        m.ui->Pointer(0, Vec2(x, 300), true);
        m.engine->Step();
    }
}
BENCHMARK(BM_UiFrameWithDraggedPointer);

void BM_UiTextLayoutParagraph(benchmark::State& state) {
    Menu m;
    TextSettings s;
    s.pixelSize = 20;
    s.box = Vec2(400, 600);
    const std::string text =
        "Người chơi chọn một võ sĩ, đi qua màn chơi dọc theo chiều dài của nó và chiến đấu với từng đợt kẻ "
        "thù "
        "bằng những chuỗi đấm và đá, cú đá khi nhảy, đòn đánh vào kẻ thù nằm trên đất.";
    // An untimed first call keeps any first-use glyph work for this text out of the result.
    LayoutText(text, s);
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutText(text, s).glyphs.size());
}
BENCHMARK(BM_UiTextLayoutParagraph);

}  // namespace

BENCHMARK_MAIN();
