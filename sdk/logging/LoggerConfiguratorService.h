#pragma once
// The logger's place among the core services: nothing to set up, it only exposes the node.

#include <memory>

#include "sdk/core/IService.h"
#include "sdk/logging/LoggerConfiguratorConfigNode.h"

namespace Lumenor::FilteredLoggerConfigurator {

class LoggerConfiguratorService : public IAsyncService {
public:
    std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig() const;
    void Initialize(std::function<void(bool)> callback) override {
        if (callback) callback(true);
    }
    void Deinitialize(std::function<void()> callback) override {
        if (callback) callback();
    }
};

}  // namespace Lumenor::FilteredLoggerConfigurator
