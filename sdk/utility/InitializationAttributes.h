#pragma once
// Registration data the SDK's service registry reads (see sdk/core/Core.h).

namespace Lumenor::Initialization {

// Marks the interface under which a service is found in the registry.
struct ServiceIdentifyingTypeAttribute {};

struct ServiceInitializationConfigurationAttribute {
    // When the service fails to initialize, the whole core initialization fails.
    bool FailCoreInitializationOnServiceInitializationFail = false;
};

}  // namespace Lumenor::Initialization
