/*
 * Turns remote-configuration texts into typed values with a fallback. A read without a fallback
 * parses the key's listed default and passes it to the read of the same type that takes one, which
 * fetches the remote text and uses the same parser. Defaults and remote values therefore obey one
 * grammar, and a failed parse is an empty optional rather than a special number.
 */
#include "sdk/facade/RemoteDefaults.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <span>

#include "sdk/facade/FirebaseRemoteConfig.h"

namespace Quarrow::HyperCasual {

std::optional<std::string_view> RemoteValue::Default(std::string_view key) {
    // The SDK list is searched first, so it would win if a key stood in both.
    for (const auto& list : {std::span<const RemoteDefault>(SdkRemoteDefaults), std::span<const RemoteDefault>(GameRemoteDefaults)})
        for (const auto& d : list)
            if (d.key == key) return d.value;
    return std::nullopt;
}

std::optional<bool> RemoteValue::ParseBool(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "true") return true;
    if (lower == "false") return false;
    return std::nullopt;
}

std::optional<int> RemoteValue::ParseInt(std::string_view text) {
    int value = 0;
    // from_chars takes a minus sign but no plus, so "+5" is cut to "5" first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12px" stops before the end and "3000000000" does not fit an int; both give nothing.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<float> RemoteValue::ParseFloat(std::string_view text) {
    float value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool RemoteValue::Bool(const std::string& key, bool fallback) {
    return ParseBool(FirebaseRemoteConfig::GetValueForKey(key)).value_or(fallback);
}
int RemoteValue::Int(const std::string& key, int fallback) {
    return ParseInt(FirebaseRemoteConfig::GetValueForKey(key)).value_or(fallback);
}
float RemoteValue::Float(const std::string& key, float fallback) {
    return ParseFloat(FirebaseRemoteConfig::GetValueForKey(key)).value_or(fallback);
}
// When the listed default does not parse either, these three reads end at false or zero.
bool RemoteValue::Bool(const std::string& key) { return Bool(key, ParseBool(Default(key).value_or("")).value_or(false)); }
int RemoteValue::Int(const std::string& key) { return Int(key, ParseInt(Default(key).value_or("")).value_or(0)); }
float RemoteValue::Float(const std::string& key) { return Float(key, ParseFloat(Default(key).value_or("")).value_or(0.f)); }

}  // namespace Quarrow::HyperCasual
