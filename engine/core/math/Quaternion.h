#pragma once
// Rotation quaternion with the reference engine's semantics. Angles in degrees. Euler angles rotate about
// Z, then X, then Y (q = qY * qX * qZ); eulerAngles() returns each angle in [0, 360).
// == is Dot > 1 - 1e-6 (so q and -q compare unequal, as in the reference engine).
// Default construction gives (0,0,0,0); use identity() for "no rotation".

#include <cmath>

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector3.h"

namespace engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    static constexpr float kEpsilon = 0.000001f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr void Set(float nx, float ny, float nz, float nw) { x = nx, y = ny, z = nz, w = nw; }

    // --- construction ----------------------------------------------------------------------
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        return FromEulerRad({xDeg * Mathf::Deg2Rad, yDeg * Mathf::Deg2Rad, zDeg * Mathf::Deg2Rad});
    }
    static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
    static Quaternion FromEulerRad(Vector3 rad);
    // Degrees in [0, 360) (up to the reference engine's 1e-4 rad fudge around 0 and 360).
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 euler) { *this = Euler(euler); }
    void SetEulerAngles(float xDeg, float yDeg, float zDeg) { *this = Euler(xDeg, yDeg, zDeg); }

    // A zero axis gives identity. The axis need not be normalised.
    static Quaternion AngleAxis(float angleDeg, Vector3 axis) {
        float mag = axis.magnitude();
        if (!(mag > 0.000001f)) return identity();
        float half = angleDeg * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(half) / mag;
        return {s * axis.x, s * axis.y, s * axis.z, std::cos(half)};
    }
    // Angle in degrees [0, 360]; the axis is +X for a (near) zero angle.
    void ToAngleAxis(float& angleDeg, Vector3& axis) const;

    // Z toward `forward`, X toward Cross(upwards, forward). Zero forward gives identity; zero or
    // colinear upwards gives FromToRotation(Vector3::forward(), forward).
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
    void SetLookRotation(Vector3 view, Vector3 up = Vector3::up()) { *this = LookRotation(view, up); }
    // The shortest rotation taking direction `from` to direction `to`; identity if either is zero.
    // Opposite directions turn 180° about an axis chosen as the native code does.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    void SetFromToRotation(Vector3 from, Vector3 to) { *this = FromToRotation(from, to); }

    // --- algebra ---------------------------------------------------------------------------
    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // The conjugate: inputs are assumed to be unit quaternions, as in the reference engine.
    static constexpr Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    static Quaternion Normalize(Quaternion q) {
        float mag = std::sqrt(Dot(q, q));
        if (mag < Mathf::Epsilon) return identity();
        return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
    }
    void Normalize() { *this = Normalize(*this); }
    Quaternion normalized() const { return Normalize(*this); }
    // Degrees between two rotations, 0..180.
    static float Angle(Quaternion a, Quaternion b) {
        float dot = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
        return IsEqualUsingDot(dot) ? 0.0f : std::acos(dot) * 2.0f * Mathf::Rad2Deg;
    }
    static constexpr bool IsEqualUsingDot(float dot) { return dot > 1.0f - kEpsilon; }

    // Shortest arc; spherical for rotations further apart than acos(0.95), normalised-linear
    // closer than that (as the native code). t clamped to [0,1] except in the Unclamped forms.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t) {
        Quaternion r;
        if (Dot(a, b) < 0.0f) {
            r = {a.x + t * (-b.x - a.x), a.y + t * (-b.y - a.y), a.z + t * (-b.z - a.z),
                 a.w + t * (-b.w - a.w)};
        } else {
            r = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
        }
        return Normalize(r);
    }
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
        float angle = Angle(from, to);
        if (angle == 0.0f) return to;
        return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
    }

    friend constexpr Quaternion operator*(Quaternion l, Quaternion r) {
        return {l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
                l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
    }
    constexpr Quaternion& operator*=(Quaternion r) { return *this = *this * r; }
    // Rotates a vector.
    friend constexpr Vector3 operator*(Quaternion q, Vector3 p) {
        float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
        float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
        float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
        float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
        return {(1.0f - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z,
                (xy + wz) * p.x + (1.0f - (xx + zz)) * p.y + (yz - wx) * p.z,
                (xz - wy) * p.x + (yz + wx) * p.y + (1.0f - (xx + yy)) * p.z};
    }
    friend constexpr bool operator==(Quaternion a, Quaternion b) { return IsEqualUsingDot(Dot(a, b)); }
    friend constexpr bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }

    // --- rotation matrices (row r, column c; acts on column vectors: v' = M v) --------------
    void ToRotationMatrix(float m[3][3]) const;
    // Shoemake's method, normalised; the input should be a rotation matrix.
    static Quaternion FromRotationMatrix(const float m[3][3]);
};

}  // namespace engine
