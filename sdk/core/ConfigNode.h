#pragma once
// A node of the SDK configuration ("Core/config.json"): the settings of one SDK service, found
// by its key ("logger", "diagnostics", "consent", ...). A service's node class reads its
// fields from the node's JSON object; any node also answers generic property look-ups by path
// ("a/b/c"), which is how plain settings such as the diagnostics switches are read.
//
// UpdatedExternally is raised when the node's data was replaced from outside the program's
// own code (a reload of the configuration file) so that users can re-read it.
//
// Node classes join with a ConfigNodeRegistration naming their key:
//   static const Lumenor::Configuration::ConfigNodeRegistration<LoggerOutputConfig> node{"logger"};

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "sdk/utility/ConfigProperty.h"

namespace Lumenor::Configuration {

class ConfigNode {
public:
    ConfigNode() = default;
    virtual ~ConfigNode() = default;

    const std::string& Key() const { return key_; }
    virtual bool SupportsGoogleSheets() const { return false; }

    // Reads the node's own fields from its JSON object. Returns false with `error` naming the
    // field when the data does not fit; the caller then keeps the node's defaults. The base
    // reads nothing.
    virtual bool ReadFields(const nlohmann::json& data, std::string& error);
    // Fixes up values after reading (the base does nothing).
    virtual void Validate() {}

    // The value at `path` ('/' separates levels), watched across reloads. Never null.
    std::shared_ptr<ConfigProperty> GetProperty(std::string_view path);
    const nlohmann::json& Data() const { return data_; }

    engine::Event<>& UpdatedExternally() { return updatedExternally_; }
    // Announces that the node's data changed (re-raised to UpdatedExternally).
    void NotifyUpdatedExternally() { updatedExternally_.Invoke(); }

    // Used by the configuration loader: sets the key and data and refreshes the properties.
    void SetData(std::string key, nlohmann::json data);

protected:
    // A node class that belongs to one key knows it before any data is read.
    explicit ConfigNode(std::string key) : key_(std::move(key)) {}

private:
    std::string key_;
    nlohmann::json data_ = nlohmann::json::object();
    std::map<std::string, std::shared_ptr<ConfigProperty>, std::less<>> properties_;
    engine::Event<> updatedExternally_;
};

using ConfigNodeFactory = std::function<std::shared_ptr<ConfigNode>()>;

// The node class registered for a key, or null (a plain ConfigNode is used then).
const ConfigNodeFactory* FindConfigNodeFactory(std::string_view key);
void RegisterConfigNodeFactory(std::string key, ConfigNodeFactory factory);

template <class T>
struct ConfigNodeRegistration {
    explicit ConfigNodeRegistration(std::string key) {
        RegisterConfigNodeFactory(std::move(key),
                                  [] { return std::shared_ptr<ConfigNode>(std::make_shared<T>()); });
    }
};

}  // namespace Lumenor::Configuration
