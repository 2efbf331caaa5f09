#pragma once
// The vocabulary of consent decisions: the consent types (a flag set), the status of one type,
// one type's state, and what a consent view answers.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumenor::Privacy {

enum class ConsentType : std::int32_t {
    None = 0,
    PrivacyPolicy = 1,
    Analytics = 2,
    Profiling = 4,
    AdvertisingIdentifier = 8,
    Over16YearsOld = 16,
    All = 31,
};

enum class ConsentStatus : std::int32_t { Unknown = 0, Granted = 1, Denied = 2 };

constexpr ConsentType operator|(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr ConsentType operator&(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr ConsentType operator~(ConsentType a) {
    return static_cast<ConsentType>(~static_cast<std::int32_t>(a));
}
constexpr ConsentType& operator|=(ConsentType& a, ConsentType b) {
    return a = a | b;
}
// Whether `mask` holds every type of `types` (and `types` is not empty).
constexpr bool HasAll(ConsentType mask, ConsentType types) {
    return types != ConsentType::None && (mask & types) == types;
}
// Whether `mask` and `types` share a type.
constexpr bool HasAny(ConsentType mask, ConsentType types) {
    return (mask & types) != ConsentType::None;
}

// The five single types, in ascending order.
inline constexpr std::array<ConsentType, 5> SingleConsentTypes{
    ConsentType::PrivacyPolicy, ConsentType::Analytics, ConsentType::Profiling,
    ConsentType::AdvertisingIdentifier, ConsentType::Over16YearsOld};
constexpr bool IsSingleConsentType(ConsentType t) {
    for (ConsentType s : SingleConsentTypes)
        if (s == t) return true;
    return false;
}

// Names as a flag set prints them: "Analytics", "PrivacyPolicy, Analytics", "All", "None";
// bits without a name print as their number.
std::string ToString(ConsentType type);
std::string ToString(ConsentStatus status);
// The single type or status of a name ("Analytics", "Granted"), or none.
std::optional<ConsentType> ParseConsentType(std::string_view name);
std::optional<ConsentStatus> ParseConsentStatus(std::string_view name);

struct ConsentState {
    Privacy::ConsentType ConsentType = Privacy::ConsentType::None;
    Privacy::ConsentStatus ConsentStatus = Privacy::ConsentStatus::Unknown;
    bool operator==(const ConsentState&) const = default;
};

// A view's answer: the states the user gave, or an error (and then no states).
class ConsentViewResult {
public:
    explicit ConsentViewResult(std::vector<ConsentState> states) : states_(std::move(states)) {}
    static ConsentViewResult FromError(std::string error) {
        ConsentViewResult r;
        r.error_ = std::move(error);
        return r;
    }
    // Empty means success.
    const std::string& Error() const { return error_; }
    bool HasError() const { return !error_.empty(); }
    // Absent when there is an error.
    const std::optional<std::vector<ConsentState>>& ConsentsStates() const { return states_; }

private:
    ConsentViewResult() = default;
    std::string error_;
    std::optional<std::vector<ConsentState>> states_;
};

}  // namespace Lumenor::Privacy
