#pragma once
// Scalar math with the reference engine's semantics:
// float arguments, angles in degrees, banker's rounding, Sign(0) = +1, Approximately with a
// relative tolerance. Pure functions only: nothing here reads the clock or any runtime state
// (SmoothDamp takes deltaTime explicitly).

#include <cmath>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159274f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    static constexpr float Deg2Rad = PI * 2.0f / 360.0f;
    static constexpr float Rad2Deg = 1.0f / Deg2Rad;
    // The smallest positive float (a denormal), like the reference engine without flush-to-zero.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    // --- basic ---------------------------------------------------------------------------
    static float Abs(float f) { return std::fabs(f); }
    template <std::same_as<int> T>
    static constexpr T Abs(T v) {
        return v < 0 ? -v : v;
    }
    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr float Max(float a, float b) { return a > b ? a : b; }
    // Integer overloads are templates so that Min(0, 1.5f) picks the float overload, as game code expects.
    template <std::same_as<int> T>
    static constexpr T Min(T a, T b) {
        return a < b ? a : b;
    }
    template <std::same_as<int> T>
    static constexpr T Max(T a, T b) {
        return a > b ? a : b;
    }
    // Empty lists give 0, like Mathf.Min(params float[]).
    static constexpr float Min(std::initializer_list<float> values) {
        if (values.size() == 0) return 0.0f;
        float m = *values.begin();
        for (float v : values) m = v < m ? v : m;
        return m;
    }
    static constexpr float Max(std::initializer_list<float> values) {
        if (values.size() == 0) return 0.0f;
        float m = *values.begin();
        for (float v : values) m = v > m ? v : m;
        return m;
    }
    static constexpr int Min(std::initializer_list<int> values) {
        if (values.size() == 0) return 0;
        int m = *values.begin();
        for (int v : values) m = v < m ? v : m;
        return m;
    }
    static constexpr int Max(std::initializer_list<int> values) {
        if (values.size() == 0) return 0;
        int m = *values.begin();
        for (int v : values) m = v > m ? v : m;
        return m;
    }

    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float f) { return std::exp(f); }
    static float Log(float f) { return std::log(f); }
    static float Log(float f, float p) { return std::log(f) / std::log(p); }
    static float Log10(float f) { return std::log10(f); }
    static float Sin(float f) { return std::sin(f); }
    static float Cos(float f) { return std::cos(f); }
    static float Tan(float f) { return std::tan(f); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }

    // --- rounding ------------------------------------------------------------------------
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }
    // Math.Round(double): halves go to the even neighbour (10.5 -> 10, 11.5 -> 12, -10.5 -> -10),
    // independent of the FPU rounding mode; keeps the sign (Round(-0.4) is -0).
    static float Round(float f) {
        float fl = std::floor(f);
        float frac = f - fl;  // exact for every float
        float r;
        if (frac < 0.5f) {
            r = fl;
        } else if (frac > 0.5f) {
            r = fl + 1.0f;
        } else {
            r = std::fmod(fl, 2.0f) == 0.0f ? fl : fl + 1.0f;
        }
        return std::copysign(r, f);
    }
    // Out-of-range and NaN give INT_MIN, like the x86 conversion the reference engine runs on
    // (and unlike C++, where it is undefined).
    static constexpr int ToIntChecked(float f) {
        if (!(f >= -2147483648.0f && f < 2147483648.0f)) return std::numeric_limits<int>::min();
        return static_cast<int>(f);
    }
    static int FloorToInt(float f) { return ToIntChecked(std::floor(f)); }
    static int CeilToInt(float f) { return ToIntChecked(std::ceil(f)); }
    static int RoundToInt(float f) { return ToIntChecked(Round(f)); }

    // --- sign, clamping, interpolation ---------------------------------------------------
    static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static constexpr float Clamp(float value, float min, float max) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    template <std::same_as<int> T>
    static constexpr T Clamp(T value, T min, T max) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    static constexpr float Clamp01(float value) {
        if (value < 0.0f) return 0.0f;
        if (value > 1.0f) return 1.0f;
        return value;
    }
    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static constexpr float InverseLerp(float a, float b, float value) {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    static constexpr float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    static float Repeat(float t, float length) {
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        return length - std::fabs(t - length);
    }
    static float DeltaAngle(float current, float target) {
        float delta = Repeat(target - current, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    static float LerpAngle(float a, float b, float t) {
        float delta = Repeat(b - a, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return a + delta * Clamp01(t);
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float deltaAngle = DeltaAngle(current, target);
        if (-maxDelta < deltaAngle && deltaAngle < maxDelta) return target;
        target = current + deltaAngle;
        return MoveTowards(current, target, maxDelta);
    }
    static bool Approximately(float a, float b) {
        return std::fabs(b - a) < Max(0.000001f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }

    // Critically damped spring toward `target` (Game Programming Gems 4, as the reference engine).
    // deltaTime is explicit: pass Time::deltaTime() yourself. NOTE the argument order: the
    // five-argument form is (…, smoothTime, deltaTime), not (…, smoothTime, maxSpeed).
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
        smoothTime = Max(0.0001f, smoothTime);
        float omega = 2.0f / smoothTime;
        float x = omega * deltaTime;
        float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        float originalTo = target;
        float maxChange = maxSpeed * smoothTime;
        change = Clamp(change, -maxChange, maxChange);
        target = current - change;
        float temp = (currentVelocity + omega * change) * deltaTime;
        currentVelocity = (currentVelocity - omega * temp) * exp;
        float output = target + (change + temp) * exp;
        if ((originalTo - current > 0.0f) == (output > originalTo)) {
            output = originalTo;
            currentVelocity = (output - originalTo) / deltaTime;
        }
        return output;
    }
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float deltaTime) {
        return SmoothDamp(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                                 float maxSpeed, float deltaTime) {
        target = current + DeltaAngle(current, target);
        return SmoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
    }
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                                 float deltaTime) {
        return SmoothDampAngle(current, target, currentVelocity, smoothTime, Infinity, deltaTime);
    }

    // --- powers of two (unsigned bit tricks, as the native code: IsPowerOfTwo(0) is true) --
    static constexpr bool IsPowerOfTwo(int value) {
        auto v = static_cast<std::uint32_t>(value);
        return (v & (v - 1u)) == 0u;
    }
    static constexpr int NextPowerOfTwo(int value) {
        auto v = static_cast<std::uint32_t>(value) - 1u;
        v |= v >> 16;
        v |= v >> 8;
        v |= v >> 4;
        v |= v >> 2;
        v |= v >> 1;
        return static_cast<int>(v + 1u);
    }
    static constexpr int ClosestPowerOfTwo(int value) {
        auto next = static_cast<std::int64_t>(static_cast<std::uint32_t>(NextPowerOfTwo(value)));
        std::int64_t prev = next >> 1;
        return static_cast<int>((value - prev < next - value) ? prev : next);
    }

    // --- colour space (sRGB transfer curve of the native code) ----------------------------
    static float GammaToLinearSpace(float value) {
        if (value <= 0.04045f) return value / 12.92f;
        if (value < 1.0f) return std::pow((value + 0.055f) / 1.055f, 2.4f);
        return std::pow(value, 2.2f);
    }
    static float LinearToGammaSpace(float value) {
        if (value <= 0.0f) return 0.0f;
        if (value <= 0.0031308f) return 12.92f * value;
        if (value < 1.0f) return 1.055f * std::pow(value, 0.4166667f) - 0.055f;
        return std::pow(value, 0.45454545f);
    }

    // 2D improved Perlin noise (Ken Perlin's permutation), remapped like the native code:
    // (n + 0.69) / 1.483, so integer lattice points give 0.4652731 and results lie roughly in
    // [0, 1] (slightly beyond is possible, as documented for the reference engine).
    static float PerlinNoise(float x, float y);
};

}  // namespace engine
