#pragma once
// The look every screen shares: one palette, the type sizes, and the sprites of
// content/textures/ui (written by tools/uigen). Screens are authored as templates under
// content/templates/ui that use these values; code that colours UI at run time (buttons by
// style, bars, the target marker) takes them from here so that both agree.

#include "engine/core/math/Color.h"

namespace UIStyle {

// Palette: saturated toy colours over a deep indigo, with a dark ink for outlines.
inline constexpr engine::Color kInk{0.09f, 0.07f, 0.2f, 1.f};
inline constexpr engine::Color kPanel{0.16f, 0.18f, 0.4f, 0.94f};
inline constexpr engine::Color kPanelLight{0.27f, 0.31f, 0.6f, 1.f};
inline constexpr engine::Color kOrange{1.f, 0.55f, 0.12f, 1.f};
inline constexpr engine::Color kGreen{0.33f, 0.82f, 0.3f, 1.f};
inline constexpr engine::Color kBlue{0.22f, 0.6f, 1.f, 1.f};
inline constexpr engine::Color kRed{0.95f, 0.27f, 0.3f, 1.f};
inline constexpr engine::Color kYellow{1.f, 0.84f, 0.22f, 1.f};
inline constexpr engine::Color kCyan{0.35f, 0.9f, 1.f, 1.f};
inline constexpr engine::Color kWhite{1.f, 1.f, 1.f, 1.f};
inline constexpr engine::Color kDisabled{0.55f, 0.57f, 0.66f, 1.f};

// Button styles, by what the button does.
enum class ButtonStyle : int {
    PRIMARY = 0,    // the main action of a screen (orange)
    POSITIVE = 1,   // collect, buy, claim (green)
    SECONDARY = 2,  // shops, garage, map (blue)
    DANGER = 3,     // reset, skip, the bomb (red)
    QUIET = 4,      // later, no thanks (indigo)
};

inline constexpr engine::Color ButtonColor(ButtonStyle style) {
    switch (style) {
        case ButtonStyle::PRIMARY:
            return kOrange;
        case ButtonStyle::POSITIVE:
            return kGreen;
        case ButtonStyle::SECONDARY:
            return kBlue;
        case ButtonStyle::DANGER:
            return kRed;
        case ButtonStyle::QUIET:
            return kPanelLight;
    }
    return kOrange;
}

// Type sizes in canvas units (the canvases scale from a 1280 x 720 reference).
inline constexpr int kTitleSize = 64;
inline constexpr int kButtonTextSize = 40;
inline constexpr int kMoneySize = 44;
inline constexpr int kBodySize = 28;
// Outline width of bold numbers and titles, in canvas units.
inline constexpr float kOutline = 3.f;

// How far a button's face sinks while it is held down (canvas units).
inline constexpr float kPressSink = 6.f;

inline constexpr const char* kButtonSprite = "textures/ui/button.png";
inline constexpr const char* kButtonPressedSprite = "textures/ui/button_pressed.png";

}  // namespace UIStyle
