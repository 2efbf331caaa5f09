#pragma once
// A log output that writes each message as one line to the process's standard output.

#include "sdk/logging/ILoggerOutput.h"

namespace Lumenor::FilteredLogger::Output {

class ConsoleOutput : public ILoggerOutput {
public:
    // The context is ignored.
    void Log(std::string_view message, std::uint32_t priority, Severity severity,
             const engine::Object* context) override;
    // Writes only for a severity of exactly Info, Warning or Error.
    void Log(std::string_view message, std::uint32_t priority, Severity severity) override;
};

}  // namespace Lumenor::FilteredLogger::Output
