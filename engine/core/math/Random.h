#pragma once
// The shared random generator: ONE global Xorshift128 state, seeded
// from OS entropy at process start; InitState(seed) makes every following draw reproducible.
// Bit-exact with the reverse-engineered reference algorithm, in float arithmetic. Main thread
// only (no locking), like the reference engine.
//
// Draws consumed: value/Range(float)/Range(int, min != max): 1; Range(int) with min == max: 0;
// insideUnitCircle: 2; insideUnitSphere/onUnitSphere/rotationUniform: 3; rotation/ColorHSV: 4.

#include <concepts>
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Mathf.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"

namespace engine {

class Random {
public:
    struct State {
        std::uint32_t s0, s1, s2, s3;
        friend constexpr bool operator==(const State&, const State&) = default;
    };

    // s0 = seed, then each word = previous * 1812433253 + 1.
    static void InitState(int seed) { s_state = StateForSeed(seed); }
    static constexpr State StateForSeed(int seed) {
        State s{};
        s.s0 = static_cast<std::uint32_t>(seed);
        s.s1 = s.s0 * 1812433253u + 1u;
        s.s2 = s.s1 * 1812433253u + 1u;
        s.s3 = s.s2 * 1812433253u + 1u;
        return s;
    }
    static State state() { return s_state; }
    static void SetState(State s) { s_state = s; }

    // One raw Xorshift128 step (not part of the reference API; the basis of every draw).
    static std::uint32_t NextUInt() {
        State& s = s_state;
        std::uint32_t t = s.s0 ^ (s.s0 << 11);
        t ^= t >> 8;
        s.s0 = s.s1;
        s.s1 = s.s2;
        s.s2 = s.s3;
        s.s3 = s.s3 ^ (s.s3 >> 19) ^ t;
        return s.s3;
    }

    // [0, 1], both ends included: (next & 0x7FFFFF) / 0x7FFFFF.
    static float value() { return static_cast<float>(NextUInt() & 0x7FFFFFu) / 8388607.0f; }

    // Both ends included; value * (a - b) + b, which also covers a > b (the "swap").
    static float Range(float a, float b) { return value() * (a - b) + b; }
    // [min, max) for min < max; (max, min] for min > max (min - next % (min - max), the native
    // formula); min (no draw) for min == max. Integer arguments of any type choose this overload.
    template <std::integral A, std::integral B>
    static int Range(A minInclusive, B maxExclusive) {
        return RangeInt(static_cast<int>(minInclusive), static_cast<int>(maxExclusive));
    }
    static int RangeInt(int min, int max) {
        if (min < max) {
            std::uint32_t dif = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min);
            return static_cast<int>(NextUInt() % dif + static_cast<std::uint32_t>(min));
        }
        if (min > max) {
            std::uint32_t dif = static_cast<std::uint32_t>(min) - static_cast<std::uint32_t>(max);
            return static_cast<int>(static_cast<std::uint32_t>(min) - NextUInt() % dif);
        }
        return min;
    }

    // phi = acos(2(1-v)-1), theta = (1-v')*2pi, r = v''^(1/3);
    // (r sin(phi) cos(theta), r sin(phi) sin(theta), r cos(phi)).
    static Vector3 insideUnitSphere();
    // insideUnitSphere normalised (same three draws).
    static Vector3 onUnitSphere() { return insideUnitSphere().normalized(); }
    // theta = (1-v)*2pi, r = sqrt(v'); (r cos(theta), r sin(theta)).
    static Vector2 insideUnitCircle();
    // Four Range(-1, 1) components (x, y, z, w) normalised, then flipped to w >= 0 (GUESS at the
    // native code). Not uniform; use rotationUniform for that.
    static Quaternion rotation();
    // Uniform over rotations (Shoemake, from u1, u2, u3 in that order), w >= 0.
    static Quaternion rotationUniform();

    // h, s, v, a each Lerp(min, max, value) in that order (4 draws); HSVToRGB with hdr = true.
    static Color ColorHSV() { return ColorHSV(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f); }
    static Color ColorHSV(float hueMin, float hueMax) {
        return ColorHSV(hueMin, hueMax, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    }
    static Color ColorHSV(float hueMin, float hueMax, float satMin, float satMax) {
        return ColorHSV(hueMin, hueMax, satMin, satMax, 0.0f, 1.0f, 1.0f, 1.0f);
    }
    static Color ColorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin,
                          float valMax) {
        return ColorHSV(hueMin, hueMax, satMin, satMax, valMin, valMax, 1.0f, 1.0f);
    }
    static Color ColorHSV(float hueMin, float hueMax, float satMin, float satMax, float valMin, float valMax,
                          float alphaMin, float alphaMax);

private:
    static State s_state;
};

}  // namespace engine
