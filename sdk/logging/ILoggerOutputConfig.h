#pragma once
// What a configuration tells the logger about one output: its category rules, its severity
// mask, the class of output to create and whether it replaces the built-in engine-log output.

#include <atomic>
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

    // True for a configuration that calls TypeFilterChanged() after every change of its mask
    // (or whose mask never changes). The loggers then reject most messages with one combined
    // mask instead of asking every configuration; one that does not announce (the default) is
    // asked at every message.
    virtual bool AnnouncesTypeFilterChanges() const { return false; }
    // Tells the loggers that an announcing configuration's mask changed; the next message on
    // any thread that sees this call is judged by the new mask.
    static void TypeFilterChanged() { typeFilterVersion_.fetch_add(1, std::memory_order_acq_rel); }
    static std::uint32_t TypeFilterVersion() { return typeFilterVersion_.load(std::memory_order_acquire); }

private:
    static inline std::atomic<std::uint32_t> typeFilterVersion_{0};
};

}  // namespace Lumenor::FilteredLogger
