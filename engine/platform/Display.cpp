/*
 * Picks the back end and tracks the one live display: the base constructor registers the object
 * that a back end creates, and the destructor clears the pointer.
 */
#include "engine/platform/Display.h"

#include <cassert>

#include "engine/core/Debug.h"
#include "engine/platform/GL.h"

namespace engine {
namespace {
Display* g_current = nullptr;
}

Display::Display() {
    assert(!g_current && "one display at a time");
    g_current = this;
}

Display::~Display() {
    if (g_current == this) g_current = nullptr;
}

Display* Display::Current() {
    return g_current;
}

std::unique_ptr<Display> Display::Create(const DisplayOptions& options, std::string& error) {
    if (!options.headless) {
        // A window failure reaches only the log; `error` is left to the headless attempt, the last
        // one made.
        std::string windowError;
        if (auto d = detail::CreateWindowDisplay(options, windowError)) return d;
        Debug::Log("No window (" + windowError + "); rendering headless");
    }
    return detail::CreateHeadlessDisplay(options, error);
}

namespace detail {
std::string GlRendererName() {
    // glGetString gives null when no context is current, hence the "?" fallbacks.
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(r ? r : "?") + ", GL " + (v ? v : "?");
}
}  // namespace detail

}  // namespace engine
