/*
 * Turns a callback's JSON text into an object and reads single fields from it, with a default in
 * place of an exception when a key is missing or mistyped.
 */
#include "sdk/outside/testads/CallbackPayload.h"

#include "engine/core/Debug.h"

namespace Quarrow::TestAds {

nlohmann::json ParsePayload(std::string_view receiver, const std::string& payload) {
    // The false switches exceptions off: malformed text yields a discarded value, which fails
    // is_object() as an array does.
    auto json = nlohmann::json::parse(payload, nullptr, false);
    if (!json.is_object()) {
        engine::Debug::LogWarning(std::string(receiver) + ": callback payload is not a JSON object: " + payload);
        return nlohmann::json::object();
    }
    return json;
}

std::string PayloadText(const nlohmann::json& payload, const char* key) {
    auto it = payload.find(key);
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

float PayloadNumber(const nlohmann::json& payload, const char* key) {
    auto it = payload.find(key);
    // Whole numbers count too: 3 reads as 3.0, the text "3" as 0.
    return it != payload.end() && it->is_number() ? it->get<float>() : 0.f;
}

bool PayloadBool(const nlohmann::json& payload, const char* key) {
    auto it = payload.find(key);
    return it != payload.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace Quarrow::TestAds
