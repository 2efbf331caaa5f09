// Window back end: an SDL window with a GL 3.3 core context. The renderer's offscreen frame
// is blitted to the window's back buffer, so what a window shows and what a screenshot holds
// are the same pixels.

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Display.h"
#include "engine/platform/GL.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SharedLibrary.h"

namespace engine {
namespace {

// SDL, and the window system, sound and input libraries it brings, open with the first window:
// headless runs never need them, and linked in they would cost every start its share of the
// dynamic loader's work.
#define CRASHCAR_SDL_FUNCTIONS(X) \
    X(SDL_CreateWindow)           \
    X(SDL_DestroyWindow)          \
    X(SDL_GL_CreateContext)       \
    X(SDL_GL_DeleteContext)       \
    X(SDL_GL_GetDrawableSize)     \
    X(SDL_GL_LoadLibrary)         \
    X(SDL_GL_MakeCurrent)         \
    X(SDL_GL_SetAttribute)        \
    X(SDL_GL_SetSwapInterval)     \
    X(SDL_GL_SwapWindow)          \
    X(SDL_GetCurrentDisplayMode)  \
    X(SDL_GetCurrentVideoDriver)  \
    X(SDL_GetError)               \
    X(SDL_GetMouseState)          \
    X(SDL_GetWindowDisplayIndex)  \
    X(SDL_GetWindowSize)          \
    X(SDL_InitSubSystem)          \
    X(SDL_PollEvent)              \
    X(SDL_QuitSubSystem)          \
    X(SDL_SetWindowSize)

struct SdlLibrary {
#define CRASHCAR_SDL_POINTER(name) decltype(&::name) name = nullptr;
    CRASHCAR_SDL_FUNCTIONS(CRASHCAR_SDL_POINTER)
#undef CRASHCAR_SDL_POINTER
    std::string error;  // empty once every function was found
};

SdlLibrary OpenSdl() {
    SdlLibrary sdl;
    SharedLibrary library;
    if (!library.Open("libSDL2-2.0.so.0")) {
        sdl.error = "cannot load SDL (" + library.error() + ")";
        return sdl;
    }
#define CRASHCAR_SDL_LOOKUP(name)                                         \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(library.Find(#name)); \
    if (!sdl.name) {                                                      \
        sdl.error = "cannot load SDL (" + library.error() + ")";          \
        return sdl;                                                       \
    }
    CRASHCAR_SDL_FUNCTIONS(CRASHCAR_SDL_LOOKUP)
#undef CRASHCAR_SDL_LOOKUP
    return sdl;
}

// Opened by the first window of the process (windows are made on the game thread).
const SdlLibrary& Sdl() {
    static const SdlLibrary sdl = OpenSdl();
    return sdl;
}

class WindowDisplay final : public Display {
public:
    WindowDisplay(SDL_Window* w, SDL_GLContext ctx, std::string driver)
        : window_(w), ctx_(ctx), driver_(std::move(driver)) {
        UpdateSize();
        lastPresent_ = std::chrono::steady_clock::now();
    }
    ~WindowDisplay() override {
        Sdl().SDL_GL_DeleteContext(ctx_);
        Sdl().SDL_DestroyWindow(window_);
        // Video and the GL library stay loaded for the rest of the process (see Create), so a
        // later runtime does not unload and reload the driver.
    }
    Kind kind() const override { return Kind::Window; }
    std::string description() const override {
        return "window (" + driver_ + ", " + detail::GlRendererName() + ")";
    }

    void PumpEvents() override {
        SDL_Event e;
        while (Sdl().SDL_PollEvent(&e)) Handle(e);
    }

    void Present(unsigned fbo, int w, int h) override {
        int dw = 0, dh = 0;
        Sdl().SDL_GL_GetDrawableSize(window_, &dw, &dh);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Sdl().SDL_GL_SwapWindow(window_);
        Pace();
    }

    void RequestSize(int w, int h) override {
        Sdl().SDL_SetWindowSize(window_, w, h);
        UpdateSize();
    }

    void SetVSync(bool on) override { Sdl().SDL_GL_SetSwapInterval(on ? 1 : 0); }

private:
    void UpdateSize() {
        int dw = 0, dh = 0;
        Sdl().SDL_GL_GetDrawableSize(window_, &dw, &dh);
        int ww = 0, wh = 0;
        Sdl().SDL_GetWindowSize(window_, &ww, &wh);
        scaleX_ = ww > 0 ? float(dw) / float(ww) : 1.f;
        scaleY_ = wh > 0 ? float(dh) / float(wh) : 1.f;
        Screen::SetCurrentSize(dw, dh);
    }

    // Window coordinates (top left, points) to screen pixels from the bottom left.
    Vector2 ToScreen(float x, float y) const { return {x * scaleX_, float(Screen::height()) - y * scaleY_}; }

    int FingerSlot(SDL_FingerID id, bool allocate) {
        auto it = fingers_.find(id);
        if (it != fingers_.end()) return it->second;
        if (!allocate) return -1;
        int slot = 0;
        for (bool used = true; used; ++slot) {
            used = false;
            for (auto& [_, s] : fingers_)
                if (s == slot) used = true;
            if (!used) break;
        }
        fingers_[id] = slot;
        return slot;
    }

    void Handle(const SDL_Event& e) {
        using K = PointerEvent::Kind;
        switch (e.type) {
            case SDL_QUIT:
                Application::Quit();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        UpdateSize();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        SendFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        SendFocus(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        SendPause(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        SendPause(false);
                        break;
                    default:
                        break;
                }
                break;
            // Touches also arrive as synthetic mouse events; those are skipped.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                Forward(e.type == SDL_MOUSEBUTTONDOWN ? K::Down : K::Up,
                        ToScreen(float(e.button.x), float(e.button.y)), {}, kMouse);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                Forward(K::Move, ToScreen(float(e.motion.x), float(e.motion.y)), {}, kMouse);
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                int mx = 0, my = 0;
                Sdl().SDL_GetMouseState(&mx, &my);
                Forward(K::Scroll, ToScreen(float(mx), float(my)), {float(e.wheel.x), float(e.wheel.y)},
                        kMouse);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int slot = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (slot < 0) break;
                // Finger coordinates are 0..1 of the window, top left.
                Vector2 p{e.tfinger.x * float(Screen::width()),
                          (1.f - e.tfinger.y) * float(Screen::height())};
                K kind = e.type == SDL_FINGERDOWN ? K::Down : e.type == SDL_FINGERUP ? K::Up : K::Move;
                Forward(kind, p, {}, slot);
                if (kind == K::Up) fingers_.erase(e.tfinger.fingerId);
                break;
            }
            default:
                break;
        }
    }

    static constexpr int kMouse = -1;
    static void Forward(PointerEvent::Kind kind, Vector2 pos, Vector2 scroll, int id) {
        PointerEvent p;
        p.kind = kind;
        p.position = pos;
        p.scroll = scroll;
        p.touchId = id;
        Input::QueueEvent(p);
    }
    static void SendFocus(bool f) {
        if (Runtime::Exists()) Runtime::Current().SendApplicationFocus(f);
    }
    static void SendPause(bool p) {
        if (Runtime::Exists()) Runtime::Current().SendApplicationPause(p);
    }

    // With a target frame rate, wait out the rest of its interval; otherwise vsync paces, and
    // where vsync does not block (no support, a virtual display) the display's refresh rate caps
    // the frames (60 when unknown), a little above it so a working vsync never waits twice.
    void Pace() {
        int fps = Application::targetFrameRate();
        if (fps != lastFps_) {
            SetVSync(fps <= 0);
            lastFps_ = fps;
        }
        auto now = std::chrono::steady_clock::now();
        const double rate = fps > 0 ? fps : DisplayRate() * 1.05;
        {
            auto interval = std::chrono::duration<double>(1.0 / rate);
            auto due =
                lastPresent_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
            if (due > now) {
                std::this_thread::sleep_until(due);
                now = due;
            }
        }
        lastPresent_ = now;
    }

    double DisplayRate() {
        if (displayRate_ <= 0) {
            SDL_DisplayMode mode;
            const int index = Sdl().SDL_GetWindowDisplayIndex(window_);
            displayRate_ =
                index >= 0 && Sdl().SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0
                    ? mode.refresh_rate
                    : 60.0;
        }
        return displayRate_;
    }

    SDL_Window* window_;
    SDL_GLContext ctx_;
    double displayRate_ = 0;
    std::string driver_;
    float scaleX_ = 1.f, scaleY_ = 1.f;
    std::unordered_map<SDL_FingerID, int> fingers_;
    std::chrono::steady_clock::time_point lastPresent_;
    int lastFps_ = -2;
};

}  // namespace

namespace detail {

std::unique_ptr<Display> CreateWindowDisplay(const DisplayOptions& options, std::string& error) {
    if (!Sdl().error.empty()) {
        error = Sdl().error;
        return nullptr;
    }
    if (Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + Sdl().SDL_GetError();
        return nullptr;
    }
    std::string driver = Sdl().SDL_GetCurrentVideoDriver() ? Sdl().SDL_GetCurrentVideoDriver() : "?";
    // SDL falls back to drivers that show nothing; those count as a display only when asked
    // for by name (the same window code path then runs without a screen).
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display";
        return nullptr;
    }
    static bool glLoaded = false;
    if (!glLoaded) {
        if (Sdl().SDL_GL_LoadLibrary(nullptr) != 0) {
            error = std::string("GL library: ") + Sdl().SDL_GetError();
            Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        glLoaded = true;
    } else {
        // One initialisation is kept for the process.
        Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    Sdl().SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    Sdl().SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Sdl().SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_Window* w = Sdl().SDL_CreateWindow(
        options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w) {
        error = std::string("SDL window: ") + Sdl().SDL_GetError();
        Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext ctx = Sdl().SDL_GL_CreateContext(w);
    if (!ctx) {
        error = std::string("GL 3.3 core context: ") + Sdl().SDL_GetError();
        Sdl().SDL_DestroyWindow(w);
        Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    Sdl().SDL_GL_MakeCurrent(w, ctx);
    return std::make_unique<WindowDisplay>(w, ctx, driver);
}

}  // namespace detail
}  // namespace engine
