#pragma once
// What a configuration tells the logger about one output: its category rules, its severity
// mask, the class of output to create and whether it replaces the built-in engine-log output.

#include <cstdint>
#include <vector>

#include "sdk/logging/CategoryConfig.h"

namespace Lumenor::Utility {
class Type;
}

namespace Lumenor::FilteredLogger {

class ILoggerOutputConfig {
public:
    virtual ~ILoggerOutputConfig() = default;
    // The rules, or null when the configuration has none. Read when the configuration is
    // registered; the list belongs to the configuration.
    virtual const std::vector<CategoryConfig>* Categories() = 0;
    virtual std::int32_t TypeFilter() const = 0;
    // A class implementing ILoggerOutput with a parameterless constructor (may be null).
    virtual const Utility::Type* OutputProviderType() const = 0;
    virtual bool DisableBuiltInOutput() const = 0;
};

}  // namespace Lumenor::FilteredLogger
