/*
 * Answers look-ups into a node's JSON by path and keeps the node class factories by key.
 * GetProperty creates a property on first request and fills it through Refresh. SetData replaces
 * the JSON and refreshes those same objects, so callers holding one see the new value without
 * asking again. The error switch in Exceptions is bound to such a property.
 */
#include "sdk/core/ConfigNode.h"

#include <unordered_map>

#include "sdk/utility/Exceptions.h"

namespace Lumenor::Configuration {
namespace {

// Created on first use, so registrations made by static objects in other source files work in
// whatever order those run.
std::map<std::string, ConfigNodeFactory, std::less<>>& Factories() {
    static auto* factories = new std::map<std::string, ConfigNodeFactory, std::less<>>();
    return *factories;
}

const nlohmann::json* Lookup(const nlohmann::json& root, std::string_view path) {
    const nlohmann::json* node = &root;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped: "a//b" and "/a/b" lead to the same value as "a/b", and an empty
        // path gives the root itself.
        if (part.empty()) continue;
        if (!node->is_object()) return nullptr;
        auto it = node->find(std::string(part));
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

void Refresh(ConfigProperty& property, const nlohmann::json& data) {
    const nlohmann::json* value = Lookup(data, property.Path());
    // JSON null counts as missing. Strings are passed on without quotes and other kinds as JSON
    // text, so true and "true" both arrive as true.
    if (!value || value->is_null()) {
        property.Assign(false, {});
    } else if (value->is_string()) {
        property.Assign(true, value->get<std::string>());
    } else {
        property.Assign(true, value->dump());
    }
}

}  // namespace

bool ConfigNode::ReadFields(const nlohmann::json& data, std::string& error) {
    (void)data;
    (void)error;
    return true;
}

std::shared_ptr<ConfigProperty> ConfigNode::GetProperty(std::string_view path) {
    auto it = properties_.find(path);
    if (it != properties_.end()) return it->second;
    auto property = std::make_shared<ConfigProperty>(std::string(path));
    Refresh(*property, data_);
    properties_.emplace(std::string(path), property);
    return property;
}

void ConfigNode::SetData(std::string key, nlohmann::json data) {
    key_ = std::move(key);
    data_ = std::move(data);
    for (auto& [path, property] : properties_) Refresh(*property, data_);
}

const ConfigNodeFactory* FindConfigNodeFactory(std::string_view key) {
    auto& f = Factories();
    auto it = f.find(key);
    return it == f.end() ? nullptr : &it->second;
}

void RegisterConfigNodeFactory(std::string key, ConfigNodeFactory factory) {
    Factories()[std::move(key)] = std::move(factory);
}

}  // namespace Lumenor::Configuration

namespace Lumenor {

void Exceptions::Initialize(Configuration::ConfigNode* diagnosticsConfig) {
    Watch(diagnosticsConfig ? diagnosticsConfig->GetProperty(throwExceptionsPropertyPath) : nullptr);
}

}  // namespace Lumenor
