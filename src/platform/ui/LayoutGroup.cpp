/*
 * Computes where a layout group's children go and how large its content would like to be.
 * ArrangeChildren collects the children that take part, measures them, aligns the block with
 * StartOffset and hands each position to SetChild, which turns a distance right and down into an
 * anchored position. PreferredSize answers the opposite question for a parent group or
 * ContentSizeFitter; GetLayoutSizes calls it on nested groups, so measuring recurses down the
 * tree. Both read current rectangles, so a group's size must be set before the arrangement that
 * depends on it.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Transform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIKinds.h"

KEZO_ENUM_NAMES(kezo::platform::GridCorner, {"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2},
                {"LowerRight", 3})
KEZO_ENUM_NAMES(kezo::platform::GridAxis, {"Horizontal", 0}, {"Vertical", 1})
KEZO_ENUM_NAMES(kezo::platform::GridConstraint, {"Flexible", 0}, {"FixedColumnCount", 1},
                {"FixedRowCount", 2})
KEZO_ENUM_NAMES(kezo::platform::FitMode, {"Unconstrained", 0}, {"PreferredSize", 1})

namespace kezo::platform {

void RectOffset::Reflect(RecordBuilder<RectOffset>& r) {
    r.Field("left", &RectOffset::left);
    r.Field("right", &RectOffset::right);
    r.Field("top", &RectOffset::top);
    r.Field("bottom", &RectOffset::bottom);
}

KEZO_REGISTER(LayoutElement) {
    t.Field("ignoreLayout", &LayoutElement::ignoreLayout);
    t.Field("minWidth", &LayoutElement::minWidth);
    t.Field("minHeight", &LayoutElement::minHeight);
    t.Field("preferredWidth", &LayoutElement::preferredWidth);
    t.Field("preferredHeight", &LayoutElement::preferredHeight);
    t.Field("flexibleWidth", &LayoutElement::flexibleWidth);
    t.Field("flexibleHeight", &LayoutElement::flexibleHeight);
}

namespace {
template <class T>
void ReflectLayoutGroup(TypeBuilder<T>& t) {
    t.Field("padding", &LayoutGroup::padding);
    t.Field("childAlignment", &LayoutGroup::childAlignment);
}
// The grid does not use this, as its spacing has two components under the same field name.
template <class T>
void ReflectLinear(TypeBuilder<T>& t) {
    ReflectLayoutGroup(t);
    t.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
    t.Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
    t.Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
    t.Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
    t.Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
    t.Field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}
}  // namespace

KEZO_REGISTER(GridLayoutGroup) {
    ReflectLayoutGroup(t);
    t.Field("cellSize", &GridLayoutGroup::cellSize);
    t.Field("spacing", &GridLayoutGroup::spacing);
    t.Field("startCorner", &GridLayoutGroup::startCorner);
    t.Field("startAxis", &GridLayoutGroup::startAxis);
    t.Field("constraint", &GridLayoutGroup::constraint);
    t.Field("constraintCount", &GridLayoutGroup::constraintCount);
}

KEZO_REGISTER(VerticalLayoutGroup) {
    ReflectLinear(t);
}
KEZO_REGISTER(HorizontalLayoutGroup) {
    ReflectLinear(t);
}

KEZO_REGISTER(ContentSizeFitter) {
    t.Field("horizontalFit", &ContentSizeFitter::horizontalFit);
    t.Field("verticalFit", &ContentSizeFitter::verticalFit);
}

// ---- Shared ---------------------------------------------------------------------------------

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (Transform* c : transform()->children()) {
        GameObject* g = c->gameObject();
        if (!g->activeSelf()) continue;
        RectTransform* rt = FindRectTransform(g);
        if (!rt) continue;
        auto* le = g->GetComponent<LayoutElement>();
        // A disabled LayoutElement is treated as absent, so its ignoreLayout has no effect.
        if (le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

float LayoutGroup::AlignmentFactor(int axis) const {
    // Relies on TextAnchor counting row by row from the upper left, three to a row: value 5 gives
    // column 2, factor 1, and row 1, factor 0.5.
    int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::StartOffset(int axis, float required) const {
    auto* rt = FindRectTransform(gameObject());
    float size = rt ? rt->rect().size()[axis] : 0;
    float available = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    // Negative when the block is too big, which pushes a centred block out over both sides. For
    // size 300, padding 10 and 10, required 200 and factor 0.5, the surplus is 80 and the result
    // 50, counted from the rectangle's own corner.
    float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentFactor(axis);
}

void LayoutGroup::SetChild(RectTransform* child, Vec2 pos, Vec2 size) {
    const Vec2 topLeft(0, 1);
    if (child->anchorMin() != topLeft || child->anchorMax() != topLeft) child->SetAnchors(topLeft, topLeft);
    if (child->sizeDelta() != size) child->SetSizeDelta(size);
    Vec2 p = child->pivot();
    // Moves from the child's top-left corner, y down, to its pivot, y up: position (10, 20), size
    // (100, 40) and a centred pivot give (60, -40).
    Vec2 anchored(pos.x + size.x * p.x, -pos.y - size.y * (1 - p.y));
    if (child->anchoredPosition() != anchored) child->SetAnchoredPosition(anchored);
}

LayoutSizes GetLayoutSizes(const RectTransform* element, int axis) {
    LayoutSizes s;
    const GameObject* g = element->gameObject();
    float current = element->rect().size()[axis];
    float preferred = -1;
    if (auto* group = g->GetComponent<LayoutGroup>(); group && group->enabled())
        preferred = group->PreferredSize()[axis];
    // Graphics are asked when no enabled group gave a size; with several, the largest wish wins.
    if (preferred < 0)
        for (Graphic* graphic : g->GetComponents<Graphic>())
            if (graphic->enabled()) preferred = std::max(preferred, graphic->PreferredSize()[axis]);
    auto* le = g->GetComponent<LayoutElement>();
    if (le && !le->enabled()) le = nullptr;
    if (le) {
        float p = axis == 0 ? le->preferredWidth : le->preferredHeight;
        if (p >= 0) preferred = p;
        float m = axis == 0 ? le->minWidth : le->minHeight;
        if (m >= 0) s.min = m;
        float f = axis == 0 ? le->flexibleWidth : le->flexibleHeight;
        if (f >= 0) s.flexible = f;
    }
    // The minimum is applied last: a natural width of 80 with preferredWidth 50 and minWidth 60
    // ends at 60.
    s.preferred = std::max(preferred < 0 ? current : preferred, s.min);
    return s;
}

// ---- Grid -----------------------------------------------------------------------------------

void GridLayoutGroup::CellCounts(int n, const Vec2& size, int& columns, int& rows) const {
    auto fit = [&](int axis) {
        float inner = size[axis] - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
        float step = cellSize[axis] + spacing[axis];
        // A line of cells has one gap fewer than cells, so one spacing is added before dividing:
        // an inner width of 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3. The 0.001
        // keeps rounding error from losing a cell that just fits.
        return step > 0 ? std::max(1, static_cast<int>(std::floor((inner + spacing[axis] + 0.001f) / step)))
                        : 1;
    };
    int count = std::max(1, constraintCount);
    if (constraint == GridConstraint::FixedColumnCount) {
        columns = count;
        // Rounds up, so 7 children in 3 columns take 3 rows.
        rows = std::max(1, (n + count - 1) / count);
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = count;
        columns = std::max(1, (n + count - 1) / count);
    } else {
        columns = fit(0);
        rows = fit(1);
    }
}

void GridLayoutGroup::ArrangeChildren() {
    std::vector<RectTransform*> children = LayoutChildren();
    int n = static_cast<int>(children.size());
    // Also keeps the clamps below valid, as their upper bound must not be less than 1.
    if (n == 0) return;
    auto* rt = FindRectTransform(gameObject());
    Vec2 size = rt ? rt->rect().size() : Vec2(0);
    int columns = 1, rows = 1;
    CellCounts(n, size, columns, rows);

    int perLine, actualColumns, actualRows;
    if (startAxis == GridAxis::Horizontal) {
        // Lines wrap at the full count, but the block is measured by the cells in use, so it
        // aligns by what is there: 3 children with room for 5 columns and 4 rows make a 3 by 1
        // block.
        perLine = columns;
        actualColumns = std::clamp(columns, 1, n);
        actualRows = std::clamp(rows, 1, (n + perLine - 1) / perLine);
    } else {
        perLine = rows;
        actualRows = std::clamp(rows, 1, n);
        actualColumns = std::clamp(columns, 1, (n + perLine - 1) / perLine);
    }
    Vec2 required(actualColumns * cellSize.x + (actualColumns - 1) * spacing.x,
                  actualRows * cellSize.y + (actualRows - 1) * spacing.y);
    Vec2 start(StartOffset(0, required.x), StartOffset(1, required.y));
    bool fromRight = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
    bool fromBottom = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;
    for (int i = 0; i < n; ++i) {
        int x = startAxis == GridAxis::Horizontal ? i % perLine : i / perLine;
        int y = startAxis == GridAxis::Horizontal ? i / perLine : i % perLine;
        // Mirrors the index and not the position, so the block stays where the alignment put it
        // and a short last line hugs the chosen side.
        if (fromRight) x = actualColumns - 1 - x;
        if (fromBottom) y = actualRows - 1 - y;
        Vec2 pos(start.x + (cellSize.x + spacing.x) * x, start.y + (cellSize.y + spacing.y) * y);
        SetChild(children[i], pos, cellSize);
    }
}

Vec2 GridLayoutGroup::PreferredSize() const {
    int n = static_cast<int>(LayoutChildren().size());
    int columns = 1, rows = 1;
    auto* rt = FindRectTransform(gameObject());
    // In the flexible case the column count comes from the current width, so the preferred height
    // changes with the width.
    CellCounts(n, rt ? rt->rect().size() : Vec2(0), columns, rows);
    if (constraint == GridConstraint::Flexible) {
        // Without a constraint the width is what it is; the rows follow from it.
        rows = std::max(1, (n + columns - 1) / std::max(columns, 1));
    }
    return Vec2(padding.horizontal() + columns * cellSize.x + std::max(columns - 1, 0) * spacing.x,
                padding.vertical() + rows * cellSize.y + std::max(rows - 1, 0) * spacing.y);
}

// ---- Vertical and horizontal ----------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::ArrangeChildren() {
    std::vector<RectTransform*> children = LayoutChildren();
    if (children.empty()) return;
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    auto* rt = FindRectTransform(gameObject());
    Vec2 size = rt ? rt->rect().size() : Vec2(0);
    const int main = mainAxis(), cross = 1 - main;
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    const float inner[2] = {size.x - padding.horizontal(), size.y - padding.vertical()};
    const size_t n = children.size();

    std::vector<float> mainSize(n), weight(n);
    // The early return above guarantees n is at least 1; an unsigned n - 1 would wrap at zero.
    float used = spacing * static_cast<float>(n - 1);
    for (size_t i = 0; i < n; ++i) {
        LayoutSizes s = GetLayoutSizes(children[i], main);
        mainSize[i] = control[main] ? s.preferred : children[i]->rect().size()[main];
        // A child's own flexible size counts just when the group controls that axis; forced
        // expansion gives each child a weight of at least 1.
        weight[i] = control[main] ? (expand[main] ? std::max(s.flexible, 1.0f) : s.flexible)
                                  : (expand[main] ? 1.0f : 0.0f);
        used += mainSize[i];
    }
    float surplus = inner[main] - used;
    float totalWeight = 0;
    for (float w : weight)
        totalWeight += w;
    // Spare room goes to flexible children (controlled sizes grow; uncontrolled ones get a wider
    // slot and sit in it by the alignment); what nobody takes shifts the block by the alignment.
    std::vector<float> slot = mainSize;
    if (surplus > 0 && totalWeight > 0) {
        for (size_t i = 0; i < n; ++i) {
            // With 200 spare and weights 1 and 3 the children get 50 and 150.
            float extra = surplus * weight[i] / totalWeight;
            slot[i] += extra;
            if (control[main]) mainSize[i] += extra;
        }
        surplus = 0;
    }
    // The second argument is the length the block takes: the whole inner size once the spare room
    // is handed out, else the sum of sizes and gaps.
    float pos = StartOffset(main, inner[main] - surplus);
    for (size_t i = 0; i < n; ++i) {
        LayoutSizes cs = GetLayoutSizes(children[i], cross);
        float crossSize = children[i]->rect().size()[cross];
        // A controlled child fills the inner size or is capped by it; an uncontrolled one keeps
        // its size and may stick out.
        if (control[cross])
            crossSize =
                expand[cross] || cs.flexible > 0 ? inner[cross] : std::min(cs.preferred, inner[cross]);
        float crossPos = StartOffset(cross, crossSize);
        // For controlled children slot and size are equal, so this adds nothing; an uncontrolled
        // 100 in a slot of 150 moves by 25 when centred.
        float mainPos = pos + (slot[i] - mainSize[i]) * AlignmentFactor(main);
        Vec2 p, s;
        p[main] = mainPos;
        p[cross] = crossPos;
        s[main] = mainSize[i];
        s[cross] = crossSize;
        SetChild(children[i], p, s);
        pos += slot[i] + spacing;
    }
}

Vec2 HorizontalOrVerticalLayoutGroup::PreferredSize() const {
    std::vector<RectTransform*> children = LayoutChildren();
    const int main = mainAxis(), cross = 1 - main;
    Vec2 out(static_cast<float>(padding.horizontal()), static_cast<float>(padding.vertical()));
    float sum = 0, widest = 0;
    for (RectTransform* c : children) {
        sum += GetLayoutSizes(c, main).preferred;
        widest = std::max(widest, GetLayoutSizes(c, cross).preferred);
    }
    // Guards the unsigned subtraction; an empty group prefers just its padding.
    if (!children.empty()) sum += spacing * static_cast<float>(children.size() - 1);
    out[main] += sum;
    out[cross] += widest;
    return out;
}

// ---- Content size fitter --------------------------------------------------------------------

void ContentSizeFitter::Fit() {
    auto* rt = FindRectTransform(gameObject());
    if (!rt) return;
    // Width goes first because a flexible grid works out its rows from the current width, which
    // must be final before the height is measured.
    for (int axis = 0; axis < 2; ++axis) {
        FitMode mode = axis == 0 ? horizontalFit : verticalFit;
        if (mode != FitMode::PreferredSize) continue;
        float preferred = -1;
        if (auto* group = GetComponent<LayoutGroup>(); group && group->enabled())
            preferred = group->PreferredSize()[axis];
        else
            for (Graphic* g : gameObject()->GetComponents<Graphic>())
                if (g->enabled()) preferred = std::max(preferred, g->PreferredSize()[axis]);
        // Negative means nothing gave a size, so the rectangle is left alone; the tolerance stops
        // tiny rounding differences from resizing it again.
        if (preferred >= 0 && std::abs(rt->rect().size()[axis] - preferred) > 1e-4f)
            rt->SetSizeWithCurrentAnchors(axis, preferred);
    }
}

}  // namespace kezo::platform
