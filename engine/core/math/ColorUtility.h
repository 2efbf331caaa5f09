#pragma once
// HTML colour strings. Parses "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hex
// digits in either case) and the reference engine's colour names (case-insensitive): red, cyan,
// blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white, silver, grey, black, orange,
// brown, maroon, green, olive, navy, teal, aqua, magenta. Anything else fails and leaves `out`
// untouched. Formats as upper-case hex without '#'.

#include <string>
#include <string_view>

#include "engine/core/math/Color.h"
#include "engine/core/math/Color32.h"

namespace engine {

struct ColorUtility {
    static bool TryParseHtmlString(std::string_view text, Color& out);
    static bool TryParseHtmlString(std::string_view text, Color32& out);
    static std::string ToHtmlStringRGB(Color c);
    static std::string ToHtmlStringRGBA(Color c);
};

}  // namespace engine
