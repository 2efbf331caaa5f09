// Download throughput from a local server over loopback (a 100 MB file made at start), ours
// against the curl command-line tool in the same run, and the main thread's cost per progress
// event of a download.
//   bench_assets [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Debug.h"
#include "sdk/assets/AssetRequest.h"
#include "sdk/assets/FileDownloadRequest.h"
#include "sdk/utility/ThreadUtility.h"
#include "tools/devserver/AssetsHandlers.h"

// Compares whole-file downloads by the project's downloader and by a curl child process, both
// fetching one file from a server inside this process, and separately times delivery of queued
// progress callbacks. The server and file are built on first use and shared by later iterations;
// the callback benchmark never touches them. Downloads are timed by hand, so the benchmark's
// reported time covers our transfers alone while curl's figures appear only as counters.
extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 100u << 20;

// The server and its 100 MB file, made once.
struct Fixture {
    // The handlers are declared before the server, so they are destroyed after it; the stop
    // callback holds a raw pointer to them and needs them alive until the server has stopped.
    fs::path dir;
    std::unique_ptr<devserver::AssetsHandlers> handlers;
    devserver::LocalServer server;
    std::string url;
    Fixture() {
        engine::Debug::SetEcho(false);
        dir = fs::temp_directory_path() / ("crashcar-bench-assets-" + std::to_string(::getpid()));
        fs::create_directories(dir / "server");
        {
            std::ofstream out(dir / "server/big.bin", std::ios::binary);
            std::string block(1 << 20, '\0');
            unsigned x = 12345;
            // A linear congruential step on wrapping 32-bit unsigned arithmetic; the top byte of
            // each state becomes the data. From 12345 the first state is 3554416254, whose top
            // byte is 211. The fixed seed gives the same content in every run.
            for (auto& c : block) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
            // The file is the same 1 MiB block written 100 times, so only one block is held in
            // memory.
            for (std::size_t i = 0; i < kFileSize / block.size(); ++i) out.write(block.data(), std::streamsize(block.size()));
        }
        handlers = std::make_unique<devserver::AssetsHandlers>((dir / "server").string());
        handlers->Mount(server.server());
        server.OnStop([h = handlers.get()] { h->Stop(); });
        server.Start();
        url = server.url() + "/assets/big.bin";
    }
    ~Fixture() {
        // The server stops before its files are removed, and the error_code overload keeps a
        // failed removal from throwing out of the destructor.
        server.Stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};
Fixture& Get() {
    // Built on the first call, so filtering out the throughput benchmark also avoids creating the
    // file and starting the server.
    static Fixture f;
    return f;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One download with the curl tool; its wall time.
double CurlOnce(const std::string& url, const fs::path& out) {
    // posix_spawnp takes an array of mutable char pointers ending in null, so the arguments live
    // in local strings that outlast the call.
    std::string program = "curl", silent = "-s", flag = "-o", file = out.string(), address = url;
    char* args[] = {program.data(), silent.data(), flag.data(), file.data(), address.data(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, args, environ) != 0) return -1;
    int status = 0;
    // Waiting for the child to exit puts process start and exit inside the measured time, and
    // reaps it. A failed spawn, a signal or a nonzero exit code gives -1.
    waitpid(pid, &status, 0);
    double t = Seconds(start);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

// One download with ours (events on the transfer thread); its wall time.
double OursOnce(const std::string& url, const fs::path& out) {
    auto request = std::make_shared<Lumenor::Web::FileDownloadRequest>(url, out.string(),
                                                                       Lumenor::Utility::TargetDirectory::Global);
    request->OverwriteIfExists = true;
    // This thread blocks below and runs no queued callbacks, so a completion event sent to the
    // main thread would never arrive and the wait would not end.
    request->DispatchEventsInMainThread = false;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    request->Executed.Add([&] {
        std::lock_guard lock(m);
        done = true;
        // Notifying under the lock keeps the waiter from returning, and destroying the condition
        // variable, while notify_all is still running.
        cv.notify_all();
    });
    auto start = std::chrono::steady_clock::now();
    request->StartDownload();
    std::unique_lock lock(m);
    // The predicate covers a download that finishes before the wait begins, as well as spurious
    // wakeups.
    cv.wait(lock, [&] { return done; });
    double t = Seconds(start);
    return request->StatusCode() == Lumenor::Web::FileDownloaderStatusCode::Success ? t : -1;
}

void BM_DownloadThroughput(benchmark::State& state) {
    Fixture& f = Get();
    double ours = 0, curl = 0;
    for (auto _ : state) {
        // Both tools run in every iteration, so a change in machine load during the run tends to
        // affect both totals.
        double c = CurlOnce(f.url, f.dir / "curl.bin");
        double o = OursOnce(f.url, f.dir / "ours.bin");
        if (c < 0 || o < 0) {
            state.SkipWithError("a download failed (is the curl tool installed?)");
            return;
        }
        curl += c;
        ours += o;
        state.SetIterationTime(o);
    }
    const double n = static_cast<double>(state.iterations());
    // The totals are seconds over n downloads of 100 MiB each: five downloads in 2 s give 100 * 5
    // / 2 = 250.
    state.counters["ours_MB_per_s"] = (kFileSize / 1048576.0) * n / ours;
    state.counters["curl_MB_per_s"] = (kFileSize / 1048576.0) * n / curl;
    // A ratio of times, so above 1 means ours was faster: 2.0 s for curl against 1.6 s for ours
    // gives 1.25.
    state.counters["ours_over_curl"] = curl / ours;
    state.SetBytesProcessed(static_cast<std::int64_t>(kFileSize) * state.iterations());
}
BENCHMARK(BM_DownloadThroughput)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The main thread's share of a progress report: the queued call that raises the downloader's
// events and moves an asset request's progress.
void BM_ProgressEventOnMainThread(benchmark::State& state) {
    using Lumenor::Utility::ThreadUtility;
    ThreadUtility::SetMainThreadId();
    // This request is never started; it only supplies the events that the queued calls raise.
    auto download = std::make_shared<Lumenor::Web::FileDownloadRequest>("http://127.0.0.1/x", "/tmp/x",
                                                                        Lumenor::Utility::TargetDirectory::Global);
    auto asset = std::make_shared<Lumenor::Assets::TextureRequest>();
    asset->ProgressUpdated.Add([](const auto&) {});
    download->DownloadProgressChangedTo.Add([asset](float p) { asset->SetProgress(p); });
    download->DownloadProgressChanged.Add([] {});
    static constexpr int kBatch = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        // The calls are queued from a second thread, as a transfer would do, and joined before
        // timing resumes, so the whole batch is waiting and only its delivery is measured.
        std::thread producer([&] {
            for (int i = 0; i < kBatch; ++i)
                ThreadUtility::ExecuteOnMainThread([download, i] {
                    download->DownloadProgressChanged.Invoke();
                    download->DownloadProgressChangedTo.Invoke(static_cast<float>(i) / kBatch);
                });
        });
        producer.join();
        state.ResumeTiming();
        ThreadUtility::InvokeAwaitingCallbacks();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    // An inverted rate is seconds per event: 100 iterations taking 0.02 s cover 100000 events, or
    // 200 ns each.
    state.counters["ns_per_event"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBatch),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProgressEventOnMainThread);

}  // namespace

BENCHMARK_MAIN();
