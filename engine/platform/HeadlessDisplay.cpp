// Headless back end: a surfaceless EGL context on Mesa. Nothing is shown; the renderer's
// offscreen target is the frame.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cassert>
#include <cstdio>
#include <thread>

#include "engine/platform/Display.h"
#include "engine/platform/GL.h"
#include "engine/platform/Screen.h"

namespace engine {
namespace {

std::string EglErrorText(const char* what) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " failed (EGL error 0x%04x)", static_cast<unsigned>(eglGetError()));
    return std::string(what) + buf;
}

class HeadlessDisplay final : public Display {
public:
    HeadlessDisplay(EGLDisplay dpy, EGLContext ctx) : dpy_(dpy), ctx_(ctx) {}
    ~HeadlessDisplay() override {
        eglMakeCurrent(dpy_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(dpy_, ctx_);
        // The display stays initialised for the rest of the process: the next runtime gets it
        // back from eglGetPlatformDisplay, and the driver is not unloaded and reloaded.
    }
    Kind kind() const override { return Kind::Headless; }
    std::string description() const override { return "headless EGL (" + detail::GlRendererName() + ")"; }
    void Present(unsigned, int, int) override {}
    void RequestSize(int w, int h) override { Screen::SetCurrentSize(w, h); }

private:
    EGLDisplay dpy_;
    EGLContext ctx_;
};

// EGL's display and context without making anything current: the part of making a headless
// display that loads the driver, which may run on any thread.
struct EglContextParts {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLContext ctx = EGL_NO_CONTEXT;
    std::string error;
};

EglContextParts MakeEglContext() {
    EglContextParts c;
    const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!exts || std::string(exts).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
        c.error = "EGL has no surfaceless platform";
        return c;
    }
    EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) {
        c.error = EglErrorText("eglGetPlatformDisplay");
        return c;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
        c.error = EglErrorText("eglInitialize");
        return c;
    }
    // The bound API is the calling thread's: eglCreateContext below reads it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        c.error = EglErrorText("eglBindAPI");
        eglTerminate(dpy);
        return c;
    }
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                              3,
                              EGL_CONTEXT_MINOR_VERSION,
                              3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK,
                              EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                              EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (ctx == EGL_NO_CONTEXT) {
        c.error = EglErrorText("eglCreateContext (GL 3.3 core)");
        eglTerminate(dpy);
        return c;
    }
    c.dpy = dpy;
    c.ctx = ctx;
    return c;
}

HeadlessPreparation* g_headlessPreparation = nullptr;

}  // namespace

struct HeadlessPreparation::Made {
    std::thread worker;
    EglContextParts context;  // the worker's result; read once it has been joined
    bool taken = false;

    EglContextParts Take() {
        if (worker.joinable()) worker.join();
        taken = true;
        return context;
    }
};

HeadlessPreparation::HeadlessPreparation() : made_(std::make_unique<Made>()) {
    assert(!g_headlessPreparation && "one headless preparation at a time");
    g_headlessPreparation = this;
    Made* made = made_.get();
    made->worker = std::thread([made] { made->context = MakeEglContext(); });
}

HeadlessPreparation::~HeadlessPreparation() {
    if (g_headlessPreparation == this) g_headlessPreparation = nullptr;
    if (made_->taken) return;
    EglContextParts c = made_->Take();
    // Like a display's own context: the EGL display stays initialised for the process.
    if (c.ctx != EGL_NO_CONTEXT) eglDestroyContext(c.dpy, c.ctx);
}

namespace detail {

std::unique_ptr<Display> CreateHeadlessDisplay(const DisplayOptions& options, std::string& error) {
    EglContextParts c;
    if (g_headlessPreparation) {
        c = g_headlessPreparation->made_->Take();
        g_headlessPreparation = nullptr;
    } else {
        c = MakeEglContext();
    }
    if (c.ctx == EGL_NO_CONTEXT) {
        error = c.error;
        return nullptr;
    }
    // This thread's bound API, for the context made current here (it may come from a worker).
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglErrorText("eglBindAPI");
        eglDestroyContext(c.dpy, c.ctx);
        eglTerminate(c.dpy);
        return nullptr;
    }
    if (!eglMakeCurrent(c.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, c.ctx)) {
        error = EglErrorText("eglMakeCurrent");
        eglDestroyContext(c.dpy, c.ctx);
        eglTerminate(c.dpy);
        return nullptr;
    }
    Screen::SetCurrentSize(options.width, options.height);
    return std::make_unique<HeadlessDisplay>(c.dpy, c.ctx);
}

}  // namespace detail
}  // namespace engine
