/*
 * Checks the float and integer vector types with small cases worked out by hand, concentrating on
 * thresholds, clamping and zero-length input, where a formula alone would divide by zero or
 * overshoot. Float results are mostly compared through Near with a tolerance. EXPECT_EQ on float
 * vectors is not bit-exact either, because their == accepts small differences, as the equality
 * test shows. The smoothing test is the one that carries state, a velocity, from call to call.
 */
#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace engine {
namespace {

using engine::testing::Near;

TEST(Vector3, NormalizeThreshold) {
    struct Case {
        Vector3 in;
        Vector3 out;
    };
    // The limit itself counts as too short: a vector must be longer than 1e-5 to be normalised,
    // otherwise the result is zero instead of a blown-up direction.
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}}, {{0, 0, 0}, {0, 0, 0}},
        {{1e-5f, 0, 0}, {0, 0, 0}},    // magnitude == 1e-5 -> zero
        {{0.9e-5f, 0, 0}, {0, 0, 0}},  // below
        {{2e-5f, 0, 0}, {1, 0, 0}},    // above
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.in.normalized(), c.out)) << c.in.x;
        Vector3 v = c.in;
        // The in-place form must follow the same threshold as the one that returns a copy.
        v.Normalize();
        EXPECT_TRUE(Near(v, c.out));
    }
    EXPECT_TRUE(Near(Vector2(0, 1e-6f).normalized(), Vector2::zero()));
    EXPECT_EQ(Vector4(0, 0, 0, 1e-6f).normalized().w, 0.0f);
    EXPECT_FLOAT_EQ(Vector4(0, 0, 0, 2e-5f).normalized().w, 1.0f);
}

TEST(Vector3, ApproximateEquality) {
    Vector3 a{1, 2, 3};
    EXPECT_TRUE(a == Vector3(1, 2, 3.000009f));   // |d|² = 8.1e-11 < 1e-10
    EXPECT_FALSE(a == Vector3(1, 2, 3.000011f));  // |d|² = 1.21e-10
    EXPECT_TRUE(a != Vector3(1, 2, 3.0001f));
    // The differences add up over the components: 2 * (5e-6)² = 5e-11, still below 1e-10.
    EXPECT_TRUE(Vector2(1, 1) == Vector2(1.000005f, 1.000005f));
    EXPECT_FALSE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, 2e-5f));
}

TEST(Vector3, ArithmeticAndBasics) {
    // Being constexpr, this and the assertions below fail at compile time, before a test runs.
    constexpr Vector3 c = Vector3::Cross(Vector3::up(), Vector3::forward());
    static_assert(c.x == 1 && c.y == 0 && c.z == 0, "left-handed: up x forward = right");
    static_assert(Vector3::Dot({1, 2, 3}, {4, 5, 6}) == 32);
    EXPECT_TRUE(Near((Vector3(1, 2, 3) + Vector3(1, 1, 1)) * 2 / 4, {1, 1.5f, 2}));
    EXPECT_TRUE(Near(Vector3::Scale({1, 2, 3}, {2, 3, 4}), {2, 6, 12}));
    EXPECT_FLOAT_EQ(Vector3::Distance({0, 0, 0}, {0, 3, 4}), 5.0f);
    // The same t = 1.5 stops at the end point here and runs on to 15 in the unclamped form.
    EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0}));
    EXPECT_TRUE(Near(Vector3::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f), {15, 0, 0}));
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0}));
    // The remaining distance 1 is less than the step 3, so the result is the target itself and not
    // a point beyond it.
    EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0}));
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
    EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, Vector3::up()), {1, 1, 0}));
    EXPECT_TRUE(Near(Vector3::Min({1, 5, 3}, {4, 2, 6}), {1, 2, 3}));
    Vector3 v = Vector2(1, 2);  // implicit conversions as in the reference engine
    // Narrowing to two components drops z without a cast.
    Vector2 w = Vector3(3, 4, 5);
    EXPECT_TRUE(Near(v, {1, 2, 0}));
    EXPECT_EQ(w, Vector2(3, 4));
    EXPECT_EQ(Vector3(Vector4(1, 2, 3, 4)), Vector3(1, 2, 3));
    EXPECT_EQ(Vector3(1, 2, 3)[2], 3.0f);
}

TEST(Vector3, ProjectAndAngles) {
    // The normal need not be unit length: the dot product 8 over the squared length 4 gives 2,
    // times (0, 2, 0) is (0, 4, 0).
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0}));
    EXPECT_TRUE(Near(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero()));
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), {3, 0, 5}));
    // With no normal there is nothing to remove, so the vector comes back unchanged; this matches
    // Project returning zero above.
    EXPECT_TRUE(Near(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::zero()), {3, 4, 5}));
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::right()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(Vector3::forward(), Vector3::back()), 180.0f, 1e-4f);
    // An angle to a zero vector is undefined, and 0 is expected in place of NaN.
    EXPECT_EQ(Vector3::Angle(Vector3::forward(), Vector3::zero()), 0.0f);
    // The sign follows the axis: forward x right points along up, so this turn is positive and the
    // one to the left is negative.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-4f);
}

TEST(Vector3, SlerpTreatsVectorsAsDirections) {
    struct Case {
        Vector3 a, b;
        float t;
        Vector3 expected;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, 0.5f, {s, 0, s}},
        {{2, 0, 0}, {0, 0, 4}, 0.5f, {3 * s, 0, 3 * s}},  // magnitude interpolated linearly
        {{1, 0, 0}, {0, 0, 1}, 2.0f, {0, 0, 1}},          // t clamped
        {{1, 0, 0}, {0, 0, 1}, -1.0f, {1, 0, 0}},
        {{1, 0, 0}, {3, 0, 0}, 0.5f, {2, 0, 0}},  // same direction: Lerp
        {{0, 0, 0}, {0, 0, 2}, 0.5f, {0, 0, 1}},  // zero vector: Lerp
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(Vector3::Slerp(c.a, c.b, c.t), c.expected, 1e-5f));
    // Doubling the quarter turn gives a half turn, from +X through +Z to -X.
    EXPECT_TRUE(Near(Vector3::SlerpUnclamped({1, 0, 0}, {0, 0, 1}, 2.0f), {-1, 0, 0}, 1e-5f));
    // Opposite directions turn about a perpendicular axis, staying on the circle.
    Vector3 half = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
    // Many perpendicular axes are possible, so the test checks length and right angle without
    // fixing the direction.
    EXPECT_NEAR(half.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::forward()), 0.0f, 1e-5f);
}

TEST(Vector3, RotateTowards) {
    const float quarter = Mathf::PI / 2;
    // Limited by the angle step (radians), magnitude moved by at most maxMagnitudeDelta.
    Vector3 r = Vector3::RotateTowards({1, 0, 0}, {0, 0, 3}, quarter / 2, 1.0f);
    EXPECT_NEAR(Vector3::Angle(r, {1, 0, 0}), 45.0f, 1e-3f);
    // The length wants to go from 1 to 3 but may change by 1 at most, giving 2.
    EXPECT_NEAR(r.magnitude(), 2.0f, 1e-5f);
    // Never overshoots the target direction.
    EXPECT_TRUE(Near(Vector3::RotateTowards({1, 0, 0}, {0, 0, 1}, 10.0f, 0.0f), {0, 0, 1}, 1e-5f));
    // Same direction: MoveTowards.
    EXPECT_TRUE(Near(Vector3::RotateTowards({1, 0, 0}, {5, 0, 0}, 1.0f, 2.0f), {3, 0, 0}));
}

TEST(Vector3, SmoothDampReachesTarget) {
    Vector3 v{}, p{};
    // SmoothDamp updates v, which must be passed back unchanged on the next call. The 300 steps
    // cover 5 seconds, 25 times the smoothing time of 0.2.
    for (int i = 0; i < 300; ++i) p = Vector3::SmoothDamp(p, {10, -5, 2}, v, 0.2f, 1.0f / 60.0f);
    EXPECT_TRUE(Near(p, {10, -5, 2}, 1e-3f));
    Vector2 v2{}, p2{};
    for (int i = 0; i < 300; ++i) p2 = Vector2::SmoothDamp(p2, {1, 1}, v2, 0.2f, 1.0f / 60.0f);
    EXPECT_TRUE(Near(p2, Vector2(1, 1), 1e-3f));
}

TEST(VectorInt, Basics) {
    // Floor goes downwards, so -1.5 becomes -2, where a plain cast to int would give -1.
    EXPECT_EQ(Vector3Int::FloorToInt({1.5f, -1.5f, 2.0f}), Vector3Int(1, -2, 2));
    // Halves round to the even neighbour: 2.5 goes down to 2 and 3.5 goes up to 4.
    EXPECT_EQ(Vector2Int::RoundToInt({2.5f, 3.5f}), Vector2Int(2, 4));
    EXPECT_EQ(Vector3Int(1, 2, 3) + Vector3Int::one(), Vector3Int(2, 3, 4));
    Vector3 f = Vector3Int(1, 2, 3);
    EXPECT_EQ(f, Vector3(1, 2, 3));
}

}  // namespace
}  // namespace engine
