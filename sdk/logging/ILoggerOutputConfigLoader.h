#pragma once
// A source of one output configuration. The logger creates one instance of every registered
// loader class when it starts, loads its configuration and follows its changes.

#include <memory>

#include "engine/core/Event.h"
#include "sdk/logging/ILoggerOutputConfig.h"

namespace Lumenor::FilteredLogger {

class ILoggerOutputConfigLoader {
public:
    using ConfigPtr = std::shared_ptr<ILoggerOutputConfig>;
    virtual ~ILoggerOutputConfigLoader() = default;
    // Raised with (newConfig, oldConfig) when the loader's configuration is replaced; either
    // may be null.
    virtual engine::Event<ConfigPtr, ConfigPtr>& LoggerOutputConfigChangedFrom() = 0;
    // Whether messages without explicit categories get categories from their caller.
    virtual bool AutogenerateCategories() const = 0;
    // The loader's current configuration, or null.
    virtual ConfigPtr Load() = 0;
};

}  // namespace Lumenor::FilteredLogger
