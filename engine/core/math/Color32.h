/*
 * Packs a colour into four bytes and converts implicitly to and from Color. Conversion from float
 * limits the range first, whereas unclamped blending works on the bytes directly and wraps.
 */
#pragma once
// RGBA colour with 8-bit components. From Color: clamp to 0..1, times 255, rounded
// half-to-even; to Color: divided by 255.

#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Mathf.h"

namespace engine {

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
        : r(r_), g(g_), b(b_), a(a_) {}
    Color32(Color c)  // NOLINT: implicit like the reference
        : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}
    constexpr operator Color() const {  // NOLINT
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    static Color32 Lerp(Color32 x, Color32 y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
    static Color32 LerpUnclamped(Color32 x, Color32 y, float t) {
        auto l = [t](std::uint8_t p, std::uint8_t q) {
            // q - p is computed as int, so blending downwards works. The mask keeps the low byte:
            // 200 to 250 with t = 2 reaches 300, which is stored as 44.
            return static_cast<std::uint8_t>(Mathf::ToIntChecked(p + (q - p) * t) & 0xFF);
        };
        return {l(x.r, y.r), l(x.g, y.g), l(x.b, y.b), l(x.a, y.a)};
    }
    friend constexpr bool operator==(Color32 x, Color32 y) = default;

private:
    static std::uint8_t ToByte(float f) {
        // Clamping first keeps the product within 0..255, so the cast cannot overflow. For 0.5 the
        // product is 127.5, which rounds to the even 128.
        return static_cast<std::uint8_t>(Mathf::Round(Mathf::Clamp01(f) * 255.0f));
    }
};

}  // namespace engine
