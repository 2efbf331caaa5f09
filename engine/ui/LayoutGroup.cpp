/*
 * Computes preferred sizes and places children for the row, column and grid groups, and registers
 * the layout components' fields. Sizes flow up: PreferredSizeOf asks an element's groups, and a
 * row or column that controls its children asks PreferredSizeOf about them in turn, so nested
 * groups resolve by recursion. Positions flow down: Arrange measures the children, turns padding,
 * spacing and alignment into distances from the group's top left, and SetChildAlongAxis writes
 * those to the child's RectTransform. Axis 0 is horizontal and axis 1 vertical throughout. Nothing
 * is cached between calls.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

ENGINE_STRUCT(RectOffset) {
    s.Field("left", &RectOffset::left);
    s.Field("right", &RectOffset::right);
    s.Field("top", &RectOffset::top);
    s.Field("bottom", &RectOffset::bottom);
}

ENGINE_COMPONENT(LayoutElement, Behaviour) {
    ENGINE_FIELD(ignoreLayout);
    ENGINE_FIELD(minWidth);
    ENGINE_FIELD(minHeight);
    ENGINE_FIELD(preferredWidth);
    ENGINE_FIELD(preferredHeight);
    ENGINE_FIELD(flexibleWidth);
    ENGINE_FIELD(flexibleHeight);
}

ENGINE_COMPONENT(LayoutGroup, Behaviour) {
    ENGINE_FIELD(padding);
    ENGINE_FIELD(childAlignment);
}

ENGINE_COMPONENT(HorizontalOrVerticalLayoutGroup, LayoutGroup) {
    ENGINE_FIELD(spacing);
    ENGINE_FIELD(childForceExpandWidth);
    ENGINE_FIELD(childForceExpandHeight);
    ENGINE_FIELD(childControlWidth);
    ENGINE_FIELD(childControlHeight);
    ENGINE_FIELD(reverseArrangement);
}

ENGINE_COMPONENT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup) {}
ENGINE_COMPONENT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup) {}

ENGINE_COMPONENT(GridLayoutGroup, LayoutGroup) {
    ENGINE_FIELD(startCorner);
    ENGINE_FIELD(startAxis);
    ENGINE_FIELD(cellSize);
    ENGINE_FIELD(spacing);
    ENGINE_FIELD(constraint);
    ENGINE_FIELD(constraintCount);
}

ENGINE_COMPONENT(ContentSizeFitter, Behaviour) {
    ENGINE_FIELD(horizontalFit);
    ENGINE_FIELD(verticalFit);
}

namespace {
float Comp(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float& At(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// The first enabled element counts, so a disabled LayoutElement acts as if it were absent.
const LayoutElement* ElementOf(const GameObject* go) {
    for (auto* e : go->GetComponents<LayoutElement>())
        if (e->enabled()) return e;
    return nullptr;
}
}  // namespace

// A preferred size of 0 or more on the LayoutElement is the answer outright. Otherwise the largest
// wish among enabled groups and ILayoutSize components is taken and raised to the element's
// minimum: a wish of 80 with a minWidth of 120 gives 120.
float PreferredSizeOf(const RectTransform* rt, int axis) {
    const GameObject* go = rt->gameObject();
    if (const LayoutElement* e = ElementOf(go)) {
        float p = axis == 0 ? e->preferredWidth : e->preferredHeight;
        if (p >= 0) return p;
    }
    float best = 0;
    for (auto* g : go->GetComponents<LayoutGroup>())
        if (g->enabled()) best = std::max(best, g->PreferredSize(axis));
    // ILayoutSize is an interface beside the component types, so it is found by casting. A
    // component that is not a Behaviour has no enabled flag and is asked regardless.
    for (auto& c : go->components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (b && !b->enabled()) continue;
        if (auto* s = dynamic_cast<ILayoutSize*>(c.get())) best = std::max(best, s->PreferredLayoutSize(axis));
    }
    if (const LayoutElement* e = ElementOf(go)) best = std::max(best, axis == 0 ? e->minWidth : e->minHeight);
    return best;
}

RectTransform* LayoutGroup::Rect() const { return ComponentCast<RectTransform>(transform()); }

// The order of the child objects is kept, and it decides the place in the row or grid.
std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    for (auto& child : gameObject()->childObjects()) {
        if (!child->activeSelf()) continue;
        auto* rt = ComponentCast<RectTransform>(child->transform());
        if (!rt) continue;
        if (const LayoutElement* e = ElementOf(child.get()); e && e->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// Both anchors go to one point, the parent's left edge for x and its top for y. The size delta is
// then the child's full size, and the anchored position is the pivot's distance from that edge.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    Vector2 amin = child->anchorMin(), amax = child->anchorMax();
    At(amin, axis) = axis == 0 ? 0.f : 1.f;
    At(amax, axis) = axis == 0 ? 0.f : 1.f;
    child->SetAnchors(amin, amax);
    Vector2 sd = child->sizeDelta();
    if (size >= 0) At(sd, axis) = size;
    child->SetSizeDelta(sd);
    float s = Comp(sd, axis);
    float scale = axis == 0 ? child->localScale().x : child->localScale().y;
    Vector2 ap = child->anchoredPosition();
    float pivot = Comp(child->pivot(), axis);
    // With size 100, pivot 0.5 and scale 1, pos 10 gives x = 10 + 50 = 60. On y the distance runs
    // downwards, so the sign turns and the part above the pivot counts: size 40 gives -10 - 20 =
    // -30.
    At(ap, axis) = axis == 0 ? pos + s * pivot * scale : -pos - s * (1.f - pivot) * scale;
    child->SetAnchoredPosition(ap);
}

// TextAnchor lists three values to a row, so its order must not change. MiddleRight is 5: 5 % 3 =
// 2 gives 1 on x, and 5 / 3 = 1 gives 0.5 on y.
float LayoutGroup::AlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment);
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Width 300 with padding 10 on both sides and content of 180 leaves 100 free, so centred content
// starts at 10 + 50 = 60. Content that is too large makes the surplus negative, and centred
// content then spills over both ends.
float LayoutGroup::StartOffset(int axis, float requiredWithoutPadding) const {
    float size = Comp(Rect()->rect().size(), axis);
    float padded = requiredWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    float surplus = size - padded;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// Sizes add up along the main axis, while across it the largest child decides. Three children of
// 50 with spacing 10 and padding 5 on both sides need 150 + 20 + 10 = 180.
float HorizontalOrVerticalLayoutGroup::PreferredAlong(int axis, int mainAxis) const {
    auto children = Children();
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    float total = 0;
    for (auto* c : children) {
        float s = control ? PreferredSizeOf(c, axis) : Comp(c->rect().size(), axis);
        if (axis == mainAxis)
            total += s;
        else
            total = std::max(total, s);
    }
    if (axis == mainAxis && children.size() > 1) total += spacing * static_cast<float>(children.size() - 1);
    return total + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
}

void HorizontalOrVerticalLayoutGroup::ArrangeAlong(int mainAxis) {
    auto children = Children();
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    RectTransform* self = Rect();
    if (!self) return;
    Vector2 size = self->rect().size();
    // x goes first, so heights are measured when the new widths are already written.
    for (int axis = 0; axis < 2; ++axis) {
        bool control = axis == 0 ? childControlWidth : childControlHeight;
        bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
        float inner = Comp(size, axis) - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
        // Across the main axis children do not share space. A controlled child is stretched to the
        // inner size or capped at it, and is then aligned on its own.
        if (axis != mainAxis) {
            for (auto* c : children) {
                float s = control ? (expand ? inner : std::min(inner, PreferredSizeOf(c, axis))) : Comp(c->rect().size(), axis);
                float start = static_cast<float>(axis == 0 ? padding.left : padding.top) + (inner - s) * AlignmentOnAxis(axis);
                SetChildAlongAxis(c, axis, start, control ? s : -1.f);
            }
            continue;
        }
        std::vector<float> sizes;
        float used = 0;
        for (auto* c : children) {
            float s = control ? PreferredSizeOf(c, axis) : Comp(c->rect().size(), axis);
            sizes.push_back(s);
            used += s;
        }
        float gaps = children.size() > 1 ? spacing * static_cast<float>(children.size() - 1) : 0.f;
        float surplus = inner - used - gaps;
        float extra = 0, extraGap = 0;
        // Space left over goes into the children if the group sizes them, otherwise into the gaps.
        // Inner width 300 with three children of 60 and spacing 10 leaves 300 - 180 - 20 = 100:
        // about 33.3 more per child, or 50 more per gap.
        if (expand && surplus > 0 && !children.empty()) {
            if (control)
                extra = surplus / static_cast<float>(children.size());
            else if (children.size() > 1)
                extraGap = surplus / static_cast<float>(children.size() - 1);
        }
        float pos = expand && surplus > 0 ? static_cast<float>(axis == 0 ? padding.left : padding.top)
                                          : StartOffset(axis, used + gaps);
        for (size_t i = 0; i < children.size(); ++i) {
            float s = sizes[i] + extra;
            SetChildAlongAxis(children[i], axis, pos, control ? s : -1.f);
            pos += s + spacing + extraGap;
        }
    }
}

// Both results are at least 1, so callers can divide by them. The divisions round up: 7 children
// in 3 columns take (7 + 2) / 3 = 3 rows.
void GridLayoutGroup::CellCounts(int count, int& columns, int& rows) const {
    columns = rows = 1;
    if (count <= 0) return;
    if (constraint == Constraint::FixedColumnCount) {
        columns = std::max(1, constraintCount);
        rows = (count + columns - 1) / columns;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        columns = (count + rows - 1) / rows;
    } else {
        Vector2 size = Rect()->rect().size();
        // n cells have n - 1 gaps, so one extra spacing lets the room be divided by cell plus
        // spacing: 320 wide with cells of 100 and spacing 10 gives 330 / 110 = 3. The 0.001 keeps
        // rounding from losing a cell that fits exactly.
        float w = size.x - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f;
        float h = size.y - static_cast<float>(padding.vertical()) + spacing.y + 0.001f;
        int fitX = std::max(1, static_cast<int>(std::floor(w / std::max(1e-3f, cellSize.x + spacing.x))));
        int fitY = std::max(1, static_cast<int>(std::floor(h / std::max(1e-3f, cellSize.y + spacing.y))));
        if (startAxis == Axis::Horizontal) {
            columns = std::min(fitX, count);
            rows = (count + columns - 1) / columns;
        } else {
            rows = std::min(fitY, count);
            columns = (count + rows - 1) / rows;
        }
    }
}

float GridLayoutGroup::PreferredSize(int axis) const {
    auto children = Children();
    int columns, rows;
    CellCounts(static_cast<int>(children.size()), columns, rows);
    int n = axis == 0 ? columns : rows;
    float cell = axis == 0 ? cellSize.x : cellSize.y;
    float gap = axis == 0 ? spacing.x : spacing.y;
    float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    // CellCounts reports one cell even for no children, hence the separate empty case.
    return children.empty() ? pad : pad + cell * static_cast<float>(n) + gap * static_cast<float>(n - 1);
}

void GridLayoutGroup::Arrange() {
    auto children = Children();
    int n = static_cast<int>(children.size());
    if (n == 0) return;
    int columns, rows;
    CellCounts(n, columns, rows);
    int corner = static_cast<int>(startCorner);
    // Odd corner values are on the right, and 2 and 3 are at the bottom.
    bool fromRight = corner % 2 == 1;
    bool fromBottom = corner / 2 == 1;
    float requiredX = cellSize.x * static_cast<float>(columns) + spacing.x * static_cast<float>(columns - 1);
    float requiredY = cellSize.y * static_cast<float>(rows) + spacing.y * static_cast<float>(rows - 1);
    float startX = StartOffset(0, requiredX);
    float startY = StartOffset(1, requiredY);
    for (int i = 0; i < n; ++i) {
        int col, row;
        // Child 5 in 3 columns lands in column 2, row 1. Filled downwards with 2 rows it lands in
        // row 1, column 2.
        if (startAxis == Axis::Horizontal) {
            col = i % columns;
            row = i / columns;
        } else {
            row = i % rows;
            col = i / rows;
        }
        if (fromRight) col = columns - 1 - col;
        if (fromBottom) row = rows - 1 - row;
        SetChildAlongAxis(children[i], 0, startX + (cellSize.x + spacing.x) * static_cast<float>(col), cellSize.x);
        SetChildAlongAxis(children[i], 1, startY + (cellSize.y + spacing.y) * static_cast<float>(row), cellSize.y);
    }
}

void ContentSizeFitter::Fit() {
    auto* rt = ComponentCast<RectTransform>(transform());
    if (!rt) return;
    for (int axis = 0; axis < 2; ++axis) {
        FitMode mode = axis == 0 ? horizontalFit : verticalFit;
        if (mode == FitMode::Unconstrained) continue;
        float size = PreferredSizeOf(rt, axis);
        // An unset minimum is negative and is lifted to 0, so an element without one gets size 0
        // here.
        if (mode == FitMode::MinSize) {
            const LayoutElement* e = ElementOf(gameObject());
            size = e ? std::max(0.f, axis == 0 ? e->minWidth : e->minHeight) : 0.f;
        }
        rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
    }
}

}  // namespace engine
