/*
 * Supplies 2D float arithmetic together with the geometric helpers built on it: lengths, angles,
 * interpolation and stepping towards a target. Nearly everything works on values and returns a new
 * vector; the in-place members and the velocity passed to SmoothDamp are what change. Length tests
 * compare squares where they can and take a root only when a direction is needed. Near-zero
 * lengths are caught before dividing in Normalize and Angle, so those give zero for degenerate
 * input.
 */
#pragma once
// 2D vector with the reference engine's semantics: approximate ==, Normalize to zero
// below magnitude 1e-5, clamped Lerp. Conversions to and from Vector3/Vector4 live in those types.

#include <cmath>

#include "engine/core/math/Mathf.h"

namespace engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    static constexpr float kEpsilon = 0.00001f;
    // Lower limit in Angle for the product of the two lengths, not for either length alone: two
    // vectors of length 1e-8 give 1e-16 and count as having no angle.
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }
    static constexpr Vector2 positiveInfinity() { return {Mathf::Infinity, Mathf::Infinity}; }
    static constexpr Vector2 negativeInfinity() { return {Mathf::NegativeInfinity, Mathf::NegativeInfinity}; }

    // There is no range check: an index other than 0 selects y.
    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr float operator[](int i) const { return i == 0 ? x : y; }
    constexpr void Set(float nx, float ny) { x = nx, y = ny; }

    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    Vector2 normalized() const {
        Vector2 v = *this;
        v.Normalize();
        return v;
    }
    void Normalize() {
        float mag = magnitude();
        // A NaN magnitude fails this test too, so such a vector becomes zero.
        if (mag > kEpsilon) {
            x /= mag, y /= mag;
        } else {
            x = 0.0f, y = 0.0f;
        }
    }
    constexpr void Scale(Vector2 s) { x *= s.x, y *= s.y; }

    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2& operator+=(Vector2 o) { return x += o.x, y += o.y, *this; }
    constexpr Vector2& operator-=(Vector2 o) { return x -= o.x, y -= o.y, *this; }
    constexpr Vector2& operator*=(float d) { return x *= d, y *= d, *this; }
    constexpr Vector2& operator/=(float d) { return x /= d, y /= d, *this; }
    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    // Component-wise, as Vector2 * Vector2 and Vector2 / Vector2 in the reference engine.
    friend constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    friend constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
    // Approximate: squared distance below 1e-10.
    friend constexpr bool operator==(Vector2 a, Vector2 b) {
        float dx = a.x - b.x, dy = a.y - b.y;
        // Tolerance makes this non-transitive: x values 0, 0.000008 and 0.000016 match their
        // neighbours, but the first and last differ. A vector with an infinite or NaN component is
        // unequal even to itself, since the difference is NaN.
        return dx * dx + dy * dy < kEpsilon * kEpsilon;
    }
    friend constexpr bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }

    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static Vector2 Normalize(Vector2 v) { return v.normalized(); }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static constexpr float SqrDistance(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude(); }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    // t outside 0..1 extrapolates: from 0 to 10 with t = 1.5 gives 15.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
        float tx = target.x - current.x, ty = target.y - current.y;
        float sq = tx * tx + ty * ty;
        // The zero test prevents a division by zero below. The sign test is needed because
        // squaring hides a negative step, which is meant to move away from the target: from (0, 0)
        // towards (3, 4), a step of 2 gives (1.2, 1.6) and -2 gives (-1.2, -1.6).
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
            return target;
        float dist = std::sqrt(sq);
        return {current.x + tx / dist * maxDistanceDelta, current.y + ty / dist * maxDistanceDelta};
    }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // inNormal must have unit length for a true mirror image. With normal (0, 1), direction (1,
    // -1) has dot -1 and factor 2, giving (1, 1).
    static constexpr Vector2 Reflect(Vector2 inDirection, Vector2 inNormal) {
        float factor = -2.0f * Dot(inNormal, inDirection);
        return {factor * inNormal.x + inDirection.x, factor * inNormal.y + inDirection.y};
    }
    // A quarter turn counter-clockwise with y up: (1, 0) becomes (0, 1). Length is kept.
    static constexpr Vector2 Perpendicular(Vector2 d) { return {-d.y, d.x}; }
    static float Angle(Vector2 from, Vector2 to) {
        float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denominator < kEpsilonNormalSqrt) return 0.0f;
        // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
        float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
        return std::acos(dot) * Mathf::Rad2Deg;
    }
    // The 2D cross product supplies the sign, positive for counter-clockwise with y up: (1, 0) to
    // (0, 1) is +90. For opposite vectors the cross product can be zero, and the sign is then
    // whatever Mathf::Sign gives for 0.
    static float SignedAngle(Vector2 from, Vector2 to) {
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        float sq = v.sqrMagnitude();
        if (sq > maxLength * maxLength) {
            float mag = std::sqrt(sq);
            return {v.x / mag * maxLength, v.y / mag * maxLength};
        }
        return v;
    }
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }
    // deltaTime is explicit (see Mathf::SmoothDamp).
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime) {
        // Keeps the division for omega finite when smoothTime is zero or negative.
        smoothTime = Mathf::Max(0.0001f, smoothTime);
        float omega = 2.0f / smoothTime;
        float x = omega * deltaTime;
        // Polynomial approximation of e^-x, the decay of a critically damped spring. With
        // smoothTime 0.5 and deltaTime 0.25, omega is 4, x is 1 and this is about 0.368.
        float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        float cx = current.x - target.x, cy = current.y - target.y;
        Vector2 originalTo = target;
        float maxChange = maxSpeed * smoothTime;
        float maxChangeSq = maxChange * maxChange;
        float sq = cx * cx + cy * cy;
        // Limits the offset, and through it the speed. maxSpeed 4 and smoothTime 0.5 allow 2
        // units, so an offset of 10 is cut to 2. An infinite maxSpeed never enters here.
        if (sq > maxChangeSq) {
            float mag = std::sqrt(sq);
            cx = cx / mag * maxChange;
            cy = cy / mag * maxChange;
        }
        // Moves the working target to match the limited offset; originalTo keeps the real one for
        // the overshoot test.
        target.x = current.x - cx;
        target.y = current.y - cy;
        float tx = (currentVelocity.x + omega * cx) * deltaTime;
        float ty = (currentVelocity.y + omega * cy) * deltaTime;
        currentVelocity.x = (currentVelocity.x - omega * tx) * exp;
        currentVelocity.y = (currentVelocity.y - omega * ty) * exp;
        // One axis traced from 10 to 0 at rest, with omega 4, deltaTime 0.25 and no limit: cx =
        // 10, tx = 10, so the result is about 7.37 and the velocity about -14.7.
        float ox = target.x + (cx + tx) * exp;
        float oy = target.y + (cy + ty) * exp;
        float ax = originalTo.x - current.x, ay = originalTo.y - current.y;
        float bx = ox - originalTo.x, by = oy - originalTo.y;
        // A positive dot product means the result lies beyond the real target as seen from the
        // start, so it snaps there. The velocity is computed after the snap and so comes out as
        // zero.
        if (ax * bx + ay * by > 0.0f) {
            ox = originalTo.x;
            oy = originalTo.y;
            currentVelocity.x = (ox - originalTo.x) / deltaTime;
            currentVelocity.y = (oy - originalTo.y) / deltaTime;
        }
        return {ox, oy};
    }
    // Here the fifth argument is deltaTime, whereas in the six-argument form it is maxSpeed.
    static Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& currentVelocity, float smoothTime,
                              float deltaTime) {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, deltaTime);
    }
};

}  // namespace engine
