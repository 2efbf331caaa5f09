/*
 * Turns the JSON configuration text into nodes held by key, and keeps those node objects across
 * reloads. Data runs from Reload or ReloadFromText through Parse, which checks the document as a
 * whole, to Apply, which builds a node for each member with MakeNode and merges it into nodes_. A
 * file-level failure stops before Apply, so the nodes stay as they were. g_currentMutex guards the
 * program-wide instance, while mutex_ guards the node list of one configuration.
 */
#include "sdk/core/SdkConfiguration.h"

#include <algorithm>
#include <optional>

#include "engine/core/Debug.h"
#include "sdk/utility/FileUtility.h"

namespace Lumenor::Configuration {
namespace {

std::mutex g_currentMutex;
std::shared_ptr<SdkConfiguration> g_current;

void Report(const std::string& source, const std::string& problem) {
    engine::Debug::LogError("SDK configuration '" + source + "' " + problem);
}

}  // namespace

// Drops the shared instance, so the next Current() reads the file again. The mutex and the pointer
// are defined above in the same source file and so are constructed before this object.
engine::ClassState SdkConfiguration::resetStatics{[] {
    std::lock_guard lock(g_currentMutex);
    g_current.reset();
}};

std::shared_ptr<SdkConfiguration> SdkConfiguration::Current() {
    std::lock_guard lock(g_currentMutex);
    // The file is read with the mutex held, so threads racing for the first use wait and get the
    // same instance. The mutex is not recursive: nothing that FromFile runs may call Current().
    if (!g_current) g_current = FromFile();
    return g_current;
}

void SdkConfiguration::SetCurrent(std::shared_ptr<SdkConfiguration> configuration) {
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(configuration);
}

std::shared_ptr<SdkConfiguration> SdkConfiguration::FromFile() {
    auto configuration = std::make_shared<SdkConfiguration>();
    // Reload names source_ in its error reports, so it is set first. After a failed read the
    // caller still gets an object, one without nodes whose IsValid() is false.
    configuration->source_ = std::string(FileName);
    configuration->Reload();
    return configuration;
}

std::shared_ptr<SdkConfiguration> SdkConfiguration::FromText(std::string_view text, std::string source) {
    auto configuration = std::make_shared<SdkConfiguration>();
    configuration->source_ = std::move(source);
    configuration->ReloadFromText(text);
    return configuration;
}

bool SdkConfiguration::Parse(std::string_view text, const std::string& source, nlohmann::json& out) {
    bool tooDeep = false;
    nlohmann::json::parser_callback_t limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                                              nlohmann::json&) {
        // The root opens at depth 0 and a node object at depth 1, so with MaxDepth at 64 a
        // container at depth 64 passes and one at depth 65 sets tooDeep. From then on the callback
        // rejects whatever follows.
        if (depth > MaxDepth && (event == nlohmann::json::parse_event_t::object_start ||
                                 event == nlohmann::json::parse_event_t::array_start)) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text.begin(), text.end(), limitDepth);
    } catch (const nlohmann::json::exception& e) {
        Report(source,
               std::string("is not valid JSON (") + e.what() + "); the SDK uses its default settings.");
        return false;
    }
    // Rejected values do not make parse throw, so the flag needs its own test. It comes before the
    // root check because the cut document may no longer be an object.
    if (tooDeep) {
        Report(source, "is nested deeper than " + std::to_string(MaxDepth) +
                           " levels; the SDK uses its default settings.");
        return false;
    }
    if (!root.is_object()) {
        Report(source,
               "must hold a JSON object with one member per node key; the SDK uses its default settings.");
        return false;
    }
    out = std::move(root);
    return true;
}

std::shared_ptr<ConfigNode> SdkConfiguration::MakeNode(const std::string& key,
                                                       const nlohmann::json& data) const {
    const ConfigNodeFactory* factory = FindConfigNodeFactory(key);
    auto node = factory ? (*factory)() : std::make_shared<ConfigNode>();
    std::string error;
    if (!data.is_object()) {
        error = "must be a JSON object";
    } else if (!node->ReadFields(data, error)) {
        if (error.empty()) error = "does not fit its settings";
    }
    if (!error.empty()) {
        Report(source_, "node '" + key + "': " + error + "; the node keeps its default settings.");
        // ReadFields could have filled some fields before it failed, so the node is replaced by a
        // new one. Its stored data is an empty object, so the same bad node compares equal in
        // Apply on the next reload and raises no event.
        node = factory ? (*factory)() : std::make_shared<ConfigNode>();
        node->SetData(key, nlohmann::json::object());
    } else {
        node->SetData(key, data);
    }
    node->Validate();
    return node;
}

bool SdkConfiguration::Apply(const nlohmann::json& root) {
    std::vector<std::shared_ptr<ConfigNode>> updated;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, data] : root.items()) {
            auto fresh = MakeNode(key, data);
            auto it =
                std::find_if(nodes_.begin(), nodes_.end(), [&](const auto& e) { return e.first == key; });
            if (it == nodes_.end()) {
                nodes_.emplace_back(key, std::move(fresh));
                continue;
            }
            ConfigNode& existing = *it->second;
            if (existing.Data() == fresh->Data()) continue;
            // Same node object, new data: whoever holds the node sees the change.
            std::string ignored;
            existing.ReadFields(fresh->Data(), ignored);
            existing.SetData(key, fresh->Data());
            existing.Validate();
            updated.push_back(it->second);
        }
        valid_ = true;
    }
    // mutex_ is released by now, so a handler can call GetNode() or Keys() without blocking on it.
    // Nodes added for new keys are not in this list.
    for (auto& node : updated) node->NotifyUpdatedExternally();
    return true;
}

bool SdkConfiguration::Reload() {
    std::optional<std::string> text;
    try {
        text = Utility::FileUtility::ReadTextFile(FileName, Utility::TargetDirectory::StreamingAssets);
    } catch (const std::exception& e) {
        Report(source_,
               std::string("could not be read (") + e.what() + "); the SDK uses its default settings.");
        return false;
    }
    if (!text) {
        Report(source_, "was not found in the streaming assets; the SDK uses its default settings.");
        return false;
    }
    return ReloadFromText(*text);
}

bool SdkConfiguration::ReloadFromText(std::string_view text) {
    nlohmann::json root;
    if (!Parse(text, source_, root)) return false;
    return Apply(root);
}

std::shared_ptr<ConfigNode> SdkConfiguration::GetNode(std::string_view key) const {
    std::lock_guard lock(mutex_);
    for (const auto& [k, node] : nodes_)
        if (k == key) return node;
    return nullptr;
}

std::vector<std::string> SdkConfiguration::Keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& e : nodes_) keys.push_back(e.first);
    return keys;
}

}  // namespace Lumenor::Configuration
