#pragma once
// The SDK configuration: the file "Core/config.json" of the streaming assets, a JSON object
// whose members are the services' nodes by key:
//   { "logger": { ... }, "diagnostics": { "throwExceptions": "false" }, ... }
// Each key gets the node class registered for it (ConfigNodeRegistration), or a plain node.
//
// Bad input never stops the game: a missing file, text that is not JSON, nesting deeper than
// MaxDepth or a root that is not an object is reported once on the engine's error log and the
// SDK runs with no nodes (every service's defaults); a node whose data does not fit its class
// is reported the same way and keeps its defaults. Errors go to the engine log directly, not
// through the filtered logger, which itself reads this file while it starts.
//
// Current() is safe to call from any thread; the nodes themselves belong to the main thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ClassState.h"
#include "sdk/core/ConfigNode.h"

namespace Lumenor::Configuration {

class SdkConfiguration {
public:
    static constexpr std::string_view FileName = "Core/config.json";
    static constexpr int MaxDepth = 64;

    // The program's configuration, read on first use.
    static std::shared_ptr<SdkConfiguration> Current();
    // Replaces the program's configuration (tools and tests); null reads the file again on
    // the next Current().
    static void SetCurrent(std::shared_ptr<SdkConfiguration> configuration);
    // A configuration read from text; `source` names it in error messages.
    static std::shared_ptr<SdkConfiguration> FromText(std::string_view text,
                                                      std::string source = std::string(FileName));
    // The configuration file, read now.
    static std::shared_ptr<SdkConfiguration> FromFile();

    // Reads new data (from the file, or from `text`): nodes whose data changed take it and raise
    // UpdatedExternally; new keys get new nodes; keys that disappeared keep their nodes as they
    // are. Returns false when the new data could not be read (nothing changes then).
    bool Reload();
    bool ReloadFromText(std::string_view text);

    std::shared_ptr<ConfigNode> GetNode(std::string_view key) const;
    template <class T>
    std::shared_ptr<T> GetNode(std::string_view key) const {
        return std::dynamic_pointer_cast<T>(GetNode(key));
    }
    std::vector<std::string> Keys() const;
    // Whether the data was read without a file-level error.
    bool IsValid() const { return valid_; }
    const std::string& Source() const { return source_; }

private:
    static bool Parse(std::string_view text, const std::string& source, nlohmann::json& out);
    // A node of `key` holding `data`, or one with defaults when the data does not fit.
    std::shared_ptr<ConfigNode> MakeNode(const std::string& key, const nlohmann::json& data) const;
    bool Apply(const nlohmann::json& root);

    std::string source_;
    bool valid_ = false;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<ConfigNode>>> nodes_;

    static engine::ClassState resetStatics;
};

}  // namespace Lumenor::Configuration
