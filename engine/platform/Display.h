#pragma once
// Where frames go: an SDL window with its GL context, or a surfaceless EGL context for
// headless runs. The renderer draws into its own offscreen target in both cases (same code
// path); a window back end copies that target to the window on Present.
//
// Create() picks the back end: headless when asked for, or when no real display is available
// (SDL's offscreen or dummy video drivers count as "no display" unless SDL_VIDEODRIVER names
// them explicitly); otherwise a window.
//
// Must not: know about scenes or renderers; block the game thread except for frame pacing.

#include <memory>
#include <string>

namespace engine {

struct DisplayOptions {
    bool headless = true;
    int width = 1280;
    int height = 720;
    std::string title = "crashcar";
};

class Display {
public:
    enum class Kind { Window, Headless };

    virtual ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // A display with a current GL 3.3 core context, or null with `error` set.
    static std::unique_ptr<Display> Create(const DisplayOptions& options, std::string& error);
    // The display that exists now (at most one), or null.
    static Display* Current();

    virtual Kind kind() const = 0;
    // e.g. "window (x11)", "headless EGL", followed by the GL renderer.
    virtual std::string description() const = 0;

    // Window, mouse and touch events: pointer events go to the input queue (Input::QueueEvent), focus and
    // minimise to the runtime (focus/pause), a close request to Application::Quit.
    virtual void PumpEvents() {}
    // Shows the frame held in framebuffer `fbo` (size w × h) and paces to the target frame
    // rate (windowed only; headless never waits).
    virtual void Present(unsigned fbo, int w, int h) = 0;
    virtual void RequestSize(int w, int h) { (void)w, (void)h; }
    // Vsync on when the target frame rate is unset; re-read when it changes.
    virtual void SetVSync(bool on) { (void)on; }

protected:
    Display();
};

namespace detail {
std::unique_ptr<Display> CreateWindowDisplay(const DisplayOptions& options, std::string& error);
std::unique_ptr<Display> CreateHeadlessDisplay(const DisplayOptions& options, std::string& error);
std::string GlRendererName();
}  // namespace detail

// The headless back end's GL context, made on a worker thread: loading the GL driver takes a
// good part of a start, so a program can begin it before reading its first scene. The next
// Display::Create of a headless display takes the context over (waiting for the worker if need
// be) and makes it current on its own thread; a context never taken goes with this object. The
// worker makes no GL call and makes nothing current, so GL stays on the game thread. At most
// one at a time.
class HeadlessPreparation {
public:
    HeadlessPreparation();
    ~HeadlessPreparation();
    HeadlessPreparation(const HeadlessPreparation&) = delete;
    HeadlessPreparation& operator=(const HeadlessPreparation&) = delete;

private:
    friend std::unique_ptr<Display> detail::CreateHeadlessDisplay(const DisplayOptions&, std::string&);
    struct Made;
    std::unique_ptr<Made> made_;
};

}  // namespace engine
