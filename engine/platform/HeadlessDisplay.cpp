// Headless back end: a surfaceless EGL context on Mesa. Nothing is shown; the renderer's
// offscreen target is the frame.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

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

}  // namespace

namespace detail {

std::unique_ptr<Display> CreateHeadlessDisplay(const DisplayOptions& options, std::string& error) {
    const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!exts || std::string(exts).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
        error = "EGL has no surfaceless platform";
        return nullptr;
    }
    EGLDisplay dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (dpy == EGL_NO_DISPLAY) {
        error = EglErrorText("eglGetPlatformDisplay");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(dpy, &major, &minor)) {
        error = EglErrorText("eglInitialize");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = EglErrorText("eglBindAPI");
        eglTerminate(dpy);
        return nullptr;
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
        error = EglErrorText("eglCreateContext (GL 3.3 core)");
        eglTerminate(dpy);
        return nullptr;
    }
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        error = EglErrorText("eglMakeCurrent");
        eglDestroyContext(dpy, ctx);
        eglTerminate(dpy);
        return nullptr;
    }
    Screen::SetCurrentSize(options.width, options.height);
    return std::make_unique<HeadlessDisplay>(dpy, ctx);
}

}  // namespace detail
}  // namespace engine
