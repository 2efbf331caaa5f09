/*
 * Extends the float vector operations to four components, with w treated like the other three in
 * lengths, dot products and comparison. Values flow in from smaller vectors with zeros filled in,
 * and flow out to them by dropping the tail. Normalize, distance and movement build on
 * sqrMagnitude, and the clamped Lerp hands over to LerpUnclamped. Nothing divides by w, so a
 * conversion to Vector3 is a plain cut and not a perspective divide.
 */
#pragma once
// 4D vector: approximate ==, Normalize to zero at magnitude <= 1e-5, clamped Lerp.
// Converts implicitly to and from Vector2 and Vector3 (missing components are 0).

#include <cmath>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    // Serves as a length in Normalize and, squared, as the limit in operator==.
    static constexpr float kEpsilon = 0.00001f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
    // Sets w to 0; the constructor taking a separate w is there for callers that need another
    // value, such as 1 for a point in homogeneous coordinates.
    constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}   // NOLINT: implicit
    constexpr Vector4(Vector2 v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}  // NOLINT: implicit
    constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    // Drops w silently, so going to Vector3 and back resets it to 0.
    constexpr operator Vector3() const { return {x, y, z}; }  // NOLINT
    constexpr operator Vector2() const { return {x, y}; }     // NOLINT

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Vector4 positiveInfinity() {
        return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
    }
    static constexpr Vector4 negativeInfinity() { return -positiveInfinity(); }

    // Indices 0 to 2 give x, y and z; every other index gives w, with no range check.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr void Set(float nx, float ny, float nz, float nw) { x = nx, y = ny, z = nz, w = nw; }

    // Includes w: (1, 1, 1, 1) has squared length 4 and length 2.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector4 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    constexpr void Scale(Vector4 s) { x *= s.x, y *= s.y, z *= s.z, w *= s.w; }

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4& operator+=(Vector4 o) { return x += o.x, y += o.y, z += o.z, w += o.w, *this; }
    constexpr Vector4& operator-=(Vector4 o) { return x -= o.x, y -= o.y, z -= o.z, w -= o.w, *this; }
    constexpr Vector4& operator*=(float d) { return x *= d, y *= d, z *= d, w *= d, *this; }
    constexpr Vector4& operator/=(float d) { return x /= d, y /= d, z /= d, w /= d, *this; }
    friend constexpr Vector4 operator+(Vector4 a, Vector4 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a, Vector4 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    friend constexpr Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    friend constexpr Vector4 operator*(float d, Vector4 a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    friend constexpr Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
    // Differences in all four components add up, so two vectors that match in x, y and z still
    // differ when w is 0.00002 apart. As with any tolerance, a == b and b == c do not imply a ==
    // c.
    friend constexpr bool operator==(Vector4 a, Vector4 b) {
        float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
        return dx * dx + dy * dy + dz * dz + dw * dw < kEpsilon * kEpsilon;
    }
    friend constexpr bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }

    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Vector4 Normalize(Vector4 v) {
        float mag = v.magnitude();
        // (1, 1, 1, 1) becomes 0.5 in each component. A NaN length fails the test and gives zero.
        if (mag > kEpsilon) return v / mag;
        return zero();
    }
    static float Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Leaves t unlimited, so values below 0 or above 1 continue the line past a or b.
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
        Vector4 d = target - current;
        float sq = d.sqrMagnitude();
        // Returning target itself gives an exact arrival and avoids a division by zero when both
        // are equal. A negative maxDistanceDelta skips the second test and moves away.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
            return target;
        // From zero toward (2, 2, 2, 2) by 1, the distance is 4 and each component becomes 2 / 4 *
        // 1 = 0.5.
        return current + d / std::sqrt(sq) * maxDistanceDelta;
    }
    // As the reference engine: no guard against a zero b (gives NaN).
    static constexpr Vector4 Project(Vector4 a, Vector4 b) { return b * (Dot(a, b) / Dot(b, b)); }
    static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    // Chooses per component, so the result can mix both inputs.
    static constexpr Vector4 Min(Vector4 a, Vector4 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static constexpr Vector4 Max(Vector4 a, Vector4 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }
};

}  // namespace engine
