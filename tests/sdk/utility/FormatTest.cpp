/*
 * Runs Format over a table of format strings and arguments, covering specifiers, alignment, enums
 * and malformed placeholders, which stay in the output as written.
 */
#include <gtest/gtest.h>

#include "sdk/utility/Format.h"

using Lumenor::Utility::Format;
using Lumenor::Utility::FormatArg;

namespace demo {
enum class Color { Red, Green };
// Format picks this up for Color, which therefore prints as a name; Plain has no such function and
// prints its number, 3.
std::string ToString(Color c) {
    return c == Color::Red ? "Red" : "Green";
}
enum class Plain { A = 3 };
}  // namespace demo

namespace {

TEST(FormatTest, PlaceholdersSpecifiersAndMalformedFormats) {
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        const char* expected;
    };
    std::string owned = "str";
    // Precision rounds, so 1234567.26 with N1 gives 1,234,567.3. A positive width pads on the left
    // and a negative one on the right.
    const Case cases[] = {
        {"{0} {1}", {1, "b"}, "1 b"},
        {"{1}{0}{1}", {'x', std::string_view("y")}, "yxy"},
        {"{{literal}} {0}", {5}, "{literal} 5"},
        {"{0:F2}|{0:F0}|{1:D4}|{2:X}|{2:x4}|{3:N1}",
         {3.14159, 42, 255u, 1234567.26},
         "3.14|3|0042|FF|00ff|1,234,567.3"},
        {"[{0,5}][{0,-5}]", {"ab"}, "[   ab][ab   ]"},
        {"{0} {1} {2}", {true, nullptr, owned}, "True  str"},
        {"{0} {1}", {demo::Color::Green, demo::Plain::A}, "Green 3"},
        {"{0}", {-7.5f}, "-7.5"},
        {"{2}", {1}, "{2}"},          // missing argument: unchanged
        {"open {0", {1}, "open {0"},  // unclosed
        {"stray } brace", {1}, "stray } brace"},
        {"{x}", {1}, "{x}"},
        {"no placeholders", {}, "no placeholders"},
    };
    for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

}  // namespace
