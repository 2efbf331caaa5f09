#include "engine/data/FieldCodec.h"

#include <mutex>
#include <unordered_map>

namespace engine::detail {

bool ReadFields(const std::vector<FieldInfo>& fields, void* target, const nlohmann::json& j, LoadContext& ctx,
                std::string& error) {
    for (auto& [key, value] : j.items()) {
        const FieldInfo* field = nullptr;
        for (auto& f : fields)
            if (f.name == key) field = &f;
        if (!field) {
            error = "unknown field '" + key + "'";
            return false;
        }
        std::string why;
        LoadContext::Nested at(ctx, "field '" + key + "'");
        if (!field->read(target, value, ctx, why)) {
            error = "field '" + key + "': " + why;
            return false;
        }
    }
    return true;
}

namespace {
struct AssetSourceEntry {
    std::weak_ptr<const void> asset;
    nlohmann::json description;
};
// Files may be read off the main thread (asynchronous scene loads): one lock for the table.
std::mutex g_assetSourcesMutex;
std::unordered_map<const void*, AssetSourceEntry>& AssetSources() {
    static std::unordered_map<const void*, AssetSourceEntry> sources;
    return sources;
}
}  // namespace

void RememberAssetSource(const std::shared_ptr<const void>& asset, const nlohmann::json& description) {
    if (!asset) return;
    std::lock_guard lock(g_assetSourcesMutex);
    auto& sources = AssetSources();
    // Assets die with their last user; drop their entries now and then so the table stays
    // as large as the set of live assets.
    if (sources.size() >= 256 && sources.size() % 256 == 0)
        std::erase_if(sources, [](const auto& e) { return e.second.asset.expired(); });
    sources[asset.get()] = {asset, description};
}

std::optional<nlohmann::json> AssetSource(const void* asset) {
    std::lock_guard lock(g_assetSourcesMutex);
    auto& sources = AssetSources();
    auto it = sources.find(asset);
    if (it == sources.end() || it->second.asset.expired()) return std::nullopt;
    return it->second.description;
}

nlohmann::json WriteFields(const std::vector<FieldInfo>& fields, const void* source) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& f : fields) out[f.name] = f.write(source);
    return out;
}

}  // namespace engine::detail
