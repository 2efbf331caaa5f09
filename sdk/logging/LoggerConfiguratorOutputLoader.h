#pragma once
// Hands the configuration's "logger" node to the logger, which discovers this class when it
// starts, and tells the logger when the node was updated from outside.

#include <memory>

#include "sdk/logging/ILoggerOutputConfigLoader.h"
#include "sdk/logging/LoggerConfiguratorConfigNode.h"

namespace Lumenor::FilteredLoggerConfigurator {

class LoggerConfiguratorOutputLoader : public FilteredLogger::ILoggerOutputConfigLoader {
public:
    ~LoggerConfiguratorOutputLoader() override;

    // The loaded node, shared by all loaders (null before the first Load or without a node).
    static std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig();

    engine::Event<ConfigPtr, ConfigPtr>& LoggerOutputConfigChangedFrom() override { return changed_; }
    bool AutogenerateCategories() const override;
    // The "logger" node of the SDK configuration; null when the configuration has none (the
    // logger then keeps its built-in output).
    ConfigPtr Load() override;

private:
    void OnConfigNodeUpdatedExternally();
    engine::Event<ConfigPtr, ConfigPtr> changed_;
    std::shared_ptr<LoggerConfiguratorConfigNode> subscribedNode_;
    engine::Subscription subscription_;
};

}  // namespace Lumenor::FilteredLoggerConfigurator
