#pragma once
// How deeply arrays and objects nest in JSON text (strings skipped), counted in one pass before
// any parser recurses through a hostile file. Stops counting once `limit` is passed, so the
// answer is at most limit + 1.

#include <algorithm>
#include <string_view>

namespace engine {

inline int JsonNesting(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace engine
