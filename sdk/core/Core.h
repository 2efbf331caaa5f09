#pragma once
// The SDK's service registry. Each registered core service is created once when the core
// initializes, initialized in dependency order, found by its class or by the interfaces that
// identify it, and deinitialized in reverse order at shut-down. Start-up also names the main
// thread, takes the application paths, reads the SDK configuration and binds the error switch
// to its "diagnostics" node.
//
// A service joins with a registration in its .cpp:
//   static const Lumenor::ServiceRegistration<ConsentService, IConsentService> service{{
//       .initialization = {.FailCoreInitializationOnServiceInitializationFail = false},
//       .initializeAfter = {&Lumenor::Utility::Type::Of<Lumenor::IRoutineHostService>()}}};
// Order: a service initializes after the services (by class or identifying interface) it
// names in `initializeAfter`; among services free to go, those whose failure fails the core go
// first, then by class name. A failing service that fails the core stops the start-up: the
// services initialized so far are deinitialized and InitializationFailed is raised. Any other
// failing service is logged and left out of the look-ups.
//
// Everything here runs on the main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/ClassState.h"
#include "engine/core/Event.h"
#include "sdk/core/IService.h"
#include "sdk/core/SdkConfiguration.h"
#include "sdk/utility/InitializationAttributes.h"
#include "sdk/utility/Type.h"

namespace Lumenor {

struct ServiceOptions {
    Initialization::ServiceInitializationConfigurationAttribute initialization;
    std::vector<const Utility::Type*> initializeAfter;
};

class Core {
public:
    // One live service: the object under each name it can be found by.
    struct Instance {
        std::unordered_map<std::type_index, std::shared_ptr<void>> as;
        IService* service = nullptr;
        IAsyncService* asyncService = nullptr;
    };
    struct Registration {
        const Utility::Type* type = nullptr;
        std::vector<const Utility::Type*> identifyingTypes;
        ServiceOptions options;
        std::function<Instance()> create;
    };
    static void Register(Registration registration);

    // Starts the core; `completed(success)` runs when every service has answered.
    static void Initialize(std::function<void(bool)> completed = {});
    static void Deinitialize();

    static bool IsInitialized();
    static bool IsInitializing();
    static bool IsDeinitializing();

    static engine::Event<>& InitializationSucceeded();
    static engine::Event<>& InitializationFailed();
    static engine::Event<>& WillDeinitialize();

    // The initialized service found as T (its class or an identifying interface), or null.
    template <class T>
    static std::shared_ptr<T> GetService() {
        return std::static_pointer_cast<T>(Find(std::type_index(typeid(T))));
    }

    // The configuration read at start-up (the program's current one before that).
    static std::shared_ptr<Configuration::SdkConfiguration> Configuration();
    template <class T = Configuration::ConfigNode>
    static std::shared_ptr<T> GetConfigNode(std::string_view key) {
        return Configuration()->GetNode<T>(key);
    }

    // Full class names in the order the last start-up initialized them.
    static std::vector<std::string> InitializationOrder();

private:
    static std::shared_ptr<void> Find(std::type_index type);
    static engine::ClassState resetStatics;
};

template <class T, class... IdentifyingTypes>
struct ServiceRegistration {
    explicit ServiceRegistration(ServiceOptions options = {}) {
        static_assert(std::is_base_of_v<IService, T> || std::is_base_of_v<IAsyncService, T>,
                      "a core service implements IService or IAsyncService");
        static_assert((std::is_base_of_v<IdentifyingTypes, T> && ...));
        Core::Registration r;
        r.type = &Utility::Type::Of<T>();
        r.identifyingTypes = {&Utility::Type::Of<IdentifyingTypes>()...};
        r.options = std::move(options);
        r.create = [] {
            auto object = std::make_shared<T>();
            Core::Instance instance;
            instance.as[std::type_index(typeid(T))] = object;
            ((instance.as[std::type_index(typeid(IdentifyingTypes))] =
                  std::static_pointer_cast<IdentifyingTypes>(object)),
             ...);
            if constexpr (std::is_base_of_v<IService, T>) instance.service = object.get();
            if constexpr (std::is_base_of_v<IAsyncService, T>) instance.asyncService = object.get();
            return instance;
        };
        Core::Register(std::move(r));
    }
};

}  // namespace Lumenor
