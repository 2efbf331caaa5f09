#pragma once
// 4x4 float matrix. Fields mRC (row R, column C), stored column-major
// (m00 m10 m20 m30 m01 …), so data() can go straight to glUniformMatrix4fv(…, GL_FALSE, …).
// Matrices act on column vectors: p' = M * p; TRS = T * R * S.
//
// Clip-space convention (the reference engine's, and what the renderer uses):
//   * Perspective() and Ortho() are exactly gluPerspective / glOrtho: they expect a
//     right-handed VIEW space in which the camera looks down -Z, and give OpenGL clip space
//     (NDC z in -1..1, near -> -1).
//   * World space is left-handed with the camera looking down +Z of its transform, so the view
//     matrix flips Z: WorldToCameraMatrix(pos, rot) = Scale(1,1,-1) * TRS(pos, rot, 1)^-1.
//     projection * WorldToCameraMatrix(...) * model is the full transform.
// Default construction gives the zero matrix; use identity().

#include <cmath>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

namespace engine {

struct Matrix4x4 {
    float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
    float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
    float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
    float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

    constexpr Matrix4x4() = default;
    constexpr Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
        : m00(c0.x),
          m10(c0.y),
          m20(c0.z),
          m30(c0.w),
          m01(c1.x),
          m11(c1.y),
          m21(c1.z),
          m31(c1.w),
          m02(c2.x),
          m12(c2.y),
          m22(c2.z),
          m32(c2.w),
          m03(c3.x),
          m13(c3.y),
          m23(c3.z),
          m33(c3.w) {}

    static constexpr Matrix4x4 zero() { return {}; }
    static constexpr Matrix4x4 identity() { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; }

    // 16 floats, column-major.
    float* data() { return &m00; }
    const float* data() const { return &m00; }
    // Column-major index 0..15, as the reference engine's this[index].
    float& operator[](int index) { return data()[index]; }
    float operator[](int index) const { return data()[index]; }
    float& operator()(int row, int column) { return data()[row + column * 4]; }
    float operator()(int row, int column) const { return data()[row + column * 4]; }

    Vector4 GetColumn(int i) const { return {(*this)(0, i), (*this)(1, i), (*this)(2, i), (*this)(3, i)}; }
    Vector4 GetRow(int i) const { return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2), (*this)(i, 3)}; }
    void SetColumn(int i, Vector4 c) {
        (*this)(0, i) = c.x, (*this)(1, i) = c.y, (*this)(2, i) = c.z, (*this)(3, i) = c.w;
    }
    void SetRow(int i, Vector4 r) {
        (*this)(i, 0) = r.x, (*this)(i, 1) = r.y, (*this)(i, 2) = r.z, (*this)(i, 3) = r.w;
    }
    Vector3 GetPosition() const { return {m03, m13, m23}; }

    // --- construction ----------------------------------------------------------------------
    static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s);
    static constexpr Matrix4x4 Translate(Vector3 v) {
        Matrix4x4 m = identity();
        m.m03 = v.x, m.m13 = v.y, m.m23 = v.z;
        return m;
    }
    static Matrix4x4 Rotate(Quaternion q) { return TRS(Vector3::zero(), q, Vector3::one()); }
    static constexpr Matrix4x4 Scale(Vector3 v) {
        Matrix4x4 m;
        m.m00 = v.x, m.m11 = v.y, m.m22 = v.z, m.m33 = 1.0f;
        return m;
    }
    // gluPerspective: vertical field of view in degrees; see the convention note above.
    static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
    // glOrtho.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Frustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // An object-to-world matrix at `from` whose +Z points at `to` (NOT a view matrix), as the
    // reference engine: TRS(from, LookRotation(to - from, up), one).
    static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);
    // The view matrix of a camera at `position` with `rotation`: Scale(1,1,-1) * TRS(pos, rot, 1)^-1.
    static Matrix4x4 WorldToCameraMatrix(Vector3 position, Quaternion rotation);

    // --- queries ---------------------------------------------------------------------------
    // The zero matrix when singular.
    Matrix4x4 inverse() const;
    static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
    Matrix4x4 transpose() const;
    static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
    float determinant() const;
    static float Determinant(const Matrix4x4& m) { return m.determinant(); }
    bool isIdentity() const;
    // Rotation of the upper 3x3 after removing scale (a negative determinant is attributed to X,
    // consistently with lossyScale()).
    Quaternion rotation() const;
    // Column lengths; X is negative when the upper 3x3 has a negative determinant.
    Vector3 lossyScale() const;

    Vector3 MultiplyPoint(Vector3 p) const {
        Vector3 r{m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                  m20 * p.x + m21 * p.y + m22 * p.z + m23};
        float w = 1.0f / (m30 * p.x + m31 * p.y + m32 * p.z + m33);
        return r * w;
    }
    Vector3 MultiplyPoint3x4(Vector3 p) const {
        return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                m20 * p.x + m21 * p.y + m22 * p.z + m23};
    }
    Vector3 MultiplyVector(Vector3 v) const {
        return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                m20 * v.x + m21 * v.y + m22 * v.z};
    }

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c) {
            for (int rr = 0; rr < 4; ++rr) {
                r(rr, c) = a(rr, 0) * b(0, c) + a(rr, 1) * b(1, c) + a(rr, 2) * b(2, c) + a(rr, 3) * b(3, c);
            }
        }
        return r;
    }
    friend Vector4 operator*(const Matrix4x4& m, Vector4 v) {
        return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
                m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
                m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
                m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
    }
    // Approximate, column by column with Vector4 ==, as the reference engine.
    friend bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
        return a.GetColumn(0) == b.GetColumn(0) && a.GetColumn(1) == b.GetColumn(1) &&
               a.GetColumn(2) == b.GetColumn(2) && a.GetColumn(3) == b.GetColumn(3);
    }
    friend bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }
};

static_assert(sizeof(Matrix4x4) == 16 * sizeof(float), "Matrix4x4 must be 16 packed floats");

}  // namespace engine
