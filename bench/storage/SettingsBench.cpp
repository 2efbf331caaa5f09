// Costs of the stored settings on the game thread: a read that hits (through the locked static
// API, against a bare hash-map look-up as the baseline), a write, and the end-of-frame commit of
// 100 changes to the file.

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <algorithm>
#include <chrono>
#include <vector>

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/storage/Settings.h"
#include "engine/storage/SettingsStore.h"

namespace {

namespace fs = std::filesystem;

class ScratchStore {
public:
    ScratchStore() {
        std::string pattern = (fs::temp_directory_path() / "crashcar-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
    }
    ~ScratchStore() {
        engine::Settings::Uninstall();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

std::string Numbered(std::string_view prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back(Numbered("settings.key.", i));
    return keys;
}

void BM_BaselineHashMapFind(benchmark::State& state) {
    const auto keys = Keys(200);
    std::unordered_map<std::string, int> map;
    for (size_t i = 0; i < keys.size(); ++i) map[keys[i]] = int(i);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i])->second);
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_BaselineHashMapFind);

void BM_GetIntHit(benchmark::State& state) {
    ScratchStore scratch;
    engine::Settings::Install(engine::SettingsStore::OpenInDirectory(scratch.dir()));
    const auto keys = Keys(200);
    for (size_t i = 0; i < keys.size(); ++i) engine::Settings::SetInt(keys[i], int(i));
    engine::Settings::Save();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::Settings::GetInt(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_GetIntHit);

void BM_SetInt(benchmark::State& state) {
    ScratchStore scratch;
    engine::Settings::Install(engine::SettingsStore::OpenInDirectory(scratch.dir()));
    const auto keys = Keys(200);
    for (const auto& key : keys) engine::Settings::SetInt(key, 0);
    engine::Settings::Save();
    size_t i = 0;
    int value = 0;
    for (auto _ : state) {
        engine::Settings::SetInt(keys[i], ++value);
        i = (i + 1) % keys.size();
    }
    engine::Settings::Save();  // outside the timed loop
}
BENCHMARK(BM_SetInt);

void BM_Commit100Changes(benchmark::State& state) {
    ScratchStore scratch;
    auto store = engine::SettingsStore::OpenInDirectory(scratch.dir());
    const auto keys = Keys(1000);
    for (const auto& key : keys) store->SetInt(key, 0);
    store->Commit();
    int frame = 0;
    int deferred = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++frame;
        for (int k = 0; k < 100; ++k) store->SetInt(keys[size_t((frame * 100 + k) % 1000)], frame);
        state.ResumeTiming();
        if (!store->CommitWithoutWaiting()) state.SkipWithError("commit failed");
        deferred += store->PendingChanges() > 0;
    }
    // Back to back, most commits find the log being started over and only queue their changes:
    // the mean is then mostly of those. BM_CommitTail has the cost of the commits that write.
    state.counters["deferred"] = benchmark::Counter(deferred, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Commit100Changes)->Unit(benchmark::kMicrosecond);

// The worst frames: the 99th percentile and the longest of the end-of-frame commits of 100
// changes, which is where a log checkpoint inside the commit would show (it flushes the disk).
// Frames come back to back (argument 0: as fast as the machine goes, where the disk cannot keep
// up and changes wait for the next frame while the log starts over, so a commit may carry every
// key) or at a frame rate (240 a second: four times a game's). "deferred" counts the frames whose
// changes waited for the next one.
void BM_CommitTail(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int frames = rate > 0 ? rate * 5 : 3000;
    for (auto _ : state) {
        ScratchStore scratch;
        auto store = engine::SettingsStore::OpenInDirectory(scratch.dir());
        const auto keys = Keys(1000);
        std::vector<double> us;
        us.reserve(size_t(frames));
        int deferred = 0;
        auto next = std::chrono::steady_clock::now();
        for (int frame = 0; frame < frames; ++frame) {
            if (rate > 0) {
                next += std::chrono::microseconds(1000000 / rate);
                std::this_thread::sleep_until(next);
            }
            for (int k = 0; k < 100; ++k) store->SetInt(keys[size_t((frame * 100 + k) % 1000)], frame);
            auto t0 = std::chrono::steady_clock::now();
            if (!store->CommitWithoutWaiting()) state.SkipWithError("commit failed");
            us.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            deferred += store->PendingChanges() > 0;
        }
        std::sort(us.begin(), us.end());
        state.counters["p99_us"] = us[us.size() * 99 / 100];
        state.counters["max_us"] = us.back();
        state.counters["deferred"] = deferred;
    }
}
BENCHMARK(BM_CommitTail)->Arg(0)->Arg(240)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
