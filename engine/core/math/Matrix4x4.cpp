/*
 * Builds and takes apart 4x4 transforms: object matrices, projections, camera views, and the
 * inverse, determinant, rotation and scale of an existing matrix. TRS is the shared core that
 * LookAt and WorldToCameraMatrix go through, and it gets its rotation part from the quaternion
 * code. In the other direction, rotation() and lossyScale() split the upper 3x3 again and must
 * agree on how a mirrored matrix is divided between them.
 */
#include "engine/core/math/Matrix4x4.h"

namespace engine {

// Scales the rotation's columns and writes the position into the last column, which equals T * R *
// S without two matrix products. `q` must be unit length, because ToRotationMatrix does not
// normalise it.
Matrix4x4 Matrix4x4::TRS(Vector3 pos, Quaternion q, Vector3 s) {
    float r[3][3];
    q.ToRotationMatrix(r);
    Matrix4x4 m;
    m.m00 = r[0][0] * s.x, m.m10 = r[1][0] * s.x, m.m20 = r[2][0] * s.x;
    m.m01 = r[0][1] * s.y, m.m11 = r[1][1] * s.y, m.m21 = r[2][1] * s.y;
    m.m02 = r[0][2] * s.z, m.m12 = r[1][2] * s.z, m.m22 = r[2][2] * s.z;
    m.m03 = pos.x, m.m13 = pos.y, m.m23 = pos.z;
    m.m33 = 1.0f;
    return m;
}

// With fov 90, aspect 2, near 1 and far 3, the cotangent is 1, m00 is 0.5, m22 is -2 and m23 is
// -3. View z = -1 then gives clip z -1 and w 1, and z = -3 gives 3 and 3, so NDC runs from -1 to
// 1. Near must differ from far, and aspect must not be 0.
Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
    float radians = fovDeg * 0.5f * Mathf::Deg2Rad;
    float cotangent = std::cos(radians) / std::sin(radians);
    float deltaZ = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cotangent / aspect;
    m.m11 = cotangent;
    m.m22 = (zFar + zNear) / deltaZ;
    m.m23 = 2.0f * zNear * zFar / deltaZ;
    // Puts -z into w for the perspective divide; m33 has to stay 0.
    m.m32 = -1.0f;
    return m;
}

// Maps each range linearly to -1..1 and leaves w at 1. For left 0 and right 4, m00 is 0.5 and m03
// is -1, so x = 0 gives -1 and x = 4 gives 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m = identity();
    float dx = right - left, dy = top - bottom, dz = zFar - zNear;
    m.m00 = 2.0f / dx;
    m.m03 = -(right + left) / dx;
    m.m11 = 2.0f / dy;
    m.m13 = -(top + bottom) / dy;
    m.m22 = -2.0f / dz;
    m.m23 = -(zFar + zNear) / dz;
    return m;
}

Matrix4x4 Matrix4x4::Frustum(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m;
    m.m00 = 2.0f * zNear / (right - left);
    // These two terms shift an off-centre window; they vanish when left = -right and bottom =
    // -top, which leaves the same form as Perspective.
    m.m02 = (right + left) / (right - left);
    m.m11 = 2.0f * zNear / (top - bottom);
    m.m12 = (top + bottom) / (top - bottom);
    m.m22 = -(zFar + zNear) / (zFar - zNear);
    m.m23 = -2.0f * zFar * zNear / (zFar - zNear);
    m.m32 = -1.0f;
    return m;
}

// If `from` and `to` coincide, LookRotation returns identity and the result is a plain
// translation.
Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

Matrix4x4 Matrix4x4::WorldToCameraMatrix(Vector3 position, Quaternion rotation) {
    // Inverse of T*R is R^T * T(-p); then negate the third row.
    Quaternion inv = Quaternion::Inverse(rotation);
    // The position is left out here because it must be turned by the inverse rotation first;
    // passing -position to TRS would apply the translation after the rotation.
    Matrix4x4 m = TRS(Vector3::zero(), inv, Vector3::one());
    Vector3 t = inv * -position;
    m.m03 = t.x, m.m13 = t.y, m.m23 = t.z;
    // Row three includes m23, so the translation flips too. An unrotated camera at (0,0,-10) gets
    // m23 = -10, and the world origin lands at view z = -10, in front of it.
    m.m20 = -m.m20, m.m21 = -m.m21, m.m22 = -m.m22, m.m23 = -m.m23;
    return m;
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactors in double for accuracy; the result is rounded once to float.
    double a[16], inv[16];
    for (int i = 0; i < 16; ++i) a[i] = (*this)[i];
    // Each entry is a signed 3x3 minor stored at the transposed position, so `inv` holds the
    // adjugate and still needs dividing by the determinant.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first column, reusing the cofactors that form the first row of `inv`.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // `r` is still all zeros here. Just an exact zero or a non-finite determinant is rejected; a
    // tiny one is still divided by.
    if (det == 0.0 || !std::isfinite(det)) return r;
    double invDet = 1.0 / det;
    for (int i = 0; i < 16; ++i) r[i] = static_cast<float>(inv[i] * invDet);
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) r.SetRow(i, GetColumn(i));
    return r;
}

float Matrix4x4::determinant() const {
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = (*this)[i];
    // Laplace expansion along the first row with 2x2 sub-determinants of the lower rows.
    auto m = [&](int r, int c) { return a[r + c * 4]; };
    // s0 to s5 are the minors of rows 2 and 3 for column pairs 01, 02, 03, 12, 13 and 23; c0 to c3
    // combine them with row 1, each omitting its own column.
    double s0 = m(2, 0) * m(3, 1) - m(2, 1) * m(3, 0);
    double s1 = m(2, 0) * m(3, 2) - m(2, 2) * m(3, 0);
    double s2 = m(2, 0) * m(3, 3) - m(2, 3) * m(3, 0);
    double s3 = m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1);
    double s4 = m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1);
    double s5 = m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2);
    double c0 = m(1, 1) * s5 - m(1, 2) * s4 + m(1, 3) * s3;
    double c1 = m(1, 0) * s5 - m(1, 2) * s2 + m(1, 3) * s1;
    double c2 = m(1, 0) * s4 - m(1, 1) * s2 + m(1, 3) * s0;
    double c3 = m(1, 0) * s3 - m(1, 1) * s1 + m(1, 2) * s0;
    return static_cast<float>(m(0, 0) * c0 - m(0, 1) * c1 + m(0, 2) * c2 - m(0, 3) * c3);
}

// Compares exactly, unlike the approximate operator==, so a product that is off by rounding is not
// identity.
bool Matrix4x4::isIdentity() const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if ((*this)(r, c) != (r == c ? 1.0f : 0.0f)) return false;
        }
    }
    return true;
}

Vector3 Matrix4x4::lossyScale() const {
    Vector3 s{Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
              Vector3(m02, m12, m22).magnitude()};
    float det3 =
        m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
    // Lengths lose the sign, and the determinant reveals a mirror but not its axis. Scale(1,-2,3)
    // therefore reports (-1,2,3), and rotation() returns the half turn about Z that makes up the
    // difference.
    if (det3 < 0.0f) s.x = -s.x;
    return s;
}

Quaternion Matrix4x4::rotation() const {
    // Gram-Schmidt on the columns, then Shoemake.
    Vector3 cx{m00, m10, m20}, cy{m01, m11, m21}, cz{m02, m12, m22};
    float det3 = Vector3::Dot(cx, Vector3::Cross(cy, cz));
    if (det3 < 0.0f) cx = -cx;
    cx = Vector3::Normalize(cx);
    // Removing the parts along the earlier axes takes out shear; X keeps its direction, and Y and
    // Z are adjusted to it.
    cy = Vector3::Normalize(cy - cx * Vector3::Dot(cx, cy));
    cz = Vector3::Normalize(cz - cx * Vector3::Dot(cx, cz) - cy * Vector3::Dot(cy, cz));
    // A collapsed axis leaves no defined orientation, so identity is returned instead of
    // converting a degenerate matrix.
    if (cx == Vector3::zero() || cy == Vector3::zero() || cz == Vector3::zero())
        return Quaternion::identity();
    float r[3][3] = {{cx.x, cy.x, cz.x}, {cx.y, cy.y, cz.y}, {cx.z, cy.z, cz.z}};
    return Quaternion::FromRotationMatrix(r);
}

}  // namespace engine
