#pragma once
// A log output that writes to the engine's log (which also feeds the trace). It is the
// logger's built-in output.

#include <string_view>

#include "sdk/logging/ILoggerOutput.h"

namespace Lumenor::FilteredLogger::Output {

class EngineLogOutput : public ILoggerOutput {
public:
    // One entry, linked to `context` when there is one.
    void Log(std::string_view message, std::uint32_t priority, Severity severity,
             const engine::Object* context) override;
    void Log(std::string_view message, std::uint32_t priority, Severity severity) override;

    // Receives the text of every message this output handles. On the phone's other platform it
    // fed the system log; here it does nothing.
    static void CoreLogUsingNSLog(std::string_view message);
};

}  // namespace Lumenor::FilteredLogger::Output
