/*
 * Chooses EngineLogOutput as the output class until SetOutputProviderType replaces it, and
 * registers the configuration class by name during static initialisation.
 */
#include "sdk/logging/DefaultOutputConfig.h"

#include "sdk/logging/EngineLogOutput.h"
#include "sdk/utility/Type.h"

namespace Lumenor::FilteredLogger {

DefaultOutputConfig::DefaultOutputConfig()
    : outputProviderType_(&Utility::Type::Of<Output::EngineLogOutput>()) {}

static const Utility::ClassRegistration<DefaultOutputConfig, ILoggerOutputConfig> defaultOutputConfigClass{
    "Lumenor.FilteredLogger.DefaultOutputConfig"};

}  // namespace Lumenor::FilteredLogger
