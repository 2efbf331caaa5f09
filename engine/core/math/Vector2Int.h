/*
 * Pairs two ints whose arithmetic stays in int, component by component, and works in constant
 * expressions. Lengths and the implicit conversion to Vector2 switch to float. Going back from
 * float takes one of the named rounding calls, which leave the rounding itself to Mathf.
 */
#pragma once
// Integer 2D vector: exact ==, conversions from Vector2 by floor/ceil/round.

#include <cmath>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector2.h"

namespace engine {

struct Vector2Int {
    int x = 0;
    int y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}

    static constexpr Vector2Int zero() { return {0, 0}; }
    static constexpr Vector2Int one() { return {1, 1}; }
    static constexpr Vector2Int up() { return {0, 1}; }
    static constexpr Vector2Int down() { return {0, -1}; }
    static constexpr Vector2Int left() { return {-1, 0}; }
    static constexpr Vector2Int right() { return {1, 0}; }

    // Index 0 is x and any other index gives y; there is no range check.
    constexpr int& operator[](int i) { return i == 0 ? x : y; }
    constexpr int operator[](int i) const { return i == 0 ? x : y; }
    constexpr operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }  // NOLINT

    // The sum is formed in int and must fit there: with 32-bit int, components up to 32767 in size
    // do, as 2 * 32767² = 2147352578.
    constexpr int sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(static_cast<float>(sqrMagnitude())); }

    friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2Int operator*(Vector2Int a, Vector2Int b) { return {a.x * b.x, a.y * b.y}; }
    friend constexpr Vector2Int operator*(Vector2Int a, int d) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2Int operator*(int d, Vector2Int a) { return {a.x * d, a.y * d}; }
    constexpr Vector2Int operator-() const { return {-x, -y}; }
    // Compares both components exactly; C++20 derives != from it.
    friend constexpr bool operator==(Vector2Int a, Vector2Int b) = default;

    // From (0, 0) to (3, 4) the difference squares to 25, so the distance is 5.
    static float Distance(Vector2Int a, Vector2Int b) { return (a - b).magnitude(); }
    static constexpr Vector2Int Min(Vector2Int a, Vector2Int b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2Int Max(Vector2Int a, Vector2Int b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    static Vector2Int FloorToInt(Vector2 v) { return {Mathf::FloorToInt(v.x), Mathf::FloorToInt(v.y)}; }
    static Vector2Int CeilToInt(Vector2 v) { return {Mathf::CeilToInt(v.x), Mathf::CeilToInt(v.y)}; }
    static Vector2Int RoundToInt(Vector2 v) { return {Mathf::RoundToInt(v.x), Mathf::RoundToInt(v.y)}; }
};

}  // namespace engine
