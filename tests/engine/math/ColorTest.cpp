/*
 * Checks colour parsing, formatting, conversion, arithmetic and the HSV round trip against fixed
 * values. Float channels run nominally from 0 to 1 and byte channels from 0 to 255, so many
 * expectations come down to multiplying or dividing by 255 and rounding. The parsing and HSV tests
 * are tables run by one loop; a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "MathTestSupport.h"

namespace engine {
namespace {

TEST(ColorUtility, ParsesHtmlStrings) {
    struct Case {
        const char* text;
        bool ok;
        Color32 out;
    };
    const Case cases[] = {
        {"#FF8000", true, {255, 128, 0, 255}},
        {"#ff8000", true, {255, 128, 0, 255}},
        {"#FF800080", true, {255, 128, 0, 128}},
        {"#F80", true, {255, 136, 0, 255}},  // each digit doubled
        {"#F808", true, {255, 136, 0, 136}},
        {"#000", true, {0, 0, 0, 255}},
        {"red", true, {255, 0, 0, 255}},
        {"RED", true, {255, 0, 0, 255}},
        {"darkblue", true, {0, 0, 160, 255}},
        {"lightblue", true, {173, 216, 230, 255}},
        {"orange", true, {255, 165, 0, 255}},
        {"brown", true, {165, 42, 42, 255}},
        {"grey", true, {128, 128, 128, 255}},
        {"silver", true, {192, 192, 192, 255}},
        {"olive", true, {128, 128, 0, 255}},
        {"teal", true, {0, 128, 128, 255}},
        {"aqua", true, {0, 255, 255, 255}},
        {"fuchsia", true, {255, 0, 255, 255}},
        {"lime", true, {0, 255, 0, 255}},
        {"green", true, {0, 128, 0, 255}},
        {"", false, {}},
        {"#", false, {}},
        {"#12", false, {}},
        {"#12345", false, {}},
        {"#1234567", false, {}},
        {"#GG0000", false, {}},
        {"FF8000", false, {}},  // hex needs '#'
        {"gray", false, {}},    // not in the reference engine's list
        {"red ", false, {}},
        {"#FF 000", false, {}},
    };
    for (const Case& c : cases) {
        // This start value matches no expected colour in the table, so a write on a failed parse
        // would be noticed.
        Color32 out{1, 2, 3, 4};
        EXPECT_EQ(ColorUtility::TryParseHtmlString(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.out : Color32(1, 2, 3, 4)) << c.text;  // untouched on failure
    }
    Color f;
    ASSERT_TRUE(ColorUtility::TryParseHtmlString("#FF800080", f));
    EXPECT_FLOAT_EQ(f.r, 1.0f);
    // Hex 80 is 128, so the channel becomes 128/255, about 0.502, and not exactly 0.5.
    EXPECT_FLOAT_EQ(f.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(f.a, 128.0f / 255.0f);
}

TEST(ColorUtility, FormatsHex) {
    EXPECT_EQ(ColorUtility::ToHtmlStringRGB({1.0f, 0.5f, 0.0f}), "FF8000");  // 127.5 -> 128 (even)
    // Alpha comes last: 0.2 x 255 = 51, which is 33 in hex.
    EXPECT_EQ(ColorUtility::ToHtmlStringRGBA({1.0f, 0.5f, 0.0f, 0.2f}), "FF800033");
    EXPECT_EQ(ColorUtility::ToHtmlStringRGB({2.0f, -1.0f, 0.0f}), "FF0000");  // clamped
    Color c;
    std::string html = "#";  // (not "#" + string: GCC 12 -Wrestrict false positive)
    // These channels are 51, 102, 153 and 204 as bytes, all whole numbers, so rounding to two hex
    // digits loses nothing on the way back.
    html += ColorUtility::ToHtmlStringRGBA({0.2f, 0.4f, 0.6f, 0.8f});
    ASSERT_TRUE(ColorUtility::TryParseHtmlString(html, c));
    EXPECT_EQ(c, Color(0.2f, 0.4f, 0.6f, 0.8f));
}

TEST(Color, ConversionsAndArithmetic) {
    EXPECT_EQ(Color(1, 0, 0), Color::red());
    // A default colour has alpha 0, while the three-argument constructor sets it to 1.
    EXPECT_EQ(Color().a, 0.0f);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
    Color32 c = Color(0.5f, 1.5f, -0.2f, 0.50196f);  // 127.5 -> 128, clamp, clamp, 128.0 -> 128
    EXPECT_EQ(c, Color32(128, 255, 0, 128));
    Color back = Color32(51, 102, 153, 255);
    EXPECT_EQ(back, Color(0.2f, 0.4f, 0.6f, 1.0f));
    // Lerp limits t = 2 to 1 and stops at white. The unclamped form goes on past its end point: 0
    // + 2 x 0.5 = 1, again white.
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2.0f), Color::white());
    EXPECT_EQ(Color::LerpUnclamped(Color::black(), Color::gray(), 2.0f), Color::white());
    // Alpha is added like the other channels and is not limited: 1 + 1 = 2.
    EXPECT_EQ(Color::red() + Color::green(), Color(1, 1, 0, 2));
    EXPECT_EQ(Color::white() * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(Color::white().grayscale(), 1.0f);
    EXPECT_FLOAT_EQ(Color::red().grayscale(), 0.299f);
    // The sRGB curve gives ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.21404.
    EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f).linear().r, 0.21404f, 1e-4f);
    EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f).linear().gamma().r, 0.5f, 1e-5f);
}

TEST(Color, HsvRoundTrip) {
    struct Case {
        Color rgb;
        float h, s, v;
    };
    // Hue is a fraction of a full turn. In the last row the maximum is green 0.4 and the minimum
    // 0.2, so v = 0.4, s = 0.2 / 0.4 = 0.5 and h = (2 + (0.3 - 0.2) / 0.2) / 6, about 0.41667.
    // Greys and black have no hue and report 0.
    const Case cases[] = {
        {Color::red(), 0, 1, 1},
        {Color::green(), 1.0f / 3, 1, 1},
        {Color::blue(), 2.0f / 3, 1, 1},
        {{1, 0, 1}, 5.0f / 6, 1, 1},
        {{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f},
        {Color::black(), 0, 0, 0},
        {{0.2f, 0.4f, 0.3f}, 0.41666f, 0.5f, 0.4f},
    };
    for (const Case& c : cases) {
        float h, s, v;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-4f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        // HSV carries no alpha, so the result is compared with alpha 1.
        EXPECT_EQ(Color::HSVToRGB(h, s, v), Color(c.rgb.r, c.rgb.g, c.rgb.b, 1.0f));
    }
    EXPECT_EQ(Color::HSVToRGB(1.0f, 1.0f, 1.0f), Color::red());  // h = 1 wraps (case 6)
    // At hue 0 red equals v, so the last argument decides whether 2 is kept or limited to 1.
    EXPECT_EQ(Color::HSVToRGB(0.0f, 0.5f, 2.0f, true).r, 2.0f);
    EXPECT_EQ(Color::HSVToRGB(0.0f, 0.5f, 2.0f, false).r, 1.0f);
}

}  // namespace
}  // namespace engine
