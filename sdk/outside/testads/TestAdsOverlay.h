#pragma once
// The test-ads network's ads as overlays of our UI, drawn above everything else and marked
// "TEST AD": a full-screen interstitial whose close button comes up after a few seconds, a
// rewarded video with a countdown whose early close forfeits the reward, and a banner at the
// bottom of the screen. The overlay only draws; the network decides and answers.

namespace Quarrow::TestAds {

class TestAdsOverlay {
public:
    static void ShowFullscreen(bool rewarded);
    // Seconds left on the countdown (a video's reward, an interstitial's close button) and
    // whether the close button is up.
    static void UpdateFullscreen(double secondsLeft, bool canClose);
    static void HideFullscreen();
    static void ShowBanner(bool visible);
};

}  // namespace Quarrow::TestAds
