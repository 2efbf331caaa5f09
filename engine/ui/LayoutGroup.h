#pragma once
// Automatic layout: groups that place their active children in a row, a column or a grid,
// a fitter that sizes an element to its content (a scroll list's content grows with its
// items), and per-element preferences. The UI system runs layout before hit tests and before
// drawing: fitters first (deepest elements first), then groups place their children.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/data/FieldCodec.h"
#include "engine/core/math/Vector2.h"

namespace engine {

class RectTransform;

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// Elements with a natural size (texts, pictures) report it to layout through this.
class ILayoutSize {
public:
    virtual ~ILayoutSize() = default;
    virtual float PreferredLayoutSize(int axis) const = 0;
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Preferred and minimum sizes an element asks of a layout group (negative: not set).
class LayoutElement : public Behaviour {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

class LayoutGroup : public Behaviour {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children (the group's own rectangle is final by now).
    virtual void Arrange() = 0;
    // The size the children need, padding included (axis 0 horizontal, 1 vertical).
    virtual float PreferredSize(int axis) const = 0;

protected:
    RectTransform* Rect() const;
    // The active children that take part in layout.
    std::vector<RectTransform*> Children() const;
    // Puts a child at `pos` from the group's top/left edge along an axis, with `size` (negative:
    // keep its current size), anchoring it to the top left as a laid-out child is.
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    float AlignmentOnAxis(int axis) const;
    float StartOffset(int axis, float requiredWithoutPadding) const;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool reverseArrangement = false;

protected:
    void ArrangeAlong(int mainAxis);
    float PreferredAlong(int axis, int mainAxis) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void Arrange() override { ArrangeAlong(0); }
    float PreferredSize(int axis) const override { return PreferredAlong(axis, 0); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void Arrange() override { ArrangeAlong(1); }
    float PreferredSize(int axis) const override { return PreferredAlong(axis, 1); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void Arrange() override;
    float PreferredSize(int axis) const override;
    // Columns and rows for `count` children in the current rectangle.
    void CellCounts(int count, int& columns, int& rows) const;
};

class ContentSizeFitter : public Behaviour {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void Fit();

    ContentSizeFitter() { ++live_; }
    ~ContentSizeFitter() override { --live_; }
    // Whether any fitter exists at all: the layout's fitting pass is skipped when none does.
    static bool AnyExist() { return live_ > 0; }

private:
    // A count of live objects, right across runtimes (each one's components die with it).
    static inline int live_ = 0;
};

// Preferred size of an element along an axis (layout element, group, text, picture).
float PreferredSizeOf(const RectTransform* rt, int axis);

}  // namespace engine

ENGINE_STRUCT_DECLARE(engine::RectOffset);
