/*
 * Checks the 4x4 matrix against other routes to the same answer: quaternion arithmetic, matrix
 * composition, hand-computed projections and its own inverse. One table of position, Euler angles
 * and scale feeds both the composition and the inversion tests, while the rest build their
 * matrices in place. The expectations fix the conventions a change must keep: column vectors,
 * column-major storage, and a view space that looks down -Z.
 */
#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace engine {
namespace {

using engine::testing::Near;
using engine::testing::SameRotation;

struct Trs {
    Vector3 pos;
    Vector3 euler;
    Vector3 scale;
};
// The rows cover the identity, non-uniform scale, an angle beyond 180 degrees and a negative
// scale. A row with a zero scale would break the inverse test, which shares this table.
const Trs kTrs[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},           {{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
    {{-4, 0.5f, 7}, {30, 40, 50}, {2, 3, 0.5f}}, {{10, -20, 5}, {-70, 200, 10}, {1.5f, 1.5f, 1.5f}},
    {{0, 1, 0}, {15, -25, 35}, {-2, 1, 1}},  // a mirror
};

TEST(Matrix4x4, TrsAgreesWithQuaternionRotation) {
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.5f, -2, 3}, {-1, 4, -6}};
    for (const Trs& c : kTrs) {
        Quaternion q = Quaternion::Euler(c.euler);
        Matrix4x4 m = Matrix4x4::TRS(c.pos, q, c.scale);
        // The rightmost factor acts first: scale, then rotate, then translate.
        Matrix4x4 composed = Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale);
        EXPECT_EQ(m, composed);
        for (Vector3 p : points) {
            Vector3 expected = c.pos + q * Vector3::Scale(c.scale, p);
            EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), expected, 1e-4f));
            EXPECT_TRUE(Near(m.MultiplyPoint(p), expected, 1e-4f));
            // Directions take the rotation and scale but not the translation, so c.pos is absent
            // here.
            EXPECT_TRUE(Near(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p), 1e-4f));
            Vector4 h = m * Vector4(p, 1.0f);
            EXPECT_TRUE(Near(h, expected, 1e-4f));
            EXPECT_FLOAT_EQ(h.w, 1.0f);
        }
        // The determinant is the product of the scales, since a rotation contributes 1: 2 * 3 *
        // 0.5 = 3 for the third row, -2 for the mirror.
        EXPECT_NEAR(m.determinant(), c.scale.x * c.scale.y * c.scale.z, 1e-4f);
        EXPECT_TRUE(Near(m.lossyScale(), c.scale, 1e-5f));
        EXPECT_TRUE(SameRotation(m.rotation(), q, 1e-5f));
        EXPECT_TRUE(Near(m.GetPosition(), c.pos));
    }
}

TEST(Matrix4x4, InverseAndTranspose) {
    for (const Trs& c : kTrs) {
        Matrix4x4 m = Matrix4x4::TRS(c.pos, Quaternion::Euler(c.euler), c.scale);
        EXPECT_EQ(m * m.inverse(), Matrix4x4::identity());
        EXPECT_EQ(m.inverse() * m, Matrix4x4::identity());
        Vector3 p{3, -1, 2};
        EXPECT_TRUE(Near(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-4f));
    }
    Matrix4x4 proj = Matrix4x4::Perspective(60, 1.5f, 0.3f, 1000);
    EXPECT_EQ(proj * proj.inverse(), Matrix4x4::identity());
    // A scale of 0 on y flattens space, so no inverse exists; the zero matrix is the expected
    // answer.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero());  // singular
    EXPECT_EQ(Matrix4x4::zero().determinant(), 0.0f);

    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {1, 2, 3});
    Matrix4x4 t = m.transpose();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.GetRow(i), m.GetColumn(i));
    EXPECT_EQ(t.transpose(), m);
}

TEST(Matrix4x4, StorageIsColumnMajor) {
    Matrix4x4 m = Matrix4x4::Translate({1, 2, 3});
    const float* d = m.data();
    // The index is column * 4 + row, so the translation in column 3 fills 12 to 14, and m13 (row
    // 1, column 3) is 3 * 4 + 1 = 13.
    EXPECT_EQ(d[12], 1.0f);
    EXPECT_EQ(d[13], 2.0f);
    EXPECT_EQ(d[14], 3.0f);
    EXPECT_EQ(&m.m03, d + 12);
    EXPECT_EQ(&m.m10, d + 1);
    EXPECT_EQ(m[13], m.m13);
    EXPECT_EQ(m(1, 3), 2.0f);
    m.SetRow(3, {4, 5, 6, 7});
    EXPECT_EQ(m.m30, 4.0f);
    EXPECT_EQ(m.m33, 7.0f);
    // Column 0 crosses the row just written, so m30 goes from 4 to 11.
    m.SetColumn(0, {8, 9, 10, 11});
    EXPECT_EQ(m.GetColumn(0), Vector4(8, 9, 10, 11));
    EXPECT_EQ(m.m20, 10.0f);
    EXPECT_TRUE(Matrix4x4::identity().isIdentity());
    EXPECT_FALSE(m.isIdentity());
}

TEST(Matrix4x4, PerspectiveDivide) {
    // gluPerspective: view space looks down -Z; near maps to NDC z = -1, far to +1.
    Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 100);
    struct Case {
        Vector3 view, ndc;
    };
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, -1}},
        {{0, 0, -100}, {0, 0, 1}},
        {{2, 1, -1}, {1, 1, -1}},  // corner of the near plane (aspect 2)
        {{-4, 0, -4}, {-0.5f, 0, 51.0f / 99.0f}},
    };
    // For the last case w = -z = 4, so x = -4 * 0.5 / 4 = -0.5 and z = (404 - 200) / 99 / 4 = 51 /
    // 99.
    for (const Case& c : cases) EXPECT_TRUE(Near(p.MultiplyPoint(c.view), c.ndc, 1e-5f));
    EXPECT_NEAR(p.m00, 0.5f, 1e-6f);
    EXPECT_NEAR(p.m11, 1.0f, 1e-6f);
    EXPECT_EQ(p.m32, -1.0f);

    Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -3, 3, 0.5f, 10);
    EXPECT_TRUE(Near(o.MultiplyPoint({4, -3, -0.5f}), {1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({0, 0, -10}), {0, 0, 1}));
}

TEST(Matrix4x4, CameraConventionAndLookAt) {
    // A camera at z = -10 looking along world +Z sees the origin 10 units in front.
    Matrix4x4 view = Matrix4x4::WorldToCameraMatrix({0, 0, -10}, Quaternion::identity());
    EXPECT_TRUE(Near(view.MultiplyPoint3x4({0, 0, 0}), {0, 0, -10}));
    EXPECT_TRUE(Near(view.MultiplyPoint3x4({1, 0, -10}), {1, 0, 0}));  // world right stays right
    // Equal to the documented formula, for a rotated camera too.
    Quaternion r = Quaternion::Euler(20, -60, 5);
    Vector3 pos{3, 4, -5};
    // The inverse alone gives a space with +Z ahead of the camera; the scale then flips z to match
    // the projection.
    EXPECT_EQ(Matrix4x4::WorldToCameraMatrix(pos, r),
              Matrix4x4::Scale({1, 1, -1}) * Matrix4x4::TRS(pos, r, Vector3::one()).inverse());
    Matrix4x4 vp = Matrix4x4::Perspective(60, 1, 0.3f, 100) * view;
    Vector3 ndc = vp.MultiplyPoint({0, 0, 0});
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);

    Vector3 from{1, 2, 3}, to{4, 6, 3};
    Matrix4x4 look = Matrix4x4::LookAt(from, to, Vector3::up());
    // The offset (3, 4, 0) has length 5, so the point 5 along local +Z lands on the target. LookAt
    // thus places an object; it is not a view matrix.
    EXPECT_TRUE(Near(look.MultiplyPoint3x4({0, 0, 5}), to, 1e-5f));
    EXPECT_TRUE(Near(look.GetPosition(), from));
}

}  // namespace
}  // namespace engine
