/*
 * Stores one corner and a signed size, and works out the far edges, centre and min/max pairs from
 * those four floats on each call. The edge setters therefore rewrite width or height along with,
 * or instead of, the corner. Point and overlap tests compare the derived edges as they stand, so a
 * negative size contains no point unless the caller passes allowInverse, which handles reversed
 * axes.
 */
#pragma once
// Axis-aligned 2D rectangle: position (x, y) of the minimum corner, width and height
// (which may be negative). Contains() includes the minimum edges and excludes the maximum ones.
// Setting xMin/yMin keeps the opposite edge; setting xMax/yMax keeps the minimum edge.

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr Rect(Vector2 position, Vector2 size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    static constexpr Rect zero() { return {}; }
    // Arguments are not sorted: xmin 5 with xmax 2 gives x = 5 and width = -3.
    static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
    constexpr Vector2 min() const { return {xMin(), yMin()}; }
    constexpr Vector2 max() const { return {xMax(), yMax()}; }

    constexpr void Set(float nx, float ny, float w, float h) { x = nx, y = ny, width = w, height = h; }
    constexpr void SetXMin(float v) {
        // Read before x changes, because xMax() is computed from x. Moving the edge past the far
        // side is allowed: x 0, width 10 and v 12 leave width -2.
        float oldXMax = xMax();
        x = v;
        width = oldXMax - x;
    }
    constexpr void SetYMin(float v) {
        float oldYMax = yMax();
        y = v;
        height = oldYMax - y;
    }
    constexpr void SetXMax(float v) { width = v - x; }
    constexpr void SetYMax(float v) { height = v - y; }
    constexpr void SetPosition(Vector2 p) { x = p.x, y = p.y; }
    constexpr void SetSize(Vector2 s) { width = s.x, height = s.y; }
    // Uses the current width and height, so set the size first when changing both.
    constexpr void SetCenter(Vector2 c) { x = c.x - width / 2.0f, y = c.y - height / 2.0f; }
    constexpr void SetMin(Vector2 v) { SetXMin(v.x), SetYMin(v.y); }
    constexpr void SetMax(Vector2 v) { SetXMax(v.x), SetYMax(v.y); }

    constexpr bool Contains(Vector2 p) const {
        return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
    }
    constexpr bool Contains(Vector3 p) const { return Contains(Vector2(p.x, p.y)); }
    // allowInverse: a rectangle with negative width or height counts as its normalised self.
    constexpr bool Contains(Vector3 p, bool allowInverse) const {
        if (!allowInverse) return Contains(p);
        // The comparisons flip with the sign of width, and the edge stored in x stays the included
        // one: x = 5, width = -3 accepts 5 and rejects 2.
        bool xAxis = (width < 0.0f && p.x <= xMin() && p.x > xMax()) ||
                     (width >= 0.0f && p.x >= xMin() && p.x < xMax());
        bool yAxis = (height < 0.0f && p.y <= yMin() && p.y > yMax()) ||
                     (height >= 0.0f && p.y >= yMin() && p.y < yMax());
        return xAxis && yAxis;
    }
    // Strict comparisons, so rectangles that merely share an edge do not overlap.
    constexpr bool Overlaps(const Rect& o) const {
        return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
    }
    constexpr bool Overlaps(const Rect& o, bool allowInverse) const {
        if (!allowInverse) return Overlaps(o);
        return OrderMinMax(*this).Overlaps(OrderMinMax(o));
    }

    // Normalised coordinates (0..1 over the rectangle) to a point, clamped like Mathf::Lerp.
    static constexpr Vector2 NormalizedToPoint(const Rect& r, Vector2 n) {
        return {Mathf::Lerp(r.x, r.xMax(), n.x), Mathf::Lerp(r.y, r.yMax(), n.y)};
    }
    static constexpr Vector2 PointToNormalized(const Rect& r, Vector2 p) {
        return {Mathf::InverseLerp(r.x, r.xMax(), p.x), Mathf::InverseLerp(r.y, r.yMax(), p.y)};
    }

    // Exact float comparison of the four fields, unlike the tolerant == of Vector2.
    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;

private:
    // Reorders a by-value copy, leaving the caller's rectangle alone. For x = 5, width = -3: t =
    // 5, SetXMin(2) gives x = 2 and width 0, then SetXMax(5) gives width 3.
    static constexpr Rect OrderMinMax(Rect r) {
        if (r.xMin() > r.xMax()) {
            float t = r.xMin();
            r.SetXMin(r.xMax());
            r.SetXMax(t);
        }
        if (r.yMin() > r.yMax()) {
            float t = r.yMin();
            r.SetYMin(r.yMax());
            r.SetYMax(t);
        }
        return r;
    }
};

}  // namespace engine
