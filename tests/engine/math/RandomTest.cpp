/*
 * Checks the random generator bit for bit against a second implementation run in step with it. The
 * generator under test keeps one shared static state, so each test starts by seeding or setting
 * that state, and the order of draws within a test matters. Comparing the two states after a loop
 * proves how many raw outputs the calls consumed, which a comparison of values alone would not.
 * Other tests force a chosen raw output to reach the exact ends of a range.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>

#include "MathTestSupport.h"

namespace engine {
namespace {

using engine::testing::Near;

// An independent transcription of the generator's algorithm, written against 64-bit arithmetic with
// explicit masks so that it shares no code (or overflow behaviour) with Random.h.
class ReferenceXorshift {
public:
    // Fills the four words with the seed followed by three steps of a linear recurrence. The cast
    // to 32 bits comes first so that a negative seed wraps (-7 becomes 4294967289) instead of
    // being sign-extended to 64 bits. The product stays below 2^63, so nothing is lost before the
    // mask.
    explicit ReferenceXorshift(int seed) {
        std::uint64_t v = static_cast<std::uint32_t>(seed);
        for (int i = 0; i < 4; ++i) {
            s_[i] = v & 0xFFFFFFFFull;
            v = (v * 1812433253ull + 1ull) & 0xFFFFFFFFull;
        }
    }
    std::uint64_t Next() {
        std::uint64_t x = s_[0], w = s_[3];
        // The left shift can reach bit 42, so the mask must come before the right shift below, or
        // high bits would be pulled back into the word.
        std::uint64_t t = (x ^ (x << 11)) & 0xFFFFFFFFull;
        t ^= t >> 8;
        std::uint64_t result = (w ^ (w >> 19) ^ t) & 0xFFFFFFFFull;
        // The window slides by one: the oldest word drops out and the new output becomes the last.
        s_ = {s_[1], s_[2], s_[3], result};
        return result;
    }
    // Keeps the low 23 bits and divides by the largest value they can hold, so both 0 and 1 can
    // occur. Both operands are below 2^24 and convert to float exactly.
    float Value() { return static_cast<float>(Next() % 0x800000ull) / static_cast<float>(0x7FFFFF); }
    std::array<std::uint64_t, 4> s_{};
};

Random::State StateOf(const ReferenceXorshift& r) {
    return {static_cast<std::uint32_t>(r.s_[0]), static_cast<std::uint32_t>(r.s_[1]),
            static_cast<std::uint32_t>(r.s_[2]), static_cast<std::uint32_t>(r.s_[3])};
}

TEST(Random, InitStateAndFirstValuesOfSeed42) {
    Random::InitState(42);
    // s1..s3 by hand: 42 * 1812433253 + 1 mod 2^32 = 0xB93C8A93, and so on.
    EXPECT_EQ(Random::state(), (Random::State{42u, 0xB93C8A93u, 0x49105700u, 0xF3015301u}));
    ReferenceXorshift ref(42);
    EXPECT_EQ(StateOf(ref), Random::state());
    // The first raw outputs, also computed outside C++ (Python, 32-bit masks).
    const std::uint32_t firstRaw[] = {4076870683u, 2922739962u, 1700172395u, 2620808347u, 1864723394u};
    for (std::uint32_t expected : firstRaw) {
        EXPECT_EQ(ref.Next(), expected);
        EXPECT_EQ(Random::NextUInt(), expected);
    }

    Random::InitState(42);
    ReferenceXorshift r2(42);
    EXPECT_FLOAT_EQ(Random::value(), 0.00085771094f);  // (4076870683 & 0x7FFFFF) / 0x7FFFFF
    // Skips the output that the value() call above has already used.
    r2.Next();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(Random::value(), r2.Value()) << i;  // bit-exact
    for (int i = 0; i < 1000; ++i) {
        float v = r2.Value();
        // The interpolation runs from max to min: v = 0 gives 7 and v = 1 gives -3. Exact equality
        // needs this same order of float operations.
        ASSERT_EQ(Random::Range(-3.0f, 7.0f), v * (-3.0f - 7.0f) + 7.0f) << i;
    }
    for (int i = 0; i < 1000; ++i) {
        std::uint64_t n = r2.Next();
        // The span 12 - (-5) = 17 gives remainders 0 to 16, so results run from -5 to 11.
        ASSERT_EQ(Random::Range(-5, 12), static_cast<int>(n % 17) - 5) << i;
    }
    EXPECT_EQ(Random::state(), StateOf(r2));
}

TEST(Random, SeedsAreReproducibleAndStateRestores) {
    Random::InitState(-7);
    EXPECT_EQ(Random::state().s0, static_cast<std::uint32_t>(-7));
    float a = Random::value();
    // Saved after one draw, so restoring it replays b and c, not a.
    Random::State saved = Random::state();
    float b = Random::value(), c = Random::value();
    Random::SetState(saved);
    EXPECT_EQ(Random::value(), b);
    EXPECT_EQ(Random::value(), c);
    Random::InitState(-7);
    EXPECT_EQ(Random::value(), a);
    Random::InitState(8);
    EXPECT_NE(Random::value(), a);
}

// Sets the state so that the next raw output is `out` (x = 0, so w' = w ^ (w >> 19); inverted).
void NextOutputWillBe(std::uint32_t out) {
    // Since out >> 19 has at most 13 bits, shifting it by another 19 leaves zero. So w >> 19
    // equals out >> 19, and the generator's own xor cancels it, leaving out.
    Random::SetState({0, 0, 0, out ^ (out >> 19)});
}

TEST(Random, FloatRangeIncludesBothEnds) {
    NextOutputWillBe(0x007FFFFFu);  // value() == 1 exactly
    EXPECT_EQ(Random::value(), 1.0f);
    NextOutputWillBe(0xFF800000u);  // low 23 bits zero: value() == 0
    EXPECT_EQ(Random::value(), 0.0f);
    NextOutputWillBe(0x007FFFFFu);
    EXPECT_EQ(Random::Range(2.0f, 5.0f), 2.0f);
    NextOutputWillBe(0u);
    EXPECT_EQ(Random::Range(2.0f, 5.0f), 5.0f);
    NextOutputWillBe(0x007FFFFFu);
    EXPECT_EQ(Random::Range(5.0f, 2.0f), 5.0f);  // swapped arguments: same range

    Random::InitState(1234);
    float lo = 10, hi = -10;
    for (int i = 0; i < 100000; ++i) {
        float v = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
        float w = Random::Range(3.0f, -3.0f);
        ASSERT_GE(w, -3.0f);
        ASSERT_LE(w, 3.0f);
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    EXPECT_LT(lo, -0.999f);
    EXPECT_GT(hi, 0.999f);
}

TEST(Random, IntRangeExcludesMax) {
    Random::InitState(99);
    int counts[10] = {};
    for (int i = 0; i < 20000; ++i) {
        int v = Random::Range(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
        ++counts[v];
    }
    // The seed is fixed, so the counts are the same on each run; the margin matters when the seed
    // or the algorithm changes.
    for (int c : counts) EXPECT_GT(c, 1700);  // ~2000 each
    // min > max: min - next % (min - max), i.e. (max, min].
    bool sawMin = false, sawMaxPlusOne = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(10, 0);
        ASSERT_GT(v, 0);
        ASSERT_LE(v, 10);
        // Remainder 0 gives 10 and remainder 9 gives 1, the two ends of the reversed range.
        sawMin |= v == 10, sawMaxPlusOne |= v == 1;
    }
    EXPECT_TRUE(sawMin && sawMaxPlusOne);
    NextOutputWillBe(13u);
    EXPECT_EQ(Random::Range(10, 0), 10 - 13 % 10);
    NextOutputWillBe(13u);
    // 13 % 7 = 6 is the largest remainder, giving 3, the last value below the excluded 4.
    EXPECT_EQ(Random::Range(-3, 4), 13 % 7 - 3);
    // min == max returns min and draws nothing.
    Random::State before = Random::state();
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::state(), before);
    // The full int span works without overflow (checked by the sanitizer build).
    NextOutputWillBe(0xFFFFFFFEu);
    // The span is 2^32 - 1, which does not fit an int; the remainder 4294967294 added to INT_MIN
    // gives 2147483646.
    EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), INT_MAX - 1);
    // Integer arguments of other types still choose the int overload.
    static_assert(std::is_same_v<decltype(Random::Range(0, std::size_t{3})), int>);
    static_assert(std::is_same_v<decltype(Random::Range(0, 1.5f)), float>);
}

TEST(Random, SphereAndCircleDrawsAndFormulas) {
    Random::InitState(5);
    ReferenceXorshift ref(5);
    for (int i = 0; i < 200; ++i) {
        // Declarators are evaluated left to right, which fixes the draw order. As arguments of a
        // single call the three draws could come in another order.
        float v1 = ref.Value(), v2 = ref.Value(), v3 = ref.Value();
        float phi = std::acos(2.0f * (1.0f - v1) - 1.0f);
        float theta = (1.0f - v2) * 2.0f * Mathf::PI;
        // Volume grows with the cube of the radius, so the cube root spreads points evenly instead
        // of crowding the centre.
        float r = std::pow(v3, 1.0f / 3.0f);
        Vector3 expected{r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta),
                         r * std::cos(phi)};
        Vector3 p = Random::insideUnitSphere();
        ASSERT_TRUE(Near(p, expected, 0.0f)) << i;  // same float operations: identical
        ASSERT_LE(p.sqrMagnitude(), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Random::state(), StateOf(ref));  // three draws each

    Random::State s = Random::state();
    Vector3 inside = Random::insideUnitSphere();
    // Replays the same draws, so the surface point must be the inner point normalised.
    Random::SetState(s);
    Vector3 on = Random::onUnitSphere();
    EXPECT_TRUE(Near(on, inside.normalized(), 0.0f));
    EXPECT_NEAR(on.magnitude(), 1.0f, 1e-6f);

    Random::InitState(6);
    ReferenceXorshift c(6);
    for (int i = 0; i < 200; ++i) {
        // The angle is drawn before the radius; swapping the two would change both coordinates.
        float theta = (1.0f - c.Value()) * 2.0f * Mathf::PI;
        float r = std::sqrt(c.Value());
        Vector2 p = Random::insideUnitCircle();
        ASSERT_EQ(p.x, r * std::cos(theta));
        ASSERT_EQ(p.y, r * std::sin(theta));
        ASSERT_LE(p.sqrMagnitude(), 1.0f + 1e-6f);
    }
    EXPECT_EQ(Random::state(), StateOf(c));  // two draws each
}

TEST(Random, RotationsAndColors) {
    Random::InitState(11);
    ReferenceXorshift ref(11);
    for (int i = 0; i < 100; ++i) {
        Quaternion q = Random::rotation();
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        EXPECT_GE(q.w, 0.0f);
        // The reference outputs are discarded: they just count four draws for rotation() and three
        // for rotationUniform().
        for (int k = 0; k < 4; ++k) ref.Next();
        Quaternion u = Random::rotationUniform();
        EXPECT_NEAR(Quaternion::Dot(u, u), 1.0f, 1e-5f);
        for (int k = 0; k < 3; ++k) ref.Next();
    }
    EXPECT_EQ(Random::state(), StateOf(ref));

    // Equal float bounds still consume a draw, unlike the int overload with min == max.
    Color c = Random::ColorHSV(0, 0, 1, 1, 1, 1);  // h = 0, s = 1, v = 1
    EXPECT_EQ(c, Color::red());
    for (int k = 0; k < 4; ++k) ref.Next();
    EXPECT_EQ(Random::state(), StateOf(ref));  // four draws, alpha included
    for (int i = 0; i < 100; ++i) {
        Color h = Random::ColorHSV();
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(h[k], 0.0f);
            EXPECT_LE(h[k], 1.0f);
        }
        EXPECT_EQ(h.a, 1.0f);
    }
}

}  // namespace
}  // namespace engine
