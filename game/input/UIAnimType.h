#pragma once
// The kinds of show/hide animation of a UI element and the timings of a layer of them, shared by
// the screens' animation builders (ClipBuilders.h) and their design-side description
// (AutomaticAnimation.h). Kinds are stored as these numbers in scene data and spelled as these
// names in controller files.

#include <optional>
#include <string_view>

enum class UIAnimType : int { SCALE = 0, SLIDE = 1, ROT_SCALE = 2, ROTATE = 3, FADE = 4 };

// The kind a controller file names ("SCALE", ...), or none.
std::optional<UIAnimType> UIAnimTypeFromName(std::string_view name);

// How a layer's elements move: each starts `defaultShowDelay` after the previous one when shown
// (`defaultHideDelay` when hidden), moves for `defaultShowDuration` (`defaultHideDuration`),
// turns by `defaultRotationAmount` degrees and overshoots to `defaultOverscaleAmount` of its size.
struct UIAnimTimings {
    float defaultShowDelay = 0.25f;
    float defaultHideDelay = 0.1f;
    float defaultShowDuration = 0.5f;
    float defaultHideDuration = 0.25f;
    float defaultRotationAmount = -180.f;
    float defaultOverscaleAmount = 1.25f;
};
