#pragma once
// Layout groups place their active children (those without LayoutElement.ignoreLayout), in
// sibling order, every time the UI system lays the canvas out. They drive the children's
// anchors (to the parent's top-left), sizes and anchored positions; distances are canvas units.
//
//   GridLayoutGroup        equal cells of `cellSize`, filled from `startCorner` along
//                          `startAxis`; with a fixed column or row count, or as many columns
//                          and rows as fit
//   VerticalLayoutGroup    one column, top to bottom
//   HorizontalLayoutGroup  one row, left to right
//
// Vertical and horizontal groups keep each child's own size unless `childControlWidth` /
// `childControlHeight` is set; then a child gets its preferred size (LayoutElement, else the
// text's or sprite's natural size, else its current size) and, with `childForceExpand*` or a
// flexible LayoutElement, a share of the spare room. The block of children sits inside the
// padding as `childAlignment` says.
//
// ContentSizeFitter resizes its own rectangle to its preferred size (of its layout group or text).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Font.h"

namespace kezo::platform {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    static void Reflect(RecordBuilder<RectOffset>& r);
};

// Size wishes of one element for the layout group above it (negative: no wish).
class LayoutElement : public Component {
    KEZO_COMPONENT(LayoutElement)
  public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

class LayoutGroup : public Component {
  public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup& other)
        : Component(other), padding(other.padding), childAlignment(other.childAlignment) {}

    // Places the children now.
    virtual void ArrangeChildren() = 0;
    // Size this group would like, canvas units.
    virtual Vec2 PreferredSize() const = 0;

  protected:
    // Active children that take part, in sibling order.
    std::vector<RectTransform*> LayoutChildren() const;
    // Distance from the top-left of the inner area where a block of `required` units starts.
    float StartOffset(int axis, float required) const;
    // Anchors `child` to the top-left and places it `pos` units right of / below that corner.
    static void SetChild(RectTransform* child, Vec2 pos, Vec2 size);
    float AlignmentFactor(int axis) const;
};

enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup : public LayoutGroup {
    KEZO_COMPONENT(GridLayoutGroup)
  public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void ArrangeChildren() override;
    Vec2 PreferredSize() const override;

  private:
    void CellCounts(int children, const Vec2& size, int& columns, int& rows) const;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;

    void ArrangeChildren() override;
    Vec2 PreferredSize() const override;

  protected:
    virtual int mainAxis() const = 0;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    KEZO_COMPONENT(VerticalLayoutGroup)

  protected:
    int mainAxis() const override { return 1; }
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    KEZO_COMPONENT(HorizontalLayoutGroup)

  protected:
    int mainAxis() const override { return 0; }
};

enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter : public Component {
    KEZO_COMPONENT(ContentSizeFitter)
  public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    // Resizes the rectangle now.
    void Fit();
};

// Preferred, minimum and flexible size of one element along `axis` (canvas units).
struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};
LayoutSizes GetLayoutSizes(const RectTransform* element, int axis);

}  // namespace kezo::platform
