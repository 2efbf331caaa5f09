#pragma once
// The size of the screen the game draws to, in pixels. The display back end sets it (window
// drawable size, or the headless target size); before any back end exists it holds the
// requested resolution (1280 × 720 unless the app asked for another one).

namespace engine {

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    // The resolution to use when the display is created (and, windowed, a window resize).
    // Values below 1 are ignored.
    static void SetResolution(int width, int height);

    // Back ends report the current drawable size.
    static void SetCurrentSize(int width, int height);
};

}  // namespace engine
