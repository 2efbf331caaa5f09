#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/data/Content.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/storage/Settings.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/SettingsSystem.h"
#include "sdk/core/Core.h"

namespace crashcar {
namespace {
// Until the crash arena exists, the scene that shows the most: cars, lights, effects and a camera.
constexpr const char* kDefaultScene = "render_sample";

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", s);
    return text;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "crashcar: %s\n", message.c_str());
    return 2;
}

// The scenes of the content folder, by name, sorted.
std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(engine::Content::Directory()) / "scenes", ec))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}
}  // namespace

int RunApp(const AppOptions& options) {
    AppOptions o = options;
    if (!o.contentDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.contentDir, ec))
            return Fail("--content: there is no folder '" + o.contentDir + "'");
        engine::Content::SetDirectory(o.contentDir);
    }
    // A screenshot the run cannot reach is a mistake in the command, not something to skip.
    for (const Screenshot& s : o.screenshots)
        if (o.seconds && s.at > *o.seconds + 1e-9)
            return Fail("--screenshot " + s.file + " --at " + Seconds(s.at) + ": the run ends at " +
                        Seconds(*o.seconds) + " (--seconds)");

    // A replay runs the recorded scene with the recorded seed, screen size and time steps.
    std::unique_ptr<engine::InputRecording> replay;
    if (!o.replayFile.empty()) {
        std::string error;
        replay = engine::InputRecording::Replay(o.replayFile, &error);
        if (!replay) return Fail(error);
        o.scene = replay->header().scene;
        o.seed = replay->header().seed;
        o.width = replay->header().width;
        o.height = replay->header().height;
    }
    // A recorded run needs a known seed to be run again.
    if (!o.recordFile.empty() && !o.seed) o.seed = static_cast<int>(std::random_device{}() & 0x7fffffff);

    engine::RuntimeOptions ro;
    // Headless runs are deterministic: a virtual clock and no window. Windowed runs pace to
    // the wall clock; a replay takes its steps from the recording, in a window too.
    ro.headless = o.headless || !DisplayAvailable();
    ro.virtualClock = ro.headless || replay;
    ro.seed = o.seed;
    engine::Screen::SetResolution(o.width, o.height);
    engine::Runtime rt(ro);
    engine::SettingsSystem::Find()->SetDataDirectory(o.dataDir.empty() ? engine::DefaultDataDirectory().string()
                                                                        : o.dataDir);
    // Graphics quality is a stored choice of the player's: shadows on or off, and the samples
    // per pixel of anti-aliasing (1 turns it off).
    engine::RenderSettings::SetShadows(engine::Settings::GetInt("graphics.shadows", 1) != 0);
    engine::RenderSettings::SetAntiAliasing(engine::Settings::GetInt("graphics.antialiasing", 4));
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
    if (!o.recordFile.empty()) {
        std::string error;
        auto recorder = engine::InputRecording::Record(
            o.recordFile, engine::InputRecording::Header{scene, *o.seed, o.width, o.height}, &error);
        if (!recorder) return Fail(error);
        recorder->Start();
        rt.AddSystem(std::move(recorder));
    }
    engine::InputRecording* replaying = replay.get();
    if (replay) {
        replay->Start();
        rt.AddSystem(std::move(replay));
    }
    // Loading the GL driver takes a good part of a headless start: the context is made on a
    // worker while the scene is read, and the render system takes it over below.
    std::optional<engine::HeadlessPreparation> graphics;
    if (ro.headless && engine::RenderSystem::drawingEnabled()) graphics.emplace();
    std::string error;
    if (!engine::SceneManager::LoadSceneNow(scene, engine::LoadSceneMode::Single, &error))
        return Fail(error.empty() ? "cannot load scene '" + scene + "'" : error);
    // The SDK's core services (logger, diagnostics switch, routine host, consent...) start with
    // the first scene, before its first frame (unless a component of the scene started the SDK).
    if (!Lumenor::Core::IsInitialized() && !Lumenor::Core::IsInitializing()) Lumenor::Core::Initialize();

    // The window (or the headless target) exists before the first frame, so that one is drawn.
    rt.RequireSystem<engine::RenderSystem>();

    const double end = o.seconds ? *o.seconds : -1;
    int frames = 0;
    std::vector<bool> shot(o.screenshots.size(), false);
    int status = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    while (!engine::Application::isQuitting()) {
        if (o.frames && frames >= *o.frames) break;
        if (end >= 0 && engine::Time::realtimeSinceStartupAsDouble() >= end - 1e-9) break;
        std::optional<double> step;
        if (replaying) {
            step = replaying->NextDelta();
            if (!step) break;  // every recorded frame ran
        }
        rt.Frame(step);
        ++frames;
        // A replay in a window goes at the recorded speed.
        if (replaying && !ro.headless)
            std::this_thread::sleep_until(wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(
                                                              engine::Time::realtimeSinceStartupAsDouble())));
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
    for (size_t i = 0; i < o.screenshots.size(); ++i)
        if (!shot[i])
            status = Fail("--screenshot " + o.screenshots[i].file + " --at " + Seconds(o.screenshots[i].at) +
                          ": the run ended at " + Seconds(engine::Time::realtimeSinceStartupAsDouble()) +
                          ", before that time");
    Lumenor::Core::Deinitialize();

    nlohmann::json summary = {{"scene", scene},
                              {"frames", engine::Time::frameCount()},
                              {"realSeconds", engine::Time::realtimeSinceStartupAsDouble()},
                              {"gameSeconds", engine::Time::timeAsDouble()}};
    if (o.seed) summary["seed"] = *o.seed;
    if (std::string traceError; !engine::Trace::Close(summary, &traceError)) status = Fail(traceError);
    std::printf("crashcar: scene %s, %d frames, %.2f s real, %.2f s game\n", scene.c_str(), engine::Time::frameCount(),
                engine::Time::realtimeSinceStartupAsDouble(), engine::Time::timeAsDouble());
    return status;
}

int Main(const std::vector<std::string>& args) {
    AppOptions o;
    std::string error;
    if (!ParseOptions(args, o, error)) return Fail(error);
    if (o.help) {
        std::fputs(UsageText(), stdout);
        std::error_code ec;
        if (!o.contentDir.empty() && std::filesystem::is_directory(o.contentDir, ec))
            engine::Content::SetDirectory(o.contentDir);
        const auto scenes = SceneNames();
        std::string list;
        for (auto& s : scenes) list += (list.empty() ? "" : ", ") + s;
        std::printf("\nscenes (--scene NAME) in %s/scenes: %s\n", engine::Content::Directory().c_str(),
                    scenes.empty() ? "none found" : list.c_str());
        return 0;
    }
    return RunApp(o);
}

}  // namespace crashcar
