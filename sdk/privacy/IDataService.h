#pragma once
// What the consent store needs of the SDK's data service (a module this program does not
// contain; an installation registers its service under this interface): containers of typed
// properties, saved as a whole, that become usable once initialized.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "sdk/privacy/ConsentType.h"

namespace Lumenor::Data {

template <class T>
class IDataProperty {
public:
    virtual ~IDataProperty() = default;
    virtual T Value() const = 0;
    virtual void SetValue(T value) = 0;
};

class IDataService {
public:
    virtual ~IDataService() = default;
    virtual std::string DefaultLocalContainerKey() const = 0;
    virtual std::shared_ptr<IDataProperty<Privacy::ConsentStatus>> GetProperty(
        const std::string& key, Privacy::ConsentStatus defaultValue, const std::string& containerKey) = 0;
    // Calls back (container key, success) once the container was written.
    virtual void Save(const std::string& containerKey,
                      std::function<void(const std::string&, bool)> callback) = 0;
    virtual bool IsContainerInitialized(const std::string& containerKey) const = 0;
    virtual engine::Event<const std::string&>& ContainerInitializationSucceeded() = 0;
};

}  // namespace Lumenor::Data
