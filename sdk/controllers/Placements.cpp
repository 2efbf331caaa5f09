/*
 * Supplies the placement texts and trace lines that the ad controllers share. Name maps a variant
 * to its placement text, and LowerName derives the ending of the per-placement remote switches
 * from it, so changing a text changes both. The views returned by Name point at string literals
 * and stay valid for the whole run.
 */
#include "sdk/controllers/Placements.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Trace.h"

namespace Code::KavloControllers {
namespace {

std::string Lower(std::string_view name) {
    std::string out(name);
    // The lambda takes unsigned char because std::tolower is undefined for most negative values,
    // which a plain char may hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::string_view Name(InterstitialVariant variant) {
    switch (variant) {
        case InterstitialVariant::I_COLLECT:
            return "I_COLLECT";
        case InterstitialVariant::I_LEVEL_FAIL:
            return "I_LEVEL_FAIL";
        case InterstitialVariant::I_NO_PASSENGERS:
            return "I_NO_PASSENGERS";
    }
    // Reached when the value matches no enumerator, such as an integer cast to the type.
    return "I_UNKNOWN";
}

std::string_view Name(RewardedVariant variant) {
    switch (variant) {
        case RewardedVariant::RV_VIP_LEVEL:
            return "RV_VIP_LEVEL";
        case RewardedVariant::RV_CLAIMCART:
            return "RV_CLAIMCART";
        case RewardedVariant::RV_MENU_UPGRADE_:
            return "RV_MENU_UPGRADE_";
        case RewardedVariant::RV_COLLECTX3:
            return "RV_COLLECTX3";
        case RewardedVariant::RV_COLLECT_GAUGE_MINIGAME:
            return "RV_COLLECT_GAUGE_MINIGAME";
        case RewardedVariant::RV_UNLIMITED_ENERGY:
            return "RV_UNLIMITED_ENERGY";
        case RewardedVariant::RV_STICKY_MODE:
            return "RV_STICKY_MODE";
        case RewardedVariant::RV_COLLECT_TRACK_MINIGAME:
            return "RV_COLLECT_TRACK_MINIGAME";
        case RewardedVariant::RV_SHOP_CART_PROGRESS_:
            return "RV_SHOP_CART_PROGRESS_";
        case RewardedVariant::RV_DEBUG:
            return "RV_DEBUG";
    }
    return "RV_UNKNOWN";
}

std::string LowerName(InterstitialVariant variant) {
    return Lower(Name(variant));
}
std::string LowerName(RewardedVariant variant) {
    return Lower(Name(variant));
}

void TraceDecision(std::string_view controller, nlohmann::json fields) {
    // `fields` must be a JSON object or null, since nlohmann::json throws on a string key for
    // other types. A "controller" entry already in it is overwritten.
    fields["controller"] = controller;
    engine::Trace::Write("placement", std::move(fields));
}

}  // namespace Code::KavloControllers
