/*
 * Pins down the scalar math helpers, above all where they differ from plain C++ or meet an edge:
 * ties in rounding, values too large for an int, angle wrap-around, equal end points and tiny
 * differences. Most expectations are exact or carry a small tolerance, and tables hold the cases
 * that share a formula. SmoothDamp is the exception that keeps state between calls, through the
 * velocity argument.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/math/Mathf.h"

namespace engine {
namespace {

TEST(Mathf, Constants) {
    EXPECT_EQ(Mathf::Epsilon, 1.401298E-45f);
    EXPECT_GT(Mathf::Epsilon, 0.0f);
    // Epsilon is the smallest positive float, so half of it rounds to zero. This needs denormal
    // numbers to be enabled.
    EXPECT_EQ(Mathf::Epsilon / 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(Mathf::Deg2Rad * 180.0f, Mathf::PI);
    EXPECT_FLOAT_EQ(Mathf::Rad2Deg * Mathf::PI, 180.0f);
    EXPECT_TRUE(std::isinf(Mathf::Infinity) && Mathf::Infinity > 0);
    EXPECT_TRUE(std::isinf(Mathf::NegativeInfinity) && Mathf::NegativeInfinity < 0);
}

TEST(Mathf, BankersRounding) {
    struct Case {
        float in;
        float out;
    };
    // Ties go to the even neighbour: 10.5 gives 10 and 11.5 gives 12. The value 0.49999997 catches
    // rounding done as floor(x + 0.5), since that sum is already 1 in float.
    const Case cases[] = {
        {10.5f, 10}, {11.5f, 12},           {-10.5f, -10}, {-11.5f, -12},    {2.5f, 2},   {3.5f, 4},
        {0.5f, 0},   {-0.5f, -0},           {1.5f, 2},     {0.49999997f, 0}, {10.6f, 11}, {-10.6f, -11},
        {-0.4f, 0},  {8388607.5f, 8388608}, {1e20f, 1e20f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Round(c.in), c.out) << c.in;
        // 1e20 does not fit in an int, so its expected value is INT_MIN and the cast of c.out is
        // skipped.
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.in == 1e20f ? INT_MIN : static_cast<int>(c.out)) << c.in;
    }
    // The table cannot show this, because 0 and -0 compare equal.
    EXPECT_TRUE(std::signbit(Mathf::Round(-0.5f)));  // Math.Round keeps the sign of zero
}

TEST(Mathf, FloorCeilToIntAndOverflow) {
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::FloorToInt(2.999f), 2);
    EXPECT_EQ(Mathf::CeilToInt(2.001f), 3);
    // Undefined in C++; the reference engine's x86 conversion gives INT_MIN.
    EXPECT_EQ(Mathf::FloorToInt(3e9f), INT_MIN);
    EXPECT_EQ(Mathf::FloorToInt(std::nanf("")), INT_MIN);
}

TEST(Mathf, SignClampMinMax) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-1.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::Max(0, 1.5f), 1.5f);  // mixed int/float picks the float overload
    static_assert(std::is_same_v<decltype(Mathf::Max(1, 2)), int>);
    EXPECT_EQ(Mathf::Min({3.0f, -1.0f, 2.0f}), -1.0f);
    EXPECT_EQ(Mathf::Max({3, 7, 2}), 7);
    // An empty list yields 0 instead of reading a first element that is not there.
    EXPECT_EQ(Mathf::Max(std::initializer_list<float>{}), 0.0f);
}

TEST(Mathf, RepeatPingPongDeltaAngle) {
    struct Case {
        float t, length, repeat;
    };
    // The result is t - floor(t / length) x length: for -0.5 and 5 that is -0.5 + 5 = 4.5.
    const Case repeats[] = {{5.5f, 5, 0.5f},
                            {-0.5f, 5, 4.5f},
                            {10, 5, 0},
                            {-10, 5, 0},
                            {0, 5, 0},
                            {370, 360, 10},
                            // -1e-9 + 360 rounds to 360 in float: the reference formula gives L, not 0.
                            {-1e-9f, 360, 360}};
    for (const Case& c : repeats) EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-4f) << c.t;
    // The upper limit is included because of the rounding case above; callers cannot rely on the
    // result being below length.
    EXPECT_LE(Mathf::Repeat(-1e-9f, 360.0f), 360.0f);

    // With length 2 the wave repeats every 4 units: 3 is on the way down, 4 - 3 = 1, and 5 is on
    // the way up, 5 - 4 = 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5.0f, 2.0f), 1.0f);

    struct Angle {
        float current, target, delta;
    };
    // Results lie above -180 and up to 180, so a half turn comes out as +180 in either direction,
    // and 181 becomes 181 - 360 = -179.
    const Angle angles[] = {{0, 90, 90},   {0, 270, -90},  {350, 10, 20}, {10, 350, -20}, {0, 180, 180},
                            {0, 540, 180}, {0, -180, 180}, {1080, 0, 0},  {0, 181, -179}};
    for (const Angle& a : angles) EXPECT_NEAR(Mathf::DeltaAngle(a.current, a.target), a.delta, 1e-4f);
    // The short way from 350 to 10 is +20, and half of it gives 360; the result is not wrapped
    // back to 0.
    EXPECT_NEAR(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // The step of 3 is longer than the 2 that remain, so the value stops at the target.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 2.0f, 3.0f), 2.0f);
}

TEST(Mathf, LerpInverseLerpSmoothStep) {
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0.0f, 10.0f, 2.0f), 20.0f);
    struct Case {
        float a, b, v, t;
    };
    // End points may be in reverse order: (5 - 10) / (0 - 10) = 0.5. Equal end points give 0,
    // where the division would be by zero.
    const Case cases[] = {{0, 10, 5, 0.5f}, {10, 0, 5, 0.5f}, {0, 10, -5, 0},
                          {0, 10, 15, 1},   {3, 3, 3, 0},     {3, 3, 100, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Mathf::InverseLerp(c.a, c.b, c.v), c.t);
    // The curve is 3t² - 2t³: 0.1875 - 0.03125 = 0.15625.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 1.0f, 0.25f), 0.15625f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(2.0f, 4.0f, 5.0f), 4.0f);
}

TEST(Mathf, Approximately) {
    struct Case {
        float a, b;
        bool equal;
    };
    // The tolerance grows with the values: at 1000 a difference of 0.0005 passes and 0.002 does
    // not. Around zero a fixed floor takes over, between 7 and 9 times Epsilon.
    const Case cases[] = {{1.0f, 1.0f + 1e-7f, true},
                          {1.0f, 1.00001f, false},
                          {1000.0f, 1000.0005f, true},
                          {1000.0f, 1000.002f, false},
                          {0.0f, Mathf::Epsilon * 7, true},
                          {0.0f, Mathf::Epsilon * 9, false},
                          {0.0f, -0.0f, true},
                          {-1.0f, 1.0f, false}};
    for (const Case& c : cases) EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(Mathf, SmoothDampConvergesWithoutOvershoot) {
    float v = 0.0f, x = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // v is passed by reference and carries the velocity into the next step, so the same
        // variable must be used throughout. The 200 steps cover about 3.3 s, eleven times the
        // smoothing time.
        x = Mathf::SmoothDamp(x, 10.0f, v, 0.3f, 1.0f / 60.0f);
        ASSERT_LE(x, 10.0f);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    // maxSpeed limits the change per step to maxSpeed * smoothTime per smoothTime.
    v = 0.0f;
    // Speed 1 times smoothing time 1 limits the distance considered to 1 instead of 100, so a step
    // of 0.1 s stays small.
    float limited = Mathf::SmoothDamp(0.0f, 100.0f, v, 1.0f, 1.0f, 0.1f);
    EXPECT_LT(limited, 0.11f);
}

TEST(Mathf, PowersOfTwoAndPerlin) {
    EXPECT_TRUE(Mathf::IsPowerOfTwo(64));
    EXPECT_FALSE(Mathf::IsPowerOfTwo(65));
    EXPECT_EQ(Mathf::NextPowerOfTwo(65), 128);
    EXPECT_EQ(Mathf::NextPowerOfTwo(64), 64);
    EXPECT_EQ(Mathf::NextPowerOfTwo(1), 1);
    // 100 is 28 below 128 and 36 above 64, so it goes up; 90 is 38 below and 26 above, so it goes
    // down.
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(100), 128);
    EXPECT_EQ(Mathf::ClosestPowerOfTwo(90), 64);
    EXPECT_NEAR(Mathf::PerlinNoise(0.0f, 0.0f), 0.4652731f, 1e-6f);  // known reference value
    // Gradient noise contributes nothing at whole-number coordinates, so this point gives the same
    // value as the origin.
    EXPECT_NEAR(Mathf::PerlinNoise(3.0f, -7.0f), 0.4652731f, 1e-6f);
    float lo = 1, hi = 0;
    // The steps avoid staying on whole numbers, where the noise would be constant. The limits
    // leave a little room outside 0..1, and the spread check rejects a nearly flat result.
    for (int i = 0; i < 2000; ++i) {
        float n = Mathf::PerlinNoise(i * 0.137f, i * 0.071f + 0.5f);
        lo = std::min(lo, n), hi = std::max(hi, n);
    }
    EXPECT_GT(lo, -0.1f);
    EXPECT_LT(hi, 1.1f);
    EXPECT_GT(hi - lo, 0.5f);
    EXPECT_EQ(Mathf::PerlinNoise(1.3f, 2.7f), Mathf::PerlinNoise(1.3f, 2.7f));
}

}  // namespace
}  // namespace engine
