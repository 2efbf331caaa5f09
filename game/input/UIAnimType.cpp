/*
 * Finds the kind by walking a constant table; the comparison is exact and case-sensitive, so
 * "scale" or an empty name gives nullopt.
 */
#include "game/input/UIAnimType.h"

#include <utility>

std::optional<UIAnimType> UIAnimTypeFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, UIAnimType> kNames[] = {
        {"SCALE", UIAnimType::SCALE},   {"SLIDE", UIAnimType::SLIDE}, {"ROT_SCALE", UIAnimType::ROT_SCALE},
        {"ROTATE", UIAnimType::ROTATE}, {"FADE", UIAnimType::FADE},
    };
    for (auto [n, t] : kNames)
        if (n == name) return t;
    return std::nullopt;
}
