#pragma once
// A scene component that plays the test-ads network's ads in turn, straight on the network
// (no facade, no consent): the banner as soon as it loads, then an interstitial and a rewarded
// video, one after the other with a pause between. It is how the overlays are looked at, in a
// window with the mouse or headless with screenshots (scenes/testads_showcase.json).

#include <string>

#include "engine/core/Behaviour.h"

namespace Quarrow::TestAds {

class TestAdsShowcase : public engine::Behaviour {
public:
    float pause = 2.f;       // real seconds between one full-screen ad and the next
    float autoClose = -1.f;  // >= 0: ads close themselves after this long (headless runs)

    void Start() override;
    void Update() override;

private:
    enum class Next { Interstitial, Rewarded };
    Next next_ = Next::Interstitial;
    bool bannerRequested_ = false;
    bool requested_ = false;
    bool wasShowing_ = false;
    double idleSince_ = 0;
};

}  // namespace Quarrow::TestAds
