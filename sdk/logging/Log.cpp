#include "sdk/logging/Log.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/Debug.h"
#include "sdk/utility/UtilityLog.h"

namespace Lumenor {
namespace {

std::atomic<FilteredLogger::Logger*> g_logger{nullptr};
std::atomic<bool> g_constructing{false};
std::recursive_mutex g_createMutex;
thread_local bool t_creating = false;

// The utilities below the logger write through this sink; it forwards to the same calls they
// would make if they could include this facade, with their own caller's location.
void UtilitySink(Utility::LogLevel level, std::string_view format, std::span<const Utility::FormatArg> args,
                 const std::source_location& caller) {
    const detail::FormatString located(format, caller);
    switch (level) {
        case Utility::LogLevel::Info:
            return args.empty() ? Log::Info(format, caller) : Log::InfoFormat(located, args);
        case Utility::LogLevel::Warning:
            return args.empty() ? Log::Warning(format, caller) : Log::WarningFormat(located, args);
        case Utility::LogLevel::Error:
            return args.empty() ? Log::Error(format, caller) : Log::ErrorFormat(located, args);
    }
}
// Installed when the SDK library starts, before any SDK code runs.
[[maybe_unused]] const bool utilitySinkInstalled = (Utility::SetLogSink(&UtilitySink), true);

}  // namespace

FilteredLogger::Logger* Log::GetLogger() {
    if (auto* logger = g_logger.load(std::memory_order_acquire)) return logger;
    if (t_creating) return nullptr;
    std::lock_guard lock(g_createMutex);
    if (auto* logger = g_logger.load(std::memory_order_acquire)) return logger;
    t_creating = true;
    g_constructing = true;
    // The logger lives to the end of the process: outputs may be called from threads that
    // outlive every other object, so it is deliberately never destroyed.
    auto* logger = new FilteredLogger::Logger();
    g_logger.store(logger, std::memory_order_release);
    g_constructing = false;
    t_creating = false;
    return logger;
}

bool Log::IsCreated() {
    return !g_constructing.load();
}
bool Log::IsConstructing() {
    return g_constructing.load();
}

void Log::AddConfig(std::shared_ptr<FilteredLogger::ILoggerOutputConfig> config) {
    if (auto* logger = GetLogger()) logger->AddConfig(std::move(config));
}

void Log::RemoveConfig(const std::shared_ptr<FilteredLogger::ILoggerOutputConfig>& config) {
    if (auto* logger = GetLogger()) logger->RemoveConfig(config);
}

bool Log::CanDisplayLog(std::uint32_t priority, Severity severity, std::source_location caller) {
    auto* logger = GetLogger();
    if (!logger) return true;
    FilteredLogger::Categories categories;
    return logger->CanDisplayLog(priority, severity, categories, caller);
}

bool Log::CanDisplayLog(const FilteredLogger::ILoggerOutputConfig* outputConfig, std::uint32_t priority,
                        Severity severity, std::source_location caller) {
    auto* logger = GetLogger();
    if (!logger) return true;
    FilteredLogger::Categories categories;
    return logger->CanDisplayLog(outputConfig, priority, severity, categories, caller);
}

void Log::WriteDirect(std::string_view text, Severity severity) {
    switch (severity) {
        case Severity::Error:
            engine::Debug::LogError(text);
            break;
        case Severity::Warning:
            engine::Debug::LogWarning(text);
            break;
        case Severity::Info:
            engine::Debug::Log(text);
            break;
        default:
            break;
    }
}

}  // namespace Lumenor
