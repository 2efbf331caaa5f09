// The cost of a log call that every output rejects, and of one accepted by an output that
// discards it, for our filtered logger and, in the same run, for spdlog as the baseline.
// The "allocs" counter is heap allocations per call.

// The counting operator new/delete below pair malloc with free, which GCC cannot see through
// once they are inlined into library code.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sdk/logging/Logger.h"
#include "sdk/utility/Type.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace Lumenor::FilteredLogger;

class NullOutput : public ILoggerOutput {
public:
    void Log(std::string_view message, std::uint32_t, Severity, const engine::Object*) override {
        benchmark::DoNotOptimize(message.data());
    }
    void Log(std::string_view message, std::uint32_t, Severity) override {
        benchmark::DoNotOptimize(message.data());
    }
};
const Lumenor::Utility::ClassRegistration<NullOutput, ILoggerOutput> nullOutput{"Bench.NullOutput"};

class BenchConfig : public ILoggerOutputConfig {
public:
    std::int32_t typeFilter = EverySeverity;
    std::vector<CategoryConfig> rules;
    const std::vector<CategoryConfig>* Categories() override { return rules.empty() ? nullptr : &rules; }
    std::int32_t TypeFilter() const override { return typeFilter; }
    const Lumenor::Utility::Type* OutputProviderType() const override {
        return &Lumenor::Utility::Type::Of<NullOutput>();
    }
    bool DisableBuiltInOutput() const override { return true; }
    // As the SDK's own configurations do; a configuration that does not is asked at every
    // message (Ours_Rejected_AskingEachTime).
    bool announces = true;
    bool AnnouncesTypeFilterChanges() const override { return announces; }
};

// A logger whose one output takes the given severities (and rules).
std::unique_ptr<Logger> MakeLogger(std::int32_t typeFilter, std::vector<CategoryConfig> rules = {},
                                   bool announces = true) {
    auto logger = std::make_unique<Logger>(std::vector<Logger::LoaderPtr>{});
    auto config = std::make_shared<BenchConfig>();
    config->typeFilter = typeFilter;
    config->announces = announces;
    config->rules = std::move(rules);
    logger->AddConfig(config);
    logger->SetAutogenerateCategories(true);
    return logger;
}

std::shared_ptr<spdlog::logger> MakeSpdlog(spdlog::level::level_enum level) {
    auto logger = std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    logger->set_level(level);
    return logger;
}

template <class F>
void Run(benchmark::State& state, F&& call) {
    long before = g_allocations.load();
    for (auto _ : state) call();
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

// --- rejected everywhere ---
void Ours_Rejected_BySeverity(benchmark::State& state) {
    auto logger = MakeLogger(static_cast<std::int32_t>(Severity::Error));
    int i = 0;
    Run(state, [&] { logger->LogFormat(MessageArgs("value {0}", ++i), 0, Severity::Info); });
}
void Ours_Rejected_AskingEachTime(benchmark::State& state) {
    auto logger = MakeLogger(static_cast<std::int32_t>(Severity::Error), {}, false);
    int i = 0;
    Run(state, [&] { logger->LogFormat(MessageArgs("value {0}", ++i), 0, Severity::Info); });
}
void Ours_Rejected_ByCategoryRule(benchmark::State& state) {
    CategoryConfig rule;
    rule.category = "Ours_Rejected_ByCategoryRule";
    rule.logTypeFilter = static_cast<std::int32_t>(Severity::Error);
    auto logger = MakeLogger(EverySeverity, {rule});
    int i = 0;
    Run(state, [&] { logger->LogFormat(MessageArgs("value {0}", ++i), 0, Severity::Info); });
}
void Spdlog_Rejected_ByLevel(benchmark::State& state) {
    auto logger = MakeSpdlog(spdlog::level::err);
    int i = 0;
    Run(state, [&] { logger->info("value {}", ++i); });
}

// --- accepted by an output that discards the text ---
void Ours_Accepted_Text(benchmark::State& state) {
    auto logger = MakeLogger(EverySeverity);
    Run(state, [&] { logger->Log("a constant message", 0, Severity::Info); });
}
void Spdlog_Accepted_Text(benchmark::State& state) {
    auto logger = MakeSpdlog(spdlog::level::info);
    Run(state, [&] { logger->info("a constant message"); });
}
void Ours_Accepted_Format(benchmark::State& state) {
    auto logger = MakeLogger(EverySeverity);
    int i = 0;
    Run(state, [&] { logger->LogFormat(MessageArgs("value {0}", ++i), 0, Severity::Info); });
}
void Spdlog_Accepted_Format(benchmark::State& state) {
    auto logger = MakeSpdlog(spdlog::level::info);
    int i = 0;
    Run(state, [&] { logger->info("value {}", ++i); });
}

BENCHMARK(Ours_Rejected_BySeverity);
BENCHMARK(Ours_Rejected_AskingEachTime);
BENCHMARK(Ours_Rejected_ByCategoryRule);
BENCHMARK(Spdlog_Rejected_ByLevel);
BENCHMARK(Ours_Accepted_Text);
BENCHMARK(Spdlog_Accepted_Text);
BENCHMARK(Ours_Accepted_Format);
BENCHMARK(Spdlog_Accepted_Format);

}  // namespace

BENCHMARK_MAIN();
