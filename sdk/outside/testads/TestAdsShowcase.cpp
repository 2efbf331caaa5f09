/*
 * Alternates interstitials and rewarded videos by polling the network once a frame instead of
 * waiting for callbacks. Each round requests one ad, waits until it is ready and the pause is
 * over, shows it and switches to the other kind. Start has to initialize the SDK first, as Update
 * does nothing until then.
 */
#include "sdk/outside/testads/TestAdsShowcase.h"

#include "engine/core/Time.h"
#include "engine/data/FieldCodec.h"
#include "sdk/outside/testads/TestAdsNetwork.h"

namespace Quarrow::TestAds {

ENGINE_COMPONENT(TestAdsShowcase, engine::Behaviour) {
    type.Field("pause", &TestAdsShowcase::pause);
    type.Field("autoClose", &TestAdsShowcase::autoClose);
}

namespace {
constexpr const char* kBanner = "showcase-banner";
constexpr const char* kInterstitial = "showcase-interstitial";
constexpr const char* kRewarded = "showcase-rewarded";
}  // namespace

void TestAdsShowcase::Start() {
    // The default of -1 is not sent, so the network keeps its own `autoClose`.
    if (autoClose >= 0) {
        std::string error;
        TestAdsNetwork::ApplySettings({{"autoClose", autoClose}}, error);
    }
    TestAdsNetwork::InitializeSdk({{"adUnitId", kRewarded}});
    idleSince_ = engine::Time::realtimeSinceStartupAsDouble();
}

void TestAdsShowcase::Update() {
    if (!TestAdsNetwork::IsSdkInitialized()) return;
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    if (!bannerRequested_) {
        bannerRequested_ = true;
        TestAdsNetwork::RequestBanner(kBanner);
    }
    const bool showing = TestAdsNetwork::IsShowing();
    // The pause counts from the end of an ad: with a pause of 2, one that closes at 10.0 lets the
    // next show from 12.0.
    if (wasShowing_ && !showing) {
        idleSince_ = now;
        TestAdsNetwork::ShowBanner(kBanner, true);  // back after the full-screen ad
    }
    wasShowing_ = showing;
    if (showing) return;
    const char* unit = next_ == Next::Interstitial ? kInterstitial : kRewarded;
    const bool ready = TestAdsNetwork::IsInterstitialReady(unit);
    // Keeps the request from being repeated each frame while the ad loads, which happens during
    // the pause.
    if (!ready && !requested_) {
        requested_ = true;
        if (next_ == Next::Interstitial) TestAdsNetwork::RequestInterstitialAd(unit);
        else TestAdsNetwork::RequestRewardedVideo(unit);
    }
    if (!ready || now - idleSince_ < pause) return;
    TestAdsNetwork::ShowBanner(kBanner, false);  // a full-screen ad covers no banner
    if (next_ == Next::Interstitial) TestAdsNetwork::ShowInterstitialAd(unit);
    else TestAdsNetwork::ShowRewardedVideo(unit);
    requested_ = false;
    next_ = next_ == Next::Interstitial ? Next::Rewarded : Next::Interstitial;
}

}  // namespace Quarrow::TestAds
