/*
 * Turns ad happenings into analytics events sent through FirebaseBinding. The display count lives
 * in the stored settings, so milestones run across sessions, and the tablet test decides whether
 * the one-time device event is sent.
 */
#include "sdk/facade/AnalyticsTracker.h"

#include <cmath>

#include "engine/platform/Screen.h"
#include "engine/storage/Settings.h"
#include "sdk/facade/FirebaseBinding.h"

namespace Quarrow::HyperCasual {

void AnalyticsTracker::TrackDisplay(AdType adType, const std::string& placement) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad", {{"ad_type", std::string(ToString(adType))}, {"ad_location", placement}});
    if (adType == AdType::rewarded) FirebaseBinding::LogEvent("ad_video", {{"ad_location", placement}});
    // Interstitials and rewarded videos share this count. A stored 4 becomes 5 and also logs
    // "ads_5"; the next display makes 6 and logs no milestone.
    const int count = engine::Settings::GetInt("hc_displayed_ads_count", 0) + 1;
    engine::Settings::SetInt("hc_displayed_ads_count", count);
    if (trackedNumbers.contains(count)) FirebaseBinding::LogEvent("ads_" + std::to_string(count));
}

void AnalyticsTracker::TrackFill(AdType adType) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad_fill", {{"ad_type", std::string(ToString(adType))}});
}

void AnalyticsTracker::TrackAdFail(AdType adType, const std::string& placement) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad_fail", {{"ad_type", std::string(ToString(adType))}, {"ad_location", placement}});
}

bool AnalyticsTracker::IsTablet(int widthPixels, int heightPixels, float xdpi, float ydpi) {
    // The negated comparisons also turn away a NaN density.
    if (widthPixels <= 0 || heightPixels <= 0 || !(xdpi > 0) || !(ydpi > 0)) return false;
    const double h = heightPixels / static_cast<double>(ydpi);
    const double w = widthPixels / static_cast<double>(xdpi);
    // 1200 x 1920 pixels at 320 dpi is 3.75 x 6 inches, a diagonal of about 7.08, hence a tablet.
    return std::sqrt(h * h + w * w) >= 7.0;
}

void AnalyticsTracker::TrackNoTablet() {
    const float dpi = engine::Screen::dpi();
    // Safe to repeat, as LogEventOnce keeps the stored mark.
    if (!IsTablet(engine::Screen::width(), engine::Screen::height(), dpi, dpi)) FirebaseBinding::LogEventOnce("no_tablet");
}

}  // namespace Quarrow::HyperCasual
