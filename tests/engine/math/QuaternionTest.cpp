#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace engine {
namespace {

using engine::testing::Near;
using engine::testing::SameRotation;

TEST(Quaternion, EulerOrderIsZThenXThenY) {
    struct Case {
        Vector3 euler;
        Vector3 in;
        Vector3 out;
    };
    const Case cases[] = {
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},
        {{90, 0, 0}, Vector3::forward(), Vector3::down()},
        {{0, 0, 90}, Vector3::right(), Vector3::up()},
        {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
        // X before Y: forward -> down (X), down stays down (Y). Y first would give right.
        {{90, 90, 0}, Vector3::forward(), Vector3::down()},
        // Z before Y: up -> left (Z), left -> forward (Y).
        {{0, 90, 90}, Vector3::up(), Vector3::forward()},
        // Z before X: right -> up (Z), up -> forward (X).
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out, 1e-6f))
            << c.euler.x << " " << c.euler.y << " " << c.euler.z;
    }
    Quaternion combined = Quaternion::Euler(30, 40, 50);
    Quaternion product =
        Quaternion::Euler(0, 40, 0) * Quaternion::Euler(30, 0, 0) * Quaternion::Euler(0, 0, 50);
    EXPECT_TRUE(SameRotation(combined, product, 1e-6f));
    EXPECT_TRUE(SameRotation(Quaternion::Euler({30, 40, 50}), combined, 1e-7f));
}

TEST(Quaternion, EulerAnglesRoundTripInto0To360) {
    struct Case {
        Vector3 in;
        Vector3 out;
    };
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},  {{-10, -20, -30}, {350, 340, 330}}, {{0, 0, 0}, {0, 0, 0}},
        {{45, 370, 0}, {45, 10, 0}},   {{80, 200, 300}, {80, 200, 300}},   {{0, 180, 0}, {0, 180, 0}},
        {{100, 0, 0}, {80, 180, 180}},  // x beyond 90 flips into the other branch
        {{90, 30, 0}, {90, 30, 0}},     // gimbal lock: z folded into y
        {{90, 30, 20}, {90, 10, 0}},    // y - z
        {{-90, 30, 20}, {270, 50, 0}},  // y + z
    };
    for (const Case& c : cases) {
        Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        EXPECT_TRUE(Near(e, c.out, 2e-3f)) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), Quaternion::Euler(c.in), 1e-6f));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], -0.006f);
            EXPECT_LT(e[i], 360.0f);
        }
    }
    Quaternion q;
    q.SetEulerAngles(0, 90, 0);
    EXPECT_TRUE(SameRotation(q, Quaternion::AngleAxis(90, Vector3::up())));
}

TEST(Quaternion, LookRotation) {
    struct Case {
        Vector3 forward, up;
        Quaternion expected;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}, Quaternion::identity()},
        {{0, 0, 5}, {0, 3, 0}, Quaternion::identity()},  // lengths do not matter
        {{1, 0, 0}, {0, 1, 0}, Quaternion::Euler(0, 90, 0)},
        {{0, 0, -1}, {0, 1, 0}, Quaternion::Euler(0, 180, 0)},
        {{0, 0, 1}, {1, 0, 0}, Quaternion::Euler(0, 0, -90)},  // up along +X: rolled
        {{0, 0, 0}, {0, 1, 0}, Quaternion::identity()},        // zero forward
        {{0, 1, 0}, {0, 1, 0}, Quaternion::Euler(-90, 0, 0)},  // colinear up: FromTo(+Z, f)
        {{0, -2, 0}, {0, 1, 0}, Quaternion::Euler(90, 0, 0)},
        {{1, 0, 0}, {0, 0, 0}, Quaternion::Euler(0, 90, 0)},  // zero up: FromTo(+Z, f)
    };
    for (const Case& c : cases) {
        Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(SameRotation(q, c.expected)) << c.forward.x << " " << c.forward.y << " " << c.forward.z;
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
    }
    // General case: Z along forward, Y in the plane of forward and up.
    Vector3 f{1, 2, 3}, up{0, 1, 0.2f};
    Quaternion q = Quaternion::LookRotation(f, up);
    EXPECT_TRUE(Near(q * Vector3::forward(), f.normalized()));
    EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), up), 0.0f, 1e-6f);
    EXPECT_GT(Vector3::Dot(q * Vector3::up(), up), 0.0f);
}

TEST(Quaternion, FromToRotation) {
    struct Case {
        Vector3 from, to;
    };
    const Case cases[] = {{{0, 0, 1}, {1, 0, 0}},  {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 1}, {0, 0, -1}},
                          {{1, 0, 0}, {-2, 0, 0}}, {{0, 1, 0}, {0, 5, 0}},     {{1, 1, 1}, {-1, -1, -1}}};
    for (const Case& c : cases) {
        Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized(), 1e-5f)) << c.to.x << " " << c.to.y;
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
    }
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation({0, 0, 1}, {1, 0, 0}), Quaternion::Euler(0, 90, 0)));
    // Opposite: the native choice of axis (here +X for +Z).
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation({0, 0, 1}, {0, 0, -1}), {1, 0, 0, 0}));
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(Quaternion, SlerpLerpRotateTowards) {
    Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));  // clamped
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
    // Shortest arc: -b is the same rotation as b.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));
    // Close rotations go through the normalised-lerp path and stay unit length.
    Quaternion near = Quaternion::Euler(0, 10, 0);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, near, 0.5f), Quaternion::Euler(0, 5, 0), 1e-6f));

    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 30.0f), Quaternion::Euler(0, 30, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 200.0f), b));
    EXPECT_EQ(Quaternion::RotateTowards(b, b, 5.0f), b);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
    EXPECT_EQ(Quaternion::Angle(a, a), 0.0f);
}

TEST(Quaternion, AxisAngleInverseEquality) {
    Quaternion q = Quaternion::AngleAxis(90, {0, 5, 0});  // axis need not be unit
    EXPECT_TRUE(SameRotation(q, Quaternion::Euler(0, 90, 0)));
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3::zero()), Quaternion::identity());
    float angle;
    Vector3 axis;
    Quaternion::AngleAxis(70, {1, 2, 2}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 70.0f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3(1, 2, 2) / 3.0f, 1e-5f));
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_TRUE(Near(axis, Vector3::right()));

    Quaternion r = Quaternion::Euler(10, 20, 30);
    EXPECT_EQ(r * Quaternion::Inverse(r), Quaternion::identity());
    EXPECT_TRUE(Near(Quaternion::Inverse(r) * (r * Vector3(1, 2, 3)), {1, 2, 3}));
    // == is Dot > 1 - 1e-6: a tiny rotation is equal, -q is not.
    EXPECT_TRUE(r == r * Quaternion::Euler(0, 0.05f, 0));
    EXPECT_FALSE(r == r * Quaternion::Euler(0, 0.5f, 0));
    EXPECT_FALSE(r == Quaternion(-r.x, -r.y, -r.z, -r.w));
    EXPECT_EQ(Quaternion(0, 0, 0, 2).normalized(), Quaternion::identity());
    EXPECT_EQ(Quaternion().normalized(), Quaternion::identity());
}

}  // namespace
}  // namespace engine
