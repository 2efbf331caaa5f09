/*
 * Holds a colour as four plain floats and supplies its arithmetic, blending and colour space
 * conversions. Components are not clamped on construction or in arithmetic, so values above 1
 * survive until a caller or a conversion limits them. Blending with Lerp limits only the weight
 * and leaves the mixing to LerpUnclamped. Equality is delegated to Vector4, and the HSV
 * conversions are defined in Color.cpp.
 */
#pragma once
// RGBA colour with float components. Color(r, g, b) has a = 1; default construction
// gives (0,0,0,0), the zeroed value (= clear()). == is approximate (as Vector4). Arithmetic is
// component-wise including alpha. Converts implicitly to and from Vector4.

#include "engine/core/math/Mathf.h"
#include "engine/core/math/Vector4.h"

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color() = default;
    // Leaving out the alpha gives an opaque colour, unlike the default constructor, whose alpha is
    // 0.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}  // NOLINT: implicit
    constexpr operator Vector4() const { return {r, g, b, a}; }     // NOLINT

    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // Not pure (1, 1, 0): the values are 235/255 and 4/255, a slightly warmer yellow.
    static constexpr Color yellow() { return {1.0f, 0.921568632f, 0.0156862754f, 1.0f}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    // There is no range check: any index other than 0, 1 or 2 reaches alpha.
    constexpr float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    constexpr float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }

    // The weights add up to 1, so white gives 1 and a grey keeps its level. Green counts most, and
    // alpha is ignored.
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Alpha is left out, so an opaque black gives 0.
    constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
    // sRGB -> linear and back on r, g, b; alpha unchanged.
    Color linear() const {
        return {Mathf::GammaToLinearSpace(r), Mathf::GammaToLinearSpace(g), Mathf::GammaToLinearSpace(b), a};
    }
    Color gamma() const {
        return {Mathf::LinearToGammaSpace(r), Mathf::LinearToGammaSpace(g), Mathf::LinearToGammaSpace(b), a};
    }

    static constexpr Color Lerp(Color x, Color y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    // A weight outside 0..1 extrapolates: going from 0 to 1 with t = 1.5 gives 1.5. Alpha is
    // blended like the other components.
    static constexpr Color LerpUnclamped(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }

    friend constexpr Color operator+(Color x, Color y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend constexpr Color operator-(Color x, Color y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    friend constexpr Color operator*(Color x, Color y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    // Scales alpha as well: white() * 0.5f is half transparent, not just darker. Restore `a`
    // afterwards when only the brightness should change.
    friend constexpr Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
    friend constexpr Color operator*(float d, Color x) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
    friend constexpr Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
    // The compound forms reuse the binary operators, so a change to one of those carries over
    // here.
    constexpr Color& operator+=(Color o) { return *this = *this + o; }
    constexpr Color& operator-=(Color o) { return *this = *this - o; }
    constexpr Color& operator*=(Color o) { return *this = *this * o; }
    constexpr Color& operator*=(float d) { return *this = *this * d; }
    constexpr Color& operator/=(float d) { return *this = *this / d; }
    // Being approximate, this equality is unsuited to hashing or to detecting tiny changes.
    friend constexpr bool operator==(Color x, Color y) { return Vector4(x) == Vector4(y); }
    friend constexpr bool operator!=(Color x, Color y) { return !(x == y); }

    // Hue, saturation and value in 0..1.
    static void RGBToHSV(Color rgb, float& h, float& s, float& v);
    // hdr = false clamps the result to 0..1. Alpha is 1.
    static Color HSVToRGB(float h, float s, float v, bool hdr = true);
};

}  // namespace engine
