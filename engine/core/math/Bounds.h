/*
 * Stores a box as center and half size and derives its corners from these on demand. Edits
 * expressed as corners go through SetMinMax, which turns them back into center and extents, while
 * the resizing calls change the extents alone and leave the center in place. The queries work on
 * the derived corners: SqrDistance builds on ClosestPoint, and the ray test narrows one interval
 * axis by axis.
 */
#pragma once
// Axis-aligned bounding box: center and extents (half the size). Contains and
// Intersects include the faces.

#include <cmath>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Ray.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    // The second argument is the full size: a size of 2 is kept as extents of 1.
    constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    constexpr void SetSize(Vector3 s) { extents = s * 0.5f; }
    // Holds the opposite corner still, so center and size both change: with x from 0 to 4, a new
    // min of 2 gives extents 1 and center 3.
    constexpr void SetMin(Vector3 v) { SetMinMax(v, max()); }
    constexpr void SetMax(Vector3 v) { SetMinMax(min(), v); }
    constexpr void SetMinMax(Vector3 mn, Vector3 mx) {
        extents = (mx - mn) * 0.5f;
        // Needs the new extents, so they are assigned first.
        center = mn + extents;
    }

    constexpr void Encapsulate(Vector3 point) {
        SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
    }
    constexpr void Encapsulate(const Bounds& b) {
        // Two opposite corners are enough, because the min and max are taken per axis.
        Encapsulate(b.center - b.extents);
        Encapsulate(b.center + b.extents);
    }
    // Grows the size (not the extents) by `amount` on every axis.
    constexpr void Expand(float amount) {
        // Half goes to each side: an amount of 2 moves every face out by 1.
        amount *= 0.5f;
        extents += Vector3(amount, amount, amount);
    }
    constexpr void Expand(Vector3 amount) { extents += amount * 0.5f; }

    constexpr bool Contains(Vector3 p) const {
        Vector3 mn = min(), mx = max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
    }
    constexpr bool Intersects(const Bounds& b) const {
        Vector3 mn = min(), mx = max(), bmn = b.min(), bmx = b.max();
        return mn.x <= bmx.x && mx.x >= bmn.x && mn.y <= bmx.y && mx.y >= bmn.y && mn.z <= bmx.z &&
               mx.z >= bmn.z;
    }
    // The point itself when inside.
    constexpr Vector3 ClosestPoint(Vector3 p) const {
        Vector3 mn = min(), mx = max();
        return {Mathf::Clamp(p.x, mn.x, mx.x), Mathf::Clamp(p.y, mn.y, mx.y), Mathf::Clamp(p.z, mn.z, mx.z)};
    }
    constexpr float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

    // Slab test. `distance` is where the ray enters the box; it is negative when the origin is
    // inside (the reference engine's behaviour).
    bool IntersectRay(const Ray& ray, float& distance) const {
        float tmin = Mathf::NegativeInfinity, tmax = Mathf::Infinity;
        Vector3 mn = min(), mx = max();
        for (int i = 0; i < 3; ++i) {
            float o = ray.origin[i], d = ray.direction[i];
            // A ray parallel to this slab never crosses its planes, and dividing by d would blow
            // up. The origin alone decides: outside means a miss, inside leaves the interval as it
            // is.
            if (std::fabs(d) < 1e-12f) {
                if (o < mn[i] || o > mx[i]) return false;
                continue;
            }
            float inv = 1.0f / d;
            float t0 = (mn[i] - o) * inv, t1 = (mx[i] - o) * inv;
            // A negative direction meets the max plane first. For a slab from -1 to 1, origin 3
            // and direction -1 give t0 = 4 and t1 = 2, swapped to enter at 2 and leave at 4.
            if (t0 > t1) {
                float t = t0;
                t0 = t1;
                t1 = t;
            }
            tmin = Mathf::Max(tmin, t0);
            tmax = Mathf::Min(tmax, t1);
            // The ray has left one slab before entering another, so it misses the box.
            if (tmin > tmax) return false;
        }
        // The whole overlap lies behind the origin. On every miss `distance` keeps its old value.
        if (tmax < 0.0f) return false;
        distance = tmin;
        return true;
    }
    bool IntersectRay(const Ray& ray) const {
        float d;
        return IntersectRay(ray, d);
    }

    friend constexpr bool operator==(const Bounds& a, const Bounds& b) {
        return a.center == b.center && a.extents == b.extents;
    }
    friend constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }
};

}  // namespace engine
