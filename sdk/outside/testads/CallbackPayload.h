#pragma once
// Reading the JSON text a plug-in's callback message carries. A payload that is not an object
// (a fault of whoever sent it) is logged and read as an empty object, so the callback still
// arrives, with empty fields; a field of the wrong type reads as absent.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Quarrow::TestAds {

nlohmann::json ParsePayload(std::string_view receiver, const std::string& payload);
std::string PayloadText(const nlohmann::json& payload, const char* key);
float PayloadNumber(const nlohmann::json& payload, const char* key);
bool PayloadBool(const nlohmann::json& payload, const char* key);

}  // namespace Quarrow::TestAds
