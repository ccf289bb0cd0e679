// Canvas scaling, rectangles and anchors, layout groups.
#include "UiFixture.h"
#include "platform/ui/LayoutGroup.h"

#include <functional>

namespace kezo::testing {
namespace {

// Corner 0 is the bottom left and corner 2 the top right. Both are compared in screen pixels, so
// callers with a canvas scale other than 1 multiply their unit values by it first.
void ExpectCorner(const RectTransform* rt, Vec2 bottomLeft, Vec2 size, const std::string& what) {
    auto c = rt->GetWorldCorners();
    EXPECT_NEAR(c[0].x, bottomLeft.x, 1e-3f) << what;
    EXPECT_NEAR(c[0].y, bottomLeft.y, 1e-3f) << what;
    EXPECT_NEAR(c[2].x - c[0].x, size.x, 1e-3f) << what;
    EXPECT_NEAR(c[2].y - c[0].y, size.y, 1e-3f) << what;
}

TEST_F(UiFixture, UiLayoutCanvasScalesFromTheReferenceResolution) {
    struct Case {
        Vec2 screen;
        CanvasScaleMode mode;
        // 0 follows the width and 1 the height. In between, the two ratios blend by powers, not by
        // a plain average: for 1080 x 1080 they are 0.5625 and 1, and a match of 0.5 gives
        // sqrt(0.5625) = 0.75, where an average would give 0.78.
        float match;
        float scale;
        // The default lets the rows that don't test Expand leave this member out.
        CanvasScreenMatchMode matchMode = CanvasScreenMatchMode::MatchWidthOrHeight;
    } cases[] = {
        {{1920, 1080}, CanvasScaleMode::ScaleWithScreenSize, 1, 1},
        {{1280, 720}, CanvasScaleMode::ScaleWithScreenSize, 1, 2.0f / 3.0f},
        {{2400, 1080}, CanvasScaleMode::ScaleWithScreenSize, 1, 1},      // a wide phone, matching height
        {{2400, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0, 1.25f},  // matching width
        {{1080, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 0.75f},
        {{1280, 720}, CanvasScaleMode::ConstantPixelSize, 1, 2},
        // Expand: the smaller scale, so the 1920 x 1080 design is whole on every shape.
        {{1024, 768}, CanvasScaleMode::ScaleWithScreenSize, 1, 1024.0f / 1920, CanvasScreenMatchMode::Expand},
        {{1600, 720}, CanvasScaleMode::ScaleWithScreenSize, 0, 720.0f / 1080, CanvasScreenMatchMode::Expand},
        {{1280, 720}, CanvasScaleMode::ScaleWithScreenSize, 1, 2.0f / 3.0f, CanvasScreenMatchMode::Expand},
    };
    GameObject* g = MakeCanvas();
    auto* canvas = g->GetComponent<Canvas>();
    // Only the ConstantPixelSize row expects this factor. The other rows also show that it does
    // not leak into the scaled mode.
    canvas->scaleFactor = 2;
    GameObject* full = MakeRect("Full", g, Vec2(0), Vec2(0));
    auto* rt = full->GetComponent<RectTransform>();
    // With the anchors at opposite corners and a size delta of zero, the child takes exactly the
    // canvas rectangle.
    rt->SetAnchors(Vec2(0), Vec2(1));
    // One canvas serves all the cases, so each pass sets every scaling field again; one left out
    // would carry over from the row before.
    for (const Case& c : cases) {
        canvas->scaleMode = c.mode;
        canvas->matchWidthOrHeight = c.match;
        canvas->screenMatchMode = c.matchMode;
        ui->SetScreenSize(c.screen);
        ui->LayoutNow();
        std::string what = std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y);
        EXPECT_NEAR(canvas->currentScale(), c.scale, 1e-5f) << what;
        // The canvas is measured in units, so its size is the screen divided by the scale: 2400
        // pixels at 1.25 are 1920 units.
        EXPECT_NEAR(g->GetComponent<RectTransform>()->size().x, c.screen.x / c.scale, 1e-3f) << what;
        if (c.matchMode == CanvasScreenMatchMode::Expand) {
            // At 1024 x 768 the ratios are 0.533 and 0.711; the smaller one gives a canvas of 1920
            // x 1440. At 1600 x 720 the height ratio wins, giving 2400 x 1080, although the row's
            // match of 0 would have followed the width.
            EXPECT_GE(g->GetComponent<RectTransform>()->size().x, 1920 - 1e-3f) << what;
            EXPECT_GE(g->GetComponent<RectTransform>()->size().y, 1080 - 1e-3f) << what;
        }
        ExpectCorner(rt, Vec2(0), c.screen, what + ": a stretched child covers the screen");
    }
}

TEST_F(UiFixture, UiLayoutAnchorsPivotAndOffsetsPlaceRectangles) {
    ui->SetScreenSize(Vec2(1280, 720));  // scale 2/3
    GameObject* canvas = MakeCanvas();
    // Turns canvas units into the pixels that ExpectCorner compares.
    const float s = 2.0f / 3.0f;
    // Pinned to the top-right corner, pivot at its own top-right, 20 units in from each side.
    GameObject* corner = MakeRect("Corner", canvas, Vec2(-20, -20), Vec2(300, 150));
    auto* c = corner->GetComponent<RectTransform>();
    c->SetAnchors(Vec2(1), Vec2(1));
    c->SetPivot(Vec2(1));
    // Stretched across the bottom with 10-unit margins and 80 units tall.
    GameObject* bar = MakeRect("Bar", canvas, Vec2(0), Vec2(0));
    auto* b = bar->GetComponent<RectTransform>();
    b->SetAnchors(Vec2(0, 0), Vec2(1, 0));
    b->SetPivot(Vec2(0.5f, 0));
    // Offsets run from the anchors to the rectangle's own corners. With both anchors on the bottom
    // edge the bar spans x 10..1910 and y 10..90, which is 1900 x 80 units.
    b->SetOffsetMin(Vec2(10, 10));
    b->SetOffsetMax(Vec2(-10, 90));
    // A child of the bar, anchored to its middle-left.
    GameObject* icon = MakeRect("Icon", bar, Vec2(40, 0), Vec2(60, 60));
    auto* i = icon->GetComponent<RectTransform>();
    i->SetAnchors(Vec2(0, 0.5f), Vec2(0, 0.5f));
    ui->LayoutNow();

    // The top-right corner sits at (1900, 1060), so the bottom left is a further 300 and 150 units
    // back, at (1600, 910).
    ExpectCorner(c, Vec2(1920 - 320, 1080 - 170) * s, Vec2(300, 150) * s, "corner");
    ExpectCorner(b, Vec2(10, 10) * s, Vec2(1900, 80) * s, "bar");
    // The size delta is the offset maximum less the minimum: -10 - 10 = -20 across and 90 - 10 =
    // 80 up. It is negative where a stretched rectangle is narrower than its anchor span.
    EXPECT_EQ(b->sizeDelta(), Vec2(-20, 80));
    // For each axis: the bar's edge at 10, plus 40 to the icon's centre, less half its size of 30.
    // Across, the 40 is the anchored position; upwards, it is half of the bar's height.
    ExpectCorner(i, Vec2(10 + 40 - 30, 10 + 40 - 30) * s, Vec2(60, 60) * s, "icon");

    // The parent changing size moves anchored children at the next layout.
    b->SetOffsetMax(Vec2(-10, 190));
    ui->LayoutNow();
    // The bar is now 180 units tall, so its middle lies 90 above its bottom edge. The icon's x
    // stays as it was.
    ExpectCorner(i, Vec2(20, 10 + 90 - 30) * s, Vec2(60, 60) * s, "icon after the bar grew");
}

TEST_F(UiFixture, UiLayoutTransformWritesComeBackAsAnchoredPosition) {
    // What an on-screen stick does: put the knob under the finger, read it back, clamp it.
    ui->SetScreenSize(Vec2(1280, 720));
    GameObject* canvas = MakeCanvas();
    GameObject* stick = MakeRect("Stick", canvas, Vec2(-660, -240), Vec2(200, 200));  // centre (200, 200) px
    GameObject* knob = MakeRect("Knob", stick, Vec2(0), Vec2(80, 80));
    // World positions depend on the layout, so it must run before the screen point is converted
    // and the knob is moved.
    ui->LayoutNow();
    auto* stickRect = stick->GetComponent<RectTransform>();
    auto* knobRect = knob->GetComponent<RectTransform>();
    Vec3 world;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToWorldPointInRectangle(stickRect, Vec2(230, 240), nullptr, world));
    // With no camera passed, world coordinates on the canvas are screen pixels at z 0.
    EXPECT_EQ(world, Vec3(230, 240, 0));
    knob->transform()->SetPosition(world);
    // Reads back the transform write without a layout in between. The knob is (30, 40) pixels from
    // the stick's centre, which at 2/3 pixel per unit is (45, 60) units.
    Vec2 p = knobRect->anchoredPosition();
    EXPECT_NEAR(p.x, 45, 1e-3f);
    EXPECT_NEAR(p.y, 60, 1e-3f);
    // The offset has length 75, so its direction is (0.6, 0.8) and the clamped position (24, 32)
    // units. The checks below convert that back to pixels.
    knobRect->SetAnchoredPosition(glm::normalize(p) * 40.0f);
    ui->LayoutNow();
    EXPECT_NEAR(knob->transform()->position().x, 200 + 24 * 2.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(knob->transform()->position().y, 200 + 32 * 2.0f / 3.0f, 1e-3f);
    // The stick's 200 units are 133.3 pixels, so it reaches 66.7 pixels from its centre: up to
    // about 266.7, between the two points tested.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(stickRect, Vec2(260, 260), nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(stickRect, Vec2(270, 200), nullptr));
}

TEST_F(UiFixture, UiLayoutGridPlacesEightCells) {
    struct Case {
        GridConstraint constraint;
        GridCorner corner;
        int columns;  // what the case should end up with
        bool fromRight;
    } cases[] = {
        {GridConstraint::FixedColumnCount, GridCorner::UpperLeft, 3, false},
        {GridConstraint::Flexible, GridCorner::UpperRight, 4, true},  // (700 - 20 + 10) / 160 = 4 columns fit
    };
    for (const Case& c : cases) {
        GameObject* canvas = MakeCanvas();
        GameObject* panel = MakeRect("Panel", canvas, Vec2(0), Vec2(700, 400));  // top-left (610, 740)
        auto* grid = panel->AddComponent<GridLayoutGroup>();
        grid->cellSize = Vec2(150, 100);
        grid->spacing = Vec2(10, 20);
        grid->padding.left = 20;
        grid->padding.top = 30;
        grid->constraint = c.constraint;
        // Set in both cases, but the Flexible one expects four columns, so there the count must
        // have no effect.
        grid->constraintCount = 3;
        grid->startCorner = c.corner;
        std::vector<RectTransform*> cells;
        // Nine cells are made so that eight remain once one is hidden. Their own positions and
        // sizes are deliberately wrong for the grid, which has to overwrite both.
        for (int k = 0; k < 9; ++k)
            cells.push_back(MakeRect("Cell" + std::to_string(k), panel, Vec2(k * 7, 0), Vec2(10, 10))
                                ->GetComponent<RectTransform>());
        cells[4]->gameObject()->SetActive(false);  // inactive cells take no place
        // Keeps the list in step with the places the grid hands out: the cell after the hidden one
        // takes index 4.
        cells.erase(cells.begin() + 4);
        ui->LayoutNow();
        for (int k = 0; k < 8; ++k) {
            int column = k % c.columns, row = k / c.columns;
            // Starting at the upper right only mirrors the order within a row. The block of
            // columns still begins at the left padding, so cell 0 of the second case lands in
            // column 3, at x 610 + 20 + 480 = 1110.
            if (c.fromRight) column = c.columns - 1 - column;
            // One step is a cell plus its spacing: 150 + 10 across and 100 + 20 down.
            Vec2 topLeft(610 + 20 + 160 * column, 740 - 30 - 120 * row);
            ExpectCorner(cells[k], Vec2(topLeft.x, topLeft.y - 100), Vec2(150, 100),
                         "cell " + std::to_string(k) + " of case " + std::to_string(c.columns));
        }
        Destroy(canvas);
        // Runs a frame so that the destroyed canvas is gone before the next case builds its own.
        Step();
    }
}

TEST_F(UiFixture, UiLayoutVerticalGroupStacksChildren) {
    GameObject* canvas = MakeCanvas();
    GameObject* list = MakeRect("List", canvas, Vec2(0), Vec2(400, 500));  // top-left (760, 790)
    auto* v = list->AddComponent<VerticalLayoutGroup>();
    v->padding = RectOffset{10, 10, 10, 10};
    v->spacing = 5;
    v->childControlWidth = true;
    v->childForceExpandWidth = true;
    float heights[] = {50, 80, 30};
    std::vector<RectTransform*> rows;
    for (float h : heights)
        rows.push_back(MakeRect("Row", list, Vec2(0), Vec2(100, h))->GetComponent<RectTransform>());
    // The middle row asks for 120 once the group controls heights.
    rows[1]->gameObject()->AddComponent<LayoutElement>()->preferredHeight = 120;
    // Heights are not controlled yet, so the middle row must keep its own 80 despite the preferred
    // 120. Widths are controlled, so each row grows from 100 to the 380 left between the paddings.
    ui->LayoutNow();
    float top = 790 - 10;
    for (size_t k = 0; k < rows.size(); ++k) {
        ExpectCorner(rows[k], Vec2(770, top - heights[k]), Vec2(380, heights[k]), "row " + std::to_string(k));
        // The tops run 780, 725 and 640: each row's height plus the spacing of 5.
        top -= heights[k] + 5;
    }
    v->childControlHeight = true;
    v->childAlignment = TextAnchor::LowerLeft;
    ui->LayoutNow();
    // 50 + 120 + 30 + 2 x 5 = 210 tall, pushed to the bottom padding.
    ExpectCorner(rows[2], Vec2(770, 290 + 10), Vec2(380, 30), "bottom row");
    // The list's bottom edge is at 290. Above the padding of 10 lies the last row of 30 and one
    // spacing of 5, hence the 35.
    ExpectCorner(rows[1], Vec2(770, 290 + 10 + 35), Vec2(380, 120), "middle row");
    // Padding of 20 on each axis around the content. The width counted is the 380 the rows were
    // given by the layout, not the 100 they were made with.
    EXPECT_EQ(v->PreferredSize(), Vec2(20 + 380, 20 + 210));
}

// What a frame draws, in order: each quad's graphic and corners.
std::vector<std::pair<const Graphic*, std::array<Vec2, 4>>> Drawn(const std::vector<UIQuad>& quads) {
    std::vector<std::pair<const Graphic*, std::array<Vec2, 4>>> out;
    // Copies the corners, so a result can be held and compared after the next draw list is built.
    // Graphics are compared by address and not read, so one destroyed in the meantime does no
    // harm.
    for (const UIQuad& q : quads)
        out.emplace_back(q.source, q.corners);
    return out;
}

// The layout pass keeps its list of what is shown between frames: after each change below, what
// it draws is what a UI system walking the canvases afresh draws, and not what it drew before
// (a list that went stale fails the second check of that step).
TEST_F(UiFixture, UiLayoutKeptWalkFollowsEveryChangeToWhatIsShown) {
    GameObject* canvas = MakeCanvas();
    GameObject* left = MakeRect("Left", canvas, Vec2(-400, 0), Vec2(200, 200));
    GameObject* right = MakeRect("Right", canvas, Vec2(400, 0), Vec2(200, 200));
    GameObject* a = MakeRect("A", left, Vec2(0, 50), Vec2(50, 50));
    Image* aImage = a->AddComponent<Image>();
    GameObject* b = MakeRect("B", left, Vec2(0, -50), Vec2(50, 50));
    b->AddComponent<Image>();
    b->SetActive(false);
    // Captured by reference: one step creates the object and a later one destroys it.
    GameObject* later = nullptr;
    // Builds the kept list once while B is hidden, so that the first step already has something
    // that could go stale.
    ui->BuildDrawList();

    // The steps build on each other and must run in this order. Moving Left last, for instance,
    // changes the drawing order only because B is still shown under it. Within this test the name
    // hides the fixture's Step().
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"a hidden image shown", [&] { b->SetActive(true); }},
        {"an image hidden", [&] { a->SetActive(false); }},
        {"it shown again", [&] { a->SetActive(true); }},
        {"an image added", [&] { right->AddComponent<Image>(); }},
        {"an image moved under another parent",
         [&] { a->transform()->SetParent(right->transform(), false); }},
        {"the drawing order changed", [&] { left->transform()->SetAsLastSibling(); }},
        {"an image switched off", [&] { aImage->SetEnabled(false); }},
        {"it switched on", [&] { aImage->SetEnabled(true); }},
        {"a group faded out", [&] { left->AddComponent<CanvasGroup>()->alpha = 0; }},
        {"an object made under a shown one",
         [&] {
             later = MakeRect("Later", right, Vec2(0, 80), Vec2(30, 30));
             later->AddComponent<Image>();
         }},
        {"an image on its way out", [&] { Destroy(later); }},
        {"a second canvas",
         [&] { MakeRect("Other", MakeCanvas("Top", 1), Vec2(0), Vec2(10, 10))->AddComponent<Image>(); }},
        {"a canvas switched off", [&] { canvas->GetComponent<Canvas>()->SetEnabled(false); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto before = Drawn(ui->BuildDrawList());
        step.change();
        // No engine frame runs between the change and this build, so the build itself has to
        // notice it, even for an object that was only just passed to Destroy.
        const auto after = Drawn(ui->BuildDrawList());
        // Has no kept list, so it must walk the canvases from scratch. It needs the fixture's
        // screen size, or the corners would not be comparable.
        UISystem fresh(nullptr);
        fresh.SetScreenSize(Vec2(1920, 1080));
        EXPECT_EQ(after, Drawn(fresh.BuildDrawList()));
        // Without this check, a step that changed nothing visible would pass while testing
        // nothing.
        EXPECT_NE(after, before) << "the step should change what is drawn";
    }
}

}  // namespace
}  // namespace kezo::testing
