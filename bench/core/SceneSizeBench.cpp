// Loading and tearing down scenes of many root objects: both must grow linearly with the
// number of objects (the crash arena's levels and traffic are large scenes).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Content.h"

using namespace engine;

namespace {
namespace fs = std::filesystem;

// A content folder holding "scenes/big.json" with `count` root objects.
class BigScene {
public:
    // Writes the objects on a grid 100 wide: object 250 stands at x = 50, z = 2. The comma goes
    // before each entry but the first, which keeps the JSON valid for any count. The stream closes
    // when the constructor returns, so the file is complete before a benchmark loads it.
    explicit BigScene(int count)
        : dir_(fs::temp_directory_path() / ("crashcar-scene-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_ / "scenes");
        std::ofstream out(dir_ / "scenes" / "big.json");
        out << "{\"objects\": [\n";
        for (int i = 0; i < count; ++i) {
            out << (i ? ",\n" : "") << "{\"name\": \"Object " << i << "\", \"transform\": {\"position\": [" << i % 100
                << ", 0, " << i / 100 << "]}}";
        }
        out << "\n]}\n";
        Content::SetDirectory(dir_.string());
    }
    ~BigScene() {
        Content::SetDirectory("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
};

void BM_SceneLoad(benchmark::State& state) {
    BigScene file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each iteration loads into a new Runtime, whose construction is part of the measured
        // time.
        auto rt = std::make_unique<Runtime>();
        Scene* scene = SceneManager::LoadSceneNow("big");
        if (!scene || scene->rootCount() != state.range(0)) state.SkipWithError("the scene did not load");
        // Teardown is excluded here and measured by the next benchmark. SkipWithError does not
        // leave the loop body, so the pause and resume still pair up after a failed load.
        state.PauseTiming();
        rt.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SceneTeardown(benchmark::State& state) {
    BigScene file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto rt = std::make_unique<Runtime>();
        if (!SceneManager::LoadSceneNow("big")) state.SkipWithError("the scene did not load");
        state.ResumeTiming();
        // The only timed step: destroying the Runtime with the scene still loaded.
        rt.reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
}  // namespace

// With linear growth, items per second stays roughly level from 10000 to 200000 objects; a steady
// fall would show a cost that grows faster than the scene.
BENCHMARK(BM_SceneLoad)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneTeardown)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
