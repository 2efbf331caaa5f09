/*
 * Reads the assets node from JSON and looks up resources and variants in it. ReadFields checks the
 * nesting, parses into local values through the small readers and stores them only if all of them
 * succeed. Each reader returns false with a message that carries the path of the faulty field.
 * Validate then repairs values that have the right type but make no sense. The lookups return
 * references into the node's own vectors, so refilling those vectors invalidates them.
 */
#include "sdk/assets/AssetsConfigNode.h"

#include <algorithm>
#include <limits>

namespace Lumenor::Assets::Config {
namespace {

using nlohmann::json;

// Field readers: a missing field keeps its default; a field of the wrong kind is an error
// naming it.
bool ReadString(const json& o, const char* key, std::string& out, std::string& error, const std::string& at) {
    // An explicit null counts as missing, here and in the other readers.
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    // The comma expression stores the message and then returns false. `at` is the path in front of
    // the key, including its final dot.
    if (!it->is_string()) return error = "'" + at + key + "' must be a string", false;
    out = it->get<std::string>();
    return true;
}

template <class Int>
bool ReadInt(const json& o, const char* key, Int& out, std::string& error, const std::string& at) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    // Unsigned values are tested first because is_number_integer is also true for them, and a huge
    // one would turn negative as int64. For a uint32 field 4294967295 fits, while 4294967296, -1
    // and 2.0 are refused.
    bool fits = false;
    if (it->is_number_unsigned())
        fits = it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    else if (it->is_number_integer())
        fits = it->get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
               it->get<std::int64_t>() <= static_cast<std::int64_t>(std::numeric_limits<Int>::max());
    if (!fits) return error = "'" + at + key + "' must be a whole number in range", false;
    out = it->get<Int>();
    return true;
}

bool ReadServer(const json& o, const char* key, AssetsServerConfig& out, std::string& error, const std::string& at) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return true;
    if (!it->is_object()) return error = "'" + at + key + "' must be an object", false;
    return ReadString(*it, "url", out.url, error, at + key + ".");
}

bool ReadVariant(const json& v, AssetsResourceVariant& out, std::string& error, const std::string& at) {
    if (!v.is_object()) return error = "'" + at + "' must be an object", false;
    std::string in = at + ".";
    // The chain stops at the first bad field, so the error names that one. `out` may then be
    // partly filled, and the callers discard it.
    return ReadString(v, "identifier", out.identifier, error, in) &&
           ReadString(v, "resourceName", out.resourceName, error, in) &&
           ReadInt(v, "requiredVersion", out.requiredVersion, error, in) &&
           ReadString(v, "serverRelativePath", out.serverRelativePath, error, in) &&
           ReadServer(v, "customServerConfig", out.customServerConfig, error, in) &&
           ReadString(v, "streamingAssetsPath", out.streamingAssetsPath, error, in) &&
           ReadInt(v, "versionInStreamingAssets", out.versionInStreamingAssets, error, in);
}

bool ReadResource(const json& r, AssetsResource& out, std::string& error, const std::string& at) {
    if (!r.is_object()) return error = "'" + at + "' must be an object", false;
    std::string in = at + ".";
    if (!ReadString(r, "identifier", out.identifier, error, in)) return false;
    if (auto it = r.find("defaultVariant"); it != r.end() && !it->is_null())
        if (!ReadVariant(*it, out.defaultVariant, error, in + "defaultVariant")) return false;
    if (auto it = r.find("variants"); it != r.end() && !it->is_null()) {
        if (!it->is_array()) return error = "'" + in + "variants' must be a list", false;
        for (std::size_t i = 0; i < it->size(); ++i) {
            AssetsResourceVariant variant;
            // The index goes into the path, giving messages such as
            // "'resources[0].variants[2].requiredVersion' must be a whole number in range".
            if (!ReadVariant((*it)[i], variant, error, in + "variants[" + std::to_string(i) + "]")) return false;
            out.variants.push_back(std::move(variant));
        }
    }
    return true;
}

// Counts nested objects and lists: a plain value is 0, an empty object 1, {"serverConfig": {"url":
// "x"}} 2. `limit` ends the recursion, so very deep data can't exhaust the stack.
int Depth(const json& j, int limit) {
    if (limit < 0) return 0;
    if (!j.is_structured()) return 0;
    int deepest = 0;
    for (const auto& child : j) deepest = std::max(deepest, Depth(child, limit - 1));
    return deepest + 1;
}

}  // namespace

// The span points into this resource and allows writing to it; it is valid only until `variants`
// changes.
std::span<AssetsResourceVariant> AssetsResource::GetVariants() {
    if (variants.empty()) return std::span<AssetsResourceVariant>(&defaultVariant, 1);
    return variants;
}

// Searches `variants` only, so a resource without variants throws even for the identifier of its
// defaultVariant. Of duplicates the first wins.
AssetsResourceVariant& AssetsResource::GetVariant(std::string_view variantIdentifier) {
    for (auto& v : variants)
        if (v.identifier == variantIdentifier) return v;
    throw std::invalid_argument("Variant with identifier \"" + std::string(variantIdentifier) +
                                "\" does not exist in \"" + identifier + "\" resource.");
}

AssetsResourceVariant& AssetsResource::GetVariant(std::span<const std::string> defaultVariants) {
    if (variants.empty()) return defaultVariant;
    // The order of `variants` decides, not that of `defaultVariants`: with variants hd, sd and
    // defaults sd, hd the result is hd.
    for (auto& v : variants)
        if (std::find(defaultVariants.begin(), defaultVariants.end(), v.identifier) != defaultVariants.end()) return v;
    throw std::invalid_argument("Resource with identifier \"" + identifier +
                                "\" contains at least one variant. None from default variants were found. Use "
                                "GetVariant with variantName instead.");
}

std::chrono::hours AssetsConfigNode::TemporaryResourcesRetentionTimeSpan() {
    // Seven days give 168 hours. A later change to temporaryResourcesRetention has no effect on
    // the kept value until ReadFields or Validate resets it.
    if (!retentionSpan_) retentionSpan_ = std::chrono::hours(24) * temporaryResourcesRetention;
    return *retentionSpan_;
}

// A linear search in which the first of several equal identifiers wins. The reference is valid
// until `resources` is refilled.
AssetsResource& AssetsConfigNode::FindResource(std::string_view resourceName) {
    for (auto& r : resources)
        if (r.identifier == resourceName) return r;
    throw std::invalid_argument("Could not find resource named \"" + std::string(resourceName) +
                                "\" in Assets config.");
}

bool AssetsConfigNode::ReadFields(const nlohmann::json& data, std::string& error) {
    // Whatever happens, a failed read leaves the defaults.
    timeout = DefaultTimeout;
    temporaryResourcesRetention = DefaultRetentionDays;
    serverConfig = {};
    resources.clear();
    retentionSpan_.reset();
    if (!data.is_object()) return error = "the node must be an object", false;
    // The limit passed is one above the maximum so that data that is too deep still yields more
    // than 16: 16 levels pass, 17 are refused.
    if (Depth(data, MaxDepth + 1) > MaxDepth) return error = "the node is nested too deeply", false;
    // Parsed into locals, so an error in the last resource can't leave the first ones in the node.
    std::int32_t readTimeout = DefaultTimeout, readRetention = DefaultRetentionDays;
    AssetsServerConfig readServer;
    std::vector<AssetsResource> readResources;
    bool ok = ReadInt(data, "timeout", readTimeout, error, "") &&
              ReadInt(data, "temporaryResourcesRetention", readRetention, error, "") &&
              ReadServer(data, "serverConfig", readServer, error, "");
    if (ok) {
        if (auto it = data.find("resources"); it != data.end() && !it->is_null()) {
            if (!it->is_array()) {
                error = "'resources' must be a list";
                ok = false;
            } else {
                for (std::size_t i = 0; ok && i < it->size(); ++i) {
                    AssetsResource resource;
                    ok = ReadResource((*it)[i], resource, error, "resources[" + std::to_string(i) + "]");
                    if (ok) readResources.push_back(std::move(resource));
                }
            }
        }
    }
    // Up to here the members hold the defaults set at the top; the moves below are the only place
    // where parsed data reaches them.
    if (!ok) return false;
    timeout = readTimeout;
    temporaryResourcesRetention = readRetention;
    serverConfig = std::move(readServer);
    resources = std::move(readResources);
    return true;
}

void AssetsConfigNode::Validate() {
    // ReadFields checks only that numbers fit their type, so 0 or -5 gets this far and becomes
    // 60000.
    if (timeout <= 0) timeout = DefaultTimeout;
    if (temporaryResourcesRetention < 0) temporaryResourcesRetention = 0;
    // The retention may just have changed, so the span has to be computed again.
    retentionSpan_.reset();
}

// Constructed during static initialisation, which registers the node type under its key without a
// call from any function here.
static const Configuration::ConfigNodeRegistration<AssetsConfig> assetsNode{std::string(AssetsConfigNode::ConfigKey)};

}  // namespace Lumenor::Assets::Config
