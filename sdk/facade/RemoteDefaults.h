#pragma once
// The defaults of the remote-configuration keys, SDK side and game side, and the typed reads
// that use them: a missing or unparsable value gives the key's default. Values are text;
// "bool" reads true/false in any case, "int" a decimal integer, "float" a decimal number.
// Keys whose default depends on another value ("INTERSTITIAL_AD_TIME_INTERVAL",
// "INTERSTITIAL_AD_FREQUENCY_INTERVAL") and the per-variant switches are computed by their
// readers; they are listed here with the default they have when the dependency is 1.

#include <optional>
#include <string>
#include <string_view>

namespace Quarrow::HyperCasual {

struct RemoteDefault {
    std::string_view key;
    std::string_view value;
};

// SDK side, read directly from the remote values.
inline constexpr RemoteDefault SdkRemoteDefaults[] = {
    {"BannerRefreshTime", "20"},
    {"VozoBannerInterval", "0"},
    {"VozoInterstitialInterval", "-1"},
    {"VozoRewardedInterval", "-1"},
    {"ads_mediation", ""},
    {"KAVLO_SHOW_IDFA_POPUP", ""},
    {"MP_LOG_LEVEL", ""},
    {"KAVLO_DISABLE_SENDING_IMPRESSION_DATA_IS", ""},
    {"ironsource_segment_custom_property_name", ""},
    {"ironsource_segment_custom_property_value", ""},
};

// Game side.
inline constexpr RemoteDefault GameRemoteDefaults[] = {
    {"BANNERS_ACTIVE", "true"},
    {"INTERSTITIALS_ACTIVE", "true"},
    {"INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", "2"},
    {"INTERSTITIAL_AD_INTERVAL_DEPENDENCY", "1"},
    {"INTERSTITIAL_AD_TIME_INTERVAL", "40"},
    {"INTERSTITIAL_AD_FREQUENCY_INTERVAL", "1"},
    {"video_active", "true"},
    {"check_no_fill", "true"},
    {"check_no_fill_once_per_variant", "false"},
    {"RESET_INTERSTITIAL_INTERVAL", "false"},
    {"RV_RESET_INT_QUEUE", "false"},
    {"REVIEW_MODE", ""},
    {"RATEME_ENABLED", "true"},
    {"RATEME_FIRST_SHOW", "5"},
    {"RATEME_INTERVAL", "86400"},
    {"RATEME_VERSION", "1"},
    {"rating_filter_value", "4"},
    {"filtering_ratings", "false"},
    {"rating_disabled_when_reviewing", "true"},
    {"force_safe_mode_ios", "true"},
};

class RemoteValue {
public:
    // The default of a listed key (nothing for keys not listed).
    static std::optional<std::string_view> Default(std::string_view key);
    // Parse a text; nothing when it does not parse (whole text, no trailing rubbish).
    static std::optional<bool> ParseBool(std::string_view text);
    static std::optional<int> ParseInt(std::string_view text);
    static std::optional<float> ParseFloat(std::string_view text);

    // The remote value of `key` parsed, else `fallback`.
    static bool Bool(const std::string& key, bool fallback);
    static int Int(const std::string& key, int fallback);
    static float Float(const std::string& key, float fallback);
    // The same with the key's listed default as the fallback.
    static bool Bool(const std::string& key);
    static int Int(const std::string& key);
    static float Float(const std::string& key);
};

}  // namespace Quarrow::HyperCasual
