/*
 * Keeps the screen size in two process-wide ints; a pair with either value below 1 is ignored
 * whole.
 */
#include "engine/platform/Screen.h"

#include "engine/platform/Display.h"

namespace engine {
namespace {
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
int g_width = kDefaultWidth;
int g_height = kDefaultHeight;
}  // namespace

int Screen::width() {
    return g_width;
}
int Screen::height() {
    return g_height;
}
float Screen::dpi() {
    return 96.f;
}

void Screen::SetResolution(int width, int height) {
    if (width < 1 || height < 1) return;
    g_width = width;
    g_height = height;
    // Runs after the store because a display may answer through SetCurrentSize, and its real size
    // must win.
    if (Display* d = Display::Current()) d->RequestSize(width, height);
}

void Screen::SetCurrentSize(int width, int height) {
    if (width < 1 || height < 1) return;
    g_width = width;
    g_height = height;
}

}  // namespace engine
