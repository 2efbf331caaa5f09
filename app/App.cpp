#include "app/App.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/data/Content.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/SettingsStore.h"

namespace crashcar {
namespace {
constexpr const char* kDefaultScene = "sample";

int Fail(const std::string& message) {
    std::fprintf(stderr, "crashcar: %s\n", message.c_str());
    return 2;
}

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
}  // namespace

int RunApp(const AppOptions& o) {
    if (!o.contentDir.empty()) engine::Content::SetDirectory(o.contentDir);
    engine::RuntimeOptions ro;
    // Headless runs are deterministic: a virtual clock and no window. Windowed runs pace to
    // the wall clock.
    ro.headless = o.headless || !DisplayAvailable();
    ro.virtualClock = ro.headless;
    ro.seed = o.seed;
    ro.dataDir = o.dataDir.empty() ? engine::DefaultDataDirectory().string() : o.dataDir;
    engine::Screen::SetResolution(o.width, o.height);
    engine::Runtime rt(ro);
    engine::InputScript::SetScreenSize([] {
        return engine::Vector2(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    });

    if (!o.traceFile.empty()) {
        std::string error;
        if (!engine::Trace::Open(o.traceFile, &error)) return Fail(error);
    }
    if (!o.inputFile.empty()) {
        auto script = std::make_unique<engine::InputScript>();
        std::string error;
        if (!script->Load(o.inputFile, &error)) return Fail(error);
        rt.AddSystem(std::move(script));
    }
    const std::string scene = o.scene.empty() ? kDefaultScene : o.scene;
    std::string error;
    if (!engine::SceneManager::LoadSceneNow(scene, engine::LoadSceneMode::Single, &error))
        return Fail(error.empty() ? "cannot load scene '" + scene + "'" : error);

    // The window (or the headless target) exists before the first frame, so that one is drawn.
    rt.RequireSystem<engine::RenderSystem>();

    const double end = o.seconds ? *o.seconds : -1;
    int frames = 0;
    std::vector<bool> shot(o.screenshots.size(), false);
    int status = 0;
    while (!engine::Application::isQuitting()) {
        if (o.frames && frames >= *o.frames) break;
        if (end >= 0 && engine::Time::realtimeSinceStartupAsDouble() >= end - 1e-9) break;
        rt.Frame();
        ++frames;
        // A screenshot shows the first frame whose real time reaches its moment.
        for (size_t i = 0; i < o.screenshots.size(); ++i) {
            if (shot[i] || engine::Time::realtimeSinceStartupAsDouble() + 1e-9 < o.screenshots[i].at) continue;
            shot[i] = true;
            std::string shotError;
            if (!engine::Graphics::SaveScreenshot(o.screenshots[i].file, &shotError)) status = Fail(shotError);
            else if (engine::Trace::enabled())
                engine::Trace::Write("screenshot", {{"file", o.screenshots[i].file}});
        }
    }
    rt.SendApplicationQuit();

    nlohmann::json summary = {{"scene", scene},
                              {"frames", engine::Time::frameCount()},
                              {"realSeconds", engine::Time::realtimeSinceStartupAsDouble()},
                              {"gameSeconds", engine::Time::timeAsDouble()}};
    if (o.seed) summary["seed"] = *o.seed;
    if (std::string traceError; !engine::Trace::Close(summary, &traceError)) status = Fail(traceError);
    if (ro.headless) {
        std::printf("crashcar: scene %s, %d frames, %.2f s real, %.2f s game\n", scene.c_str(),
                    engine::Time::frameCount(), engine::Time::realtimeSinceStartupAsDouble(),
                    engine::Time::timeAsDouble());
    }
    return status;
}

int Main(const std::vector<std::string>& args) {
    AppOptions o;
    std::string error;
    if (!ParseOptions(args, o, error)) return Fail(error);
    if (o.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    return RunApp(o);
}

}  // namespace crashcar
