/*
 * Both public parsers share one template that trims the text and demands that all of it be a
 * number. ReadHouseAdInterval builds on it to read a configured interval.
 */
#include "sdk/ads/AdParsing.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "sdk/ads/AdsServices.h"
#include "sdk/ads/HouseAdSlot.h"

namespace Quarrow::HyperCasual {

namespace {
std::string_view Trim(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}
template <class T>
std::optional<T> Parse(std::string_view text) {
    text = Trim(text);
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects empty text, out-of-range values and leftovers: "12" passes, "12px" does not.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
}  // namespace

std::optional<int> ParseInt(std::string_view text) {
    return Parse<int>(text);
}

int ReadHouseAdInterval(std::string_view key, int current) {
    const std::string value = AdsServices::GetParameter(key);
    if (value.empty()) return current;
    // An unset key keeps the current interval, while text that is not a whole number gives -1.
    return ParseInt(value).value_or(-1);
}

std::optional<float> ParseFloat(std::string_view text) {
    auto v = Parse<float>(text);
    // from_chars also reads "inf" and "nan", which are no use as settings.
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

}  // namespace Quarrow::HyperCasual
