/*
 * Provides a float triple for positions, directions and scales, with the short operations inline
 * and usable in constant expressions where no square root or trigonometry is involved. Methods
 * that need a direction go through Normalize, which yields zero for very short input instead of
 * dividing by almost nothing. Clamped variants limit their parameter and hand over to the
 * unclamped ones. Apart from the vectors passed by reference, the static methods work on copies
 * and keep no state between calls.
 */
#pragma once
// 3D vector with the reference engine's semantics:
// left-handed, Y up, Z forward; approximate == (|a-b|² < 1e-10); Normalize gives zero at
// magnitude <= 1e-5; Lerp clamps; Slerp and RotateTowards treat vectors as directions.
// Converts implicitly to and from Vector2 (z dropped / z = 0), as the reference engine does.

#include <cmath>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector2.h"

namespace engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // Used as the shortest length that Normalize accepts and, squared, as the limit in operator==.
    static constexpr float kEpsilon = 0.00001f;
    // Compared in Angle with the product of the two lengths, so it is far smaller than kEpsilon
    // and short vectors still get an angle.
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(float x_, float y_) : x(x_), y(y_), z(0.0f) {}
    // Together with the conversion below, a Vector3 passed through Vector2 comes back with z = 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0.0f) {}  // NOLINT: implicit like the reference
    constexpr operator Vector2() const { return {x, y}; }      // NOLINT

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }
    static constexpr Vector3 positiveInfinity() {
        return {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
    }
    static constexpr Vector3 negativeInfinity() {
        return {Mathf::NegativeInfinity, Mathf::NegativeInfinity, Mathf::NegativeInfinity};
    }

    // Indices 0 and 1 give x and y; every other value gives z, without a range check.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr void Set(float nx, float ny, float nz) { x = nx, y = ny, z = nz; }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    Vector3 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    constexpr void Scale(Vector3 s) { x *= s.x, y *= s.y, z *= s.z; }

    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3& operator+=(Vector3 o) { return x += o.x, y += o.y, z += o.z, *this; }
    constexpr Vector3& operator-=(Vector3 o) { return x -= o.x, y -= o.y, z -= o.z, *this; }
    constexpr Vector3& operator*=(float d) { return x *= d, y *= d, z *= d, *this; }
    constexpr Vector3& operator/=(float d) { return x /= d, y /= d, z /= d, *this; }
    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float d) { return {a.x * d, a.y * d, a.z * d}; }
    friend constexpr Vector3 operator*(float d, Vector3 a) { return {a.x * d, a.y * d, a.z * d}; }
    friend constexpr Vector3 operator/(Vector3 a, float d) { return {a.x / d, a.y / d, a.z / d}; }
    // Compares squared distance, which saves a square root. Points 0.000009 apart are equal and
    // points 0.00002 apart are not. The relation is not transitive, so it does not suit hashing or
    // ordered keys. A NaN difference, such as infinity minus infinity, counts as unequal.
    friend constexpr bool operator==(Vector3 a, Vector3 b) {
        float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz < kEpsilon * kEpsilon;
    }
    friend constexpr bool operator!=(Vector3 a, Vector3 b) { return !(a == b); }

    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The usual formula; in left-handed coordinates Cross(up, forward) = right.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Normalize(Vector3 v) {
        float mag = v.magnitude();
        // A NaN length fails this test too and gives zero.
        if (mag > kEpsilon) return v / mag;
        return zero();
    }
    static float Magnitude(Vector3 v) { return v.magnitude(); }
    static constexpr float SqrMagnitude(Vector3 v) { return v.sqrMagnitude(); }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // t outside 0 to 1 extrapolates: x from 10 to 20 at t = 1.5 gives 25.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    // Directions: interpolates the angle and, linearly, the magnitude. t clamped to [0,1].
    static Vector3 Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Vector3 SlerpUnclamped(Vector3 a, Vector3 b, float t);
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
        float tx = target.x - current.x, ty = target.y - current.y, tz = target.z - current.z;
        float sq = tx * tx + ty * ty + tz * tz;
        // The first test avoids dividing by a zero distance. The sign test is needed because
        // squaring would hide a negative maxDistanceDelta, which is allowed and moves away from
        // the target.
        if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta))
            return target;
        float dist = std::sqrt(sq);
        // From the origin toward (3, 4, 0) by 2, the distance is 5 and the result (1.2, 1.6, 0).
        return {current.x + tx / dist * maxDistanceDelta, current.y + ty / dist * maxDistanceDelta,
                current.z + tz / dist * maxDistanceDelta};
    }
    // Rotates `current` toward `target` by at most maxRadiansDelta (RADIANS, as the reference
    // API) and moves its magnitude by at most maxMagnitudeDelta.
    static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta,
                                 float maxMagnitudeDelta);
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // inNormal must have length 1, since nothing here divides by its length. (1, -1, 0) against up
    // gives f = 2 and the result (1, 1, 0).
    static constexpr Vector3 Reflect(Vector3 inDirection, Vector3 inNormal) {
        float f = -2.0f * Dot(inNormal, inDirection);
        return {f * inNormal.x + inDirection.x, f * inNormal.y + inDirection.y,
                f * inNormal.z + inDirection.z};
    }
    // Dividing by the squared length means onNormal need not be a unit vector: (3, 4, 0) onto (2,
    // 0, 0) gives dot 6, sq 4 and x = 2 * 6 / 4 = 3. An almost zero onNormal gives zero.
    static constexpr Vector3 Project(Vector3 v, Vector3 onNormal) {
        float sq = Dot(onNormal, onNormal);
        if (sq < Mathf::Epsilon) return zero();
        float dot = Dot(v, onNormal);
        return {onNormal.x * dot / sq, onNormal.y * dot / sq, onNormal.z * dot / sq};
    }
    // Subtracts the part along the normal, which may have any usable length: (3, 4, 0) with normal
    // (0, 2, 0) gives (3, 0, 0). With an almost zero normal there is no plane, and v comes back
    // unchanged.
    static constexpr Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
        float sq = Dot(planeNormal, planeNormal);
        if (sq < Mathf::Epsilon) return v;
        float dot = Dot(v, planeNormal);
        return {v.x - planeNormal.x * dot / sq, v.y - planeNormal.y * dot / sq,
                v.z - planeNormal.z * dot / sq};
    }
    // Degrees, 0..180; 0 when either vector is (nearly) zero.
    static float Angle(Vector3 from, Vector3 to) {
        // One square root of the product replaces two separate lengths.
        float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denominator < kEpsilonNormalSqrt) return 0.0f;
        // Rounding can push the ratio slightly past 1 or -1, where acos would return NaN.
        float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
        return std::acos(dot) * Mathf::Rad2Deg;
    }
    // Degrees, signed by the side of `axis` the cross product lies on (Sign(0) = +1).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        // From right to up the cross product is forward, so the result is +90 about forward and
        // -90 about back.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        float sq = v.sqrMagnitude();
        // Comparing squares leaves the square root to vectors that are too long. (3, 4, 0) limited
        // to 2 becomes (1.2, 1.6, 0).
        if (sq > maxLength * maxLength) {
            float mag = std::sqrt(sq);
            return {v.x / mag * maxLength, v.y / mag * maxLength, v.z / mag * maxLength};
        }
        return v;
    }
    // Works per component, so the result may equal neither input: (1, 5, 2) and (3, 4, 2) give (1,
    // 4, 2).
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    // deltaTime is explicit (see Mathf::SmoothDamp for the argument order).
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& currentVelocity, float smoothTime,
                              float deltaTime) {
        // An infinite speed makes the allowed change infinite, so the clamp in the full version
        // does not apply.
        return SmoothDamp(current, target, currentVelocity, smoothTime, Mathf::Infinity, deltaTime);
    }
    // A unit vector perpendicular to the unit vector n (the native OrthoNormalVectorFast).
    static Vector3 OrthoNormalVectorFast(Vector3 n) {
        constexpr float k1OverSqrt2 = 0.70710678118654752f;
        // Picks the two components whose squares add up to at least about one half, so the
        // division stays well away from zero for unit n. Forward gives (0, -1, 0) and right gives
        // (0, 1, 0).
        if (std::fabs(n.z) > k1OverSqrt2) {
            float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
            return {0.0f, -n.z * k, n.y * k};
        }
        float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
        return {-n.y * k, n.x * k, 0.0f};
    }
};

}  // namespace engine
