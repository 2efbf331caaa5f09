/*
 * Passes on the node that the output loader stored last, which is null until a Load has found one,
 * and registers the service during static initialisation.
 */
#include "sdk/logging/LoggerConfiguratorService.h"

#include "sdk/core/Core.h"
#include "sdk/logging/LoggerConfiguratorOutputLoader.h"

namespace Lumenor::FilteredLoggerConfigurator {

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorService::LoggerOutputConfig() const {
    return LoggerConfiguratorOutputLoader::LoggerOutputConfig();
}

static const Utility::ClassRegistration<LoggerConfiguratorService, IAsyncService> loggerConfiguratorClass{
    "Lumenor.FilteredLoggerConfigurator.LoggerConfiguratorService"};
static const ServiceRegistration<LoggerConfiguratorService> loggerConfiguratorRegistration{};

}  // namespace Lumenor::FilteredLoggerConfigurator
