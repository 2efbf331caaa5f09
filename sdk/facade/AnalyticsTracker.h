#pragma once
// Ad analytics: displays, fills and failures of interstitials and rewarded videos, the display
// count milestones and the one-time non-tablet event. Banners are never reported.

#include <set>
#include <string>

#include "sdk/facade/AdType.h"

namespace Quarrow::HyperCasual {

class AnalyticsTracker {
public:
    const std::set<int> trackedNumbers{5, 10, 25, 50, 75, 100, 200};

    void TrackDisplay(AdType adType, const std::string& placement);
    void TrackFill(AdType adType);
    void TrackAdFail(AdType adType, const std::string& placement);
    void TrackNoTablet();

    // A screen diagonal of at least 7 inches; unknown metrics count as no tablet.
    static bool IsTablet(int widthPixels, int heightPixels, float xdpi, float ydpi);
};

}  // namespace Quarrow::HyperCasual
