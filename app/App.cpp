#include "app/App.h"

#include <cstdio>
#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/data/Content.h"
#include "engine/input/InputScript.h"
#include "engine/storage/SettingsStore.h"

namespace crashcar {
namespace {
constexpr const char* kDefaultScene = "sample";

int Fail(const std::string& message) {
    std::fprintf(stderr, "crashcar: %s\n", message.c_str());
    return 2;
}
}  // namespace

int RunApp(const AppOptions& o) {
    if (!o.contentDir.empty()) engine::Content::SetDirectory(o.contentDir);
    engine::RuntimeOptions ro;
    ro.headless = true;  // the window back end joins with the renderer
    ro.virtualClock = ro.headless;
    ro.seed = o.seed;
    ro.dataDir = o.dataDir.empty() ? engine::DefaultDataDirectory().string() : o.dataDir;
    engine::Runtime rt(ro);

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

    const double end = o.seconds ? *o.seconds : -1;
    int frames = 0;
    while (!engine::Application::isQuitting()) {
        if (o.frames && frames >= *o.frames) break;
        if (end >= 0 && engine::Time::realtimeSinceStartupAsDouble() >= end - 1e-9) break;
        rt.Frame();
        ++frames;
    }
    rt.SendApplicationQuit();

    nlohmann::json summary = {{"scene", scene},
                              {"frames", engine::Time::frameCount()},
                              {"realSeconds", engine::Time::realtimeSinceStartupAsDouble()},
                              {"gameSeconds", engine::Time::timeAsDouble()}};
    if (o.seed) summary["seed"] = *o.seed;
    engine::Trace::Close(summary);
    if (ro.headless) {
        std::printf("crashcar: scene %s, %d frames, %.2f s real, %.2f s game\n", scene.c_str(),
                    engine::Time::frameCount(), engine::Time::realtimeSinceStartupAsDouble(),
                    engine::Time::timeAsDouble());
    }
    return 0;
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
