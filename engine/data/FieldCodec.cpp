#include "engine/data/FieldCodec.h"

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

nlohmann::json WriteFields(const std::vector<FieldInfo>& fields, const void* source) {
    nlohmann::json out = nlohmann::json::object();
    for (auto& f : fields) out[f.name] = f.write(source);
    return out;
}

}  // namespace engine::detail
