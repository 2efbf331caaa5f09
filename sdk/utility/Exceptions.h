#pragma once
// The SDK services' one switch between raising an error and only reporting it. With the
// diagnostics setting "throwExceptions" equal to "true" (any case), Throw raises the error to
// its caller; otherwise it raises WouldThrow and writes "Exception has not been thrown! " and
// the message to the engine's error log, and returns. Callers cope with both outcomes.
//
// Until Initialize runs, errors are only reported. Initialize without a diagnostics node
// raises them; a node without the setting reports them.

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/ClassState.h"
#include "engine/core/Event.h"

namespace Lumenor::Configuration {
class ConfigNode;
class ConfigProperty;
}  // namespace Lumenor::Configuration

namespace Lumenor {

class Exceptions {
public:
    static constexpr const char* throwExceptionsPropertyPath = "throwExceptions";

    // Watches the diagnostics node's "throwExceptions" property. Defined beside the nodes
    // (sdk/core/ConfigNode.cpp), which the utilities below them cannot see; it calls Watch.
    static void Initialize(Configuration::ConfigNode* diagnosticsConfig);
    // Applies the property's value now and on every change; null: the value "true".
    static void Watch(std::shared_ptr<Configuration::ConfigProperty> property);
    static void Deinitialize();
    static bool throwExceptions() { return throwExceptions_.load(); }

    template <class E>
    requires std::is_base_of_v<std::exception, E>
    static void Throw(const E& exception) {
        if (throwExceptions_.load()) throw exception;
        Report(exception);
    }

    // Raised (on the reporting thread) for every error that is reported without being raised.
    static engine::Event<const std::exception&>& WouldThrow();

private:
    static void Report(const std::exception& exception);
    static void Apply(const std::string& value);
    static inline std::atomic<bool> throwExceptions_{false};
    static engine::ClassState resetStatics;
};

}  // namespace Lumenor
