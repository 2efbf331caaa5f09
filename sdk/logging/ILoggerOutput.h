#pragma once
// A log output: receives the text of every message its configuration accepts. Outputs are
// called from whatever thread logs, so they must be safe to call concurrently.

#include <cstdint>
#include <string_view>

#include "sdk/logging/Severity.h"

namespace engine {
class Object;
}

namespace Lumenor::FilteredLogger {

class ILoggerOutput {
public:
    virtual ~ILoggerOutput() = default;
    // `context` is the engine object the message is about (may be null).
    virtual void Log(std::string_view message, std::uint32_t priority, Severity severity,
                     const engine::Object* context) = 0;
    virtual void Log(std::string_view message, std::uint32_t priority, Severity severity) = 0;
};

}  // namespace Lumenor::FilteredLogger
