/*
 * Passes a message to the installed sink unformatted, or, while there is none, turns it into text
 * and writes it to the engine's log at the matching level.
 */
#include "sdk/utility/UtilityLog.h"

#include <atomic>
#include <string>

#include "engine/core/Debug.h"

namespace Lumenor::Utility {
namespace {

std::atomic<LogSink>& Sink() {
    static std::atomic<LogSink> sink{nullptr};
    return sink;
}

}  // namespace

void SetLogSink(LogSink sink) {
    Sink().store(sink, std::memory_order_release);
}

void LogWrite(LogLevel level, std::string_view format, std::span<const FormatArg> args,
              const std::source_location& caller) {
    // The pointer is loaded once into a local, so a SetLogSink on another thread cannot make it
    // null between the test and the call.
    if (LogSink sink = Sink().load(std::memory_order_acquire)) return sink(level, format, args, caller);
    const std::string text = args.empty() ? std::string(format) : Format(format, args);
    switch (level) {
        case LogLevel::Error:
            engine::Debug::LogError(text);
            break;
        case LogLevel::Warning:
            engine::Debug::LogWarning(text);
            break;
        case LogLevel::Info:
            engine::Debug::Log(text);
            break;
    }
}

}  // namespace Lumenor::Utility
