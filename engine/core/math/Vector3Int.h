/*
 * Holds three ints and does component-wise arithmetic on them without leaving int. Conversion to
 * Vector3 is implicit, while the way back is spelled out through FloorToInt, CeilToInt or
 * RoundToInt, because the fraction has to go somewhere. Lengths are summed in int and become float
 * just before the square root.
 */
#pragma once
// Integer 3D vector: exact ==, conversions from Vector3 by floor/ceil/round.

#include <cmath>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct Vector3Int {
    int x = 0;
    int y = 0;
    int z = 0;

    constexpr Vector3Int() = default;
    // z defaults to 0, so two ints are enough to build a value.
    constexpr Vector3Int(int x_, int y_, int z_ = 0) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3Int zero() { return {0, 0, 0}; }
    static constexpr Vector3Int one() { return {1, 1, 1}; }
    static constexpr Vector3Int up() { return {0, 1, 0}; }
    static constexpr Vector3Int down() { return {0, -1, 0}; }
    static constexpr Vector3Int left() { return {-1, 0, 0}; }
    static constexpr Vector3Int right() { return {1, 0, 0}; }
    static constexpr Vector3Int forward() { return {0, 0, 1}; }
    static constexpr Vector3Int back() { return {0, 0, -1}; }

    // An index other than 0 or 1 gives z; nothing checks the range.
    constexpr int& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr int operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // A float holds whole numbers exactly up to 16777216 in size; larger components may be
    // rounded.
    constexpr operator Vector3() const {  // NOLINT: implicit like the reference
        return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    // The int sum must not overflow: with 32-bit int, three components of up to 26754 in size fit,
    // as 3 * 26754² = 2147329548.
    constexpr int sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }

    friend constexpr Vector3Int operator+(Vector3Int a, Vector3Int b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3Int operator-(Vector3Int a, Vector3Int b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3Int operator*(Vector3Int a, Vector3Int b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    // d is an int parameter, so a float argument loses its fraction first: 1.5f scales by 1.
    friend constexpr Vector3Int operator*(Vector3Int a, int d) { return {a.x * d, a.y * d, a.z * d}; }
    friend constexpr Vector3Int operator*(int d, Vector3Int a) { return {a.x * d, a.y * d, a.z * d}; }
    constexpr Vector3Int operator-() const { return {-x, -y, -z}; }
    // Exact, unlike the tolerant comparison of Vector3.
    friend constexpr bool operator==(Vector3Int a, Vector3Int b) = default;

    // The subtraction and the squares are done in int, so the limit on sqrMagnitude applies to the
    // difference: (1, 2, 2) from the origin gives 9, then 3.
    static float Distance(Vector3Int a, Vector3Int b) { return (a - b).magnitude(); }
    static constexpr Vector3Int Min(Vector3Int a, Vector3Int b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3Int Max(Vector3Int a, Vector3Int b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3Int FloorToInt(Vector3 v) {
        return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y), Mathf::FloorToInt(v.z)};
    }
    static Vector3Int CeilToInt(Vector3 v) {
        return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y), Mathf::CeilToInt(v.z)};
    }
    static Vector3Int RoundToInt(Vector3 v) {
        return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y), Mathf::RoundToInt(v.z)};
    }
};

}  // namespace engine
