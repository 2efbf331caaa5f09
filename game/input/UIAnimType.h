#pragma once
// The kinds of show/hide animation of a UI element, shared by the screens' animation builders
// (ClipBuilders.h) and their design-side description (AutomaticAnimation.h). Stored as these
// numbers in scene data and spelled as these names in controller files.

#include <optional>
#include <string_view>

enum class UIAnimType : int { SCALE = 0, SLIDE = 1, ROT_SCALE = 2, ROTATE = 3, FADE = 4 };

// The kind a controller file names ("SCALE", ...), or none.
std::optional<UIAnimType> UIAnimTypeFromName(std::string_view name);
