#pragma once
// The game's ad placements. A member's name is the placement text given to the SDK (rewarded
// placements may carry a suffix after it). Two rewarded names end in an underscore, and so do
// their placement texts.
//
// Every decision a placement controller takes is one "placement" line of the trace:
//   {"controller": "banner" | "interstitial" | "rewarded", "variant": name, "decision": ...,
//    "reason": why (absent when the ad goes ahead)}

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Code::KavloControllers {

enum class InterstitialVariant : std::int32_t {
    I_COLLECT = 0,
    I_LEVEL_FAIL = 1,
    I_NO_PASSENGERS = 2,
};

enum class RewardedVariant : std::int32_t {
    RV_VIP_LEVEL = 0,
    RV_CLAIMCART = 1,
    RV_MENU_UPGRADE_ = 2,
    RV_COLLECTX3 = 3,
    RV_COLLECT_GAUGE_MINIGAME = 4,
    RV_UNLIMITED_ENERGY = 5,
    RV_STICKY_MODE = 6,
    RV_COLLECT_TRACK_MINIGAME = 7,
    RV_SHOP_CART_PROGRESS_ = 8,
    // The debug screen's test video: its own placement, so that its shows and no-fills never
    // count as a game placement's.
    RV_DEBUG = 9,
};

inline constexpr InterstitialVariant AllInterstitialVariants[] = {
    InterstitialVariant::I_COLLECT, InterstitialVariant::I_LEVEL_FAIL, InterstitialVariant::I_NO_PASSENGERS};

inline constexpr RewardedVariant AllRewardedVariants[] = {RewardedVariant::RV_VIP_LEVEL,
                                                          RewardedVariant::RV_CLAIMCART,
                                                          RewardedVariant::RV_MENU_UPGRADE_,
                                                          RewardedVariant::RV_COLLECTX3,
                                                          RewardedVariant::RV_COLLECT_GAUGE_MINIGAME,
                                                          RewardedVariant::RV_UNLIMITED_ENERGY,
                                                          RewardedVariant::RV_STICKY_MODE,
                                                          RewardedVariant::RV_COLLECT_TRACK_MINIGAME,
                                                          RewardedVariant::RV_SHOP_CART_PROGRESS_,
                                                          RewardedVariant::RV_DEBUG};

// The member's name ("I_COLLECT", "RV_MENU_UPGRADE_", ...).
std::string_view Name(InterstitialVariant variant);
std::string_view Name(RewardedVariant variant);
// The name in lower case, as the per-placement remote switches spell it.
std::string LowerName(InterstitialVariant variant);
std::string LowerName(RewardedVariant variant);

// One "placement" line of the trace.
void TraceDecision(std::string_view controller, nlohmann::json fields);

}  // namespace Code::KavloControllers
