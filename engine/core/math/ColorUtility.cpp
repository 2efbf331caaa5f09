/*
 * Translates between colours and the text forms used in HTML. Both parsing overloads go through
 * Parse, which reads hex digits after a '#' and otherwise looks the text up in a table of names;
 * the Color overload then converts the bytes to floats. The formatting calls share Hex, whose
 * output has no leading '#', so one must be added before the text can be parsed again.
 */
#include "engine/core/math/ColorUtility.h"

#include <cstdint>

namespace engine {
namespace {

struct NamedColor {
    std::string_view name;
    // Packed as 0xRRGGBBAA, red in the top byte.
    std::uint32_t rgba;
};

// Names must be in lower case, since the lookup lowers only the caller's text. Some differ from
// the Color constants: "green" here is (0, 128, 0), while Color::green() is full green, called
// "lime" here.
constexpr NamedColor kNames[] = {
    {"red", 0xff0000ffu},       {"cyan", 0x00ffffffu},    {"blue", 0x0000ffffu},   {"darkblue", 0x0000a0ffu},
    {"lightblue", 0xadd8e6ffu}, {"purple", 0x800080ffu},  {"yellow", 0xffff00ffu}, {"lime", 0x00ff00ffu},
    {"fuchsia", 0xff00ffffu},   {"white", 0xffffffffu},   {"silver", 0xc0c0c0ffu}, {"grey", 0x808080ffu},
    {"black", 0x000000ffu},     {"orange", 0xffa500ffu},  {"brown", 0xa52a2affu},  {"maroon", 0x800000ffu},
    {"green", 0x008000ffu},     {"olive", 0x808000ffu},   {"navy", 0x000080ffu},   {"teal", 0x008080ffu},
    {"aqua", 0x00ffffffu},      {"magenta", 0xff00ffffu},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `b` must already be in lower case; only `a` is folded, and only for ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != b[i]) return false;
    }
    return true;
}

// On failure `out` is left untouched. Text starting with '#' is never tried as a name.
bool Parse(std::string_view text, Color32& out) {
    if (!text.empty() && text[0] == '#') {
        std::string_view hex = text.substr(1);
        int digits[8];
        // Must come before the loop, as it also keeps the writes within the eight entries of
        // `digits`.
        if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return false;
        for (std::size_t i = 0; i < hex.size(); ++i) {
            digits[i] = HexDigit(hex[i]);
            if (digits[i] < 0) return false;
        }
        // Alpha starts at 255, so the forms with 3 or 6 digits are opaque.
        std::uint8_t c[4] = {0, 0, 0, 255};
        if (hex.size() <= 4) {
            // Times 17 doubles the digit: F becomes 255 and 8 becomes 136 (0x88), so "#F80" equals
            // "#FF8800".
            for (std::size_t i = 0; i < hex.size(); ++i) c[i] = static_cast<std::uint8_t>(digits[i] * 17);
        } else {
            for (std::size_t i = 0; i < hex.size() / 2; ++i) {
                c[i] = static_cast<std::uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
            }
        }
        out = Color32(c[0], c[1], c[2], c[3]);
        return true;
    }
    for (const NamedColor& n : kNames) {
        if (EqualsIgnoreCase(text, n.name)) {
            // Each cast keeps only the low byte, so the shifts need no masks.
            out = Color32(static_cast<std::uint8_t>(n.rgba >> 24), static_cast<std::uint8_t>(n.rgba >> 16),
                          static_cast<std::uint8_t>(n.rgba >> 8), static_cast<std::uint8_t>(n.rgba));
            return true;
        }
    }
    return false;
}

std::string Hex(std::initializer_list<float> components) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(8);
    for (float f : components) {
        // Clamped after rounding, so each component yields exactly two digits: 1.5 gives FF and -1
        // gives 00.
        int v = Mathf::Clamp(Mathf::RoundToInt(f * 255.0f), 0, 255);
        s.push_back(kDigits[v >> 4]);
        s.push_back(kDigits[v & 15]);
    }
    return s;
}

}  // namespace

bool ColorUtility::TryParseHtmlString(std::string_view text, Color32& out) {
    return Parse(text, out);
}

bool ColorUtility::TryParseHtmlString(std::string_view text, Color& out) {
    // Parsed into a temporary, so the caller's colour changes only on success.
    Color32 c;
    if (!Parse(text, c)) return false;
    out = c;
    return true;
}

// Drops alpha, so a transparent colour reads the same as an opaque one.
std::string ColorUtility::ToHtmlStringRGB(Color c) {
    return Hex({c.r, c.g, c.b});
}
std::string ColorUtility::ToHtmlStringRGBA(Color c) {
    return Hex({c.r, c.g, c.b, c.a});
}

}  // namespace engine
