#pragma once
// Field readers for configuration node classes (ConfigNode::ReadFields): a missing field keeps
// its default; a field of the wrong kind is an error naming it, with `at` as the path of the
// object it sits in ("releaseBuildFilterSettings.").

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace Lumenor::Configuration::Fields {

inline bool ReadString(const nlohmann::json& o, const char* key, std::string& out, std::string& error,
                       const std::string& at) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_string()) return error = "'" + at + key + "' must be a string", false;
    out = it->get<std::string>();
    return true;
}

inline bool ReadBool(const nlohmann::json& o, const char* key, bool& out, std::string& error,
                     const std::string& at) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (!it->is_boolean()) return error = "'" + at + key + "' must be true or false", false;
    out = it->get<bool>();
    return true;
}

template <class Int>
bool ReadInt(const nlohmann::json& o, const char* key, Int& out, std::string& error, const std::string& at) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    bool fits =
        it->is_number_integer() &&
        (it->is_number_unsigned() ? it->template get<std::uint64_t>() <=
                                        static_cast<std::uint64_t>(std::numeric_limits<Int>::max())
                                  : it->template get<std::int64_t>() >=
                                            static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
                                        it->template get<std::int64_t>() <=
                                            static_cast<std::int64_t>(std::numeric_limits<Int>::max()));
    if (!fits) return error = "'" + at + key + "' must be a whole number in range", false;
    out = it->template get<Int>();
    return true;
}

}  // namespace Lumenor::Configuration::Fields
