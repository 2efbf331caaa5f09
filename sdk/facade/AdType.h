#pragma once
// The kind of an ad; its member name is the "ad_type" parameter of the ad analytics events.

#include <cstdint>
#include <string_view>

namespace Quarrow::HyperCasual {

enum class AdType : std::int32_t { interstitial = 0, rewarded = 1, banner = 2 };

constexpr std::string_view ToString(AdType type) {
    switch (type) {
        case AdType::interstitial: return "interstitial";
        case AdType::rewarded: return "rewarded";
        case AdType::banner: return "banner";
    }
    return "";
}

}  // namespace Quarrow::HyperCasual
