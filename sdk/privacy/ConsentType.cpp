/*
 * Turns consent types and statuses into text and back, with one name table serving both directions
 * for types. Printing accepts flag sets, while parsing accepts single names only.
 */
#include "sdk/privacy/ConsentType.h"

namespace Lumenor::Privacy {
namespace {
// The order here is the order in which a mask's names are printed.
constexpr std::array<std::pair<ConsentType, std::string_view>, 5> kNames{{
    {ConsentType::PrivacyPolicy, "PrivacyPolicy"},
    {ConsentType::Analytics, "Analytics"},
    {ConsentType::Profiling, "Profiling"},
    {ConsentType::AdvertisingIdentifier, "AdvertisingIdentifier"},
    {ConsentType::Over16YearsOld, "Over16YearsOld"},
}};
}  // namespace

std::string ToString(ConsentType type) {
    if (type == ConsentType::None) return "None";
    // Without this case 31 would print as all five names joined.
    if (type == ConsentType::All) return "All";
    std::string out;
    auto rest = static_cast<std::uint32_t>(type);
    for (const auto& [t, name] : kNames) {
        auto bit = static_cast<std::uint32_t>(t);
        if ((rest & bit) == 0) continue;
        // Clearing each named bit leaves only unknown ones: 3 ends at 0 and prints "PrivacyPolicy,
        // Analytics", while 33 leaves 32 and prints "33".
        rest &= ~bit;
        if (!out.empty()) out += ", ";
        out += name;
    }
    // Bits outside every name make the whole value print as a number.
    if (rest != 0) return std::to_string(static_cast<std::int32_t>(type));
    return out;
}

std::string ToString(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "Unknown";
        case ConsentStatus::Granted:
            return "Granted";
        case ConsentStatus::Denied:
            return "Denied";
    }
    // Reached only by a value cast from outside the enumerators.
    return std::to_string(static_cast<std::int32_t>(status));
}

// The match is exact, so "None", "All" and joined lists give no value.
std::optional<ConsentType> ParseConsentType(std::string_view name) {
    for (const auto& [t, n] : kNames)
        if (n == name) return t;
    return std::nullopt;
}

std::optional<ConsentStatus> ParseConsentStatus(std::string_view name) {
    // Comparing with ToString keeps both directions in step.
    for (ConsentStatus s : {ConsentStatus::Unknown, ConsentStatus::Granted, ConsentStatus::Denied})
        if (ToString(s) == name) return s;
    return std::nullopt;
}

}  // namespace Lumenor::Privacy
