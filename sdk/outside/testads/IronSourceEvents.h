#pragma once
// The scene object through which the second mediation SDK's plug-in answers: each callback is
// an engine message to "IronSourceEvents" carrying a JSON text (as the network writes it),
// turned here into the plug-in's events on the main thread. The provider subscribes to these.
//
// Payloads: {"adUnitId": unit} for every callback; failures add "error", a reward adds
// "placement", availability changes add "available", an impression adds "impressionData" (the
// SDK's impression record: "auction_id", "ad_unit", "ad_network", "instance_name", "revenue",
// "precision", "country", "placement"), a segment answer "segment".

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Event.h"

namespace Quarrow::TestAds {

class IronSourceEvents : public engine::Behaviour {
public:
    static constexpr const char* kObjectName = "IronSourceEvents";

    static inline engine::Event<std::string> ImpressionSuccess;  // (impression data as JSON text)
    static inline engine::Event<std::string> SegmentReceived;    // (the segment as JSON text)

    static inline engine::Event<> RewardedVideoOpened;
    static inline engine::Event<std::string> RewardedVideoRewarded;  // (placement)
    static inline engine::Event<> RewardedVideoClosed;
    static inline engine::Event<bool> RewardedVideoAvailabilityChanged;
    static inline engine::Event<> RewardedVideoStarted;
    static inline engine::Event<> RewardedVideoEnded;
    static inline engine::Event<std::string> RewardedVideoShowFailed;  // (error)

    static inline engine::Event<> InterstitialReady;
    static inline engine::Event<> InterstitialClosed;
    static inline engine::Event<> InterstitialOpened;
    static inline engine::Event<> InterstitialClicked;
    static inline engine::Event<std::string> InterstitialShowFailed;  // (error)
    static inline engine::Event<std::string> InterstitialLoadFailed;  // (error)
    static inline engine::Event<> InterstitialShowSucceeded;

    static inline engine::Event<> BannerLoaded;
    static inline engine::Event<std::string> BannerLoadFailed;  // (error)
    static inline engine::Event<> BannerClicked;
    static inline engine::Event<> BannerScreenPresented;
    static inline engine::Event<> BannerScreenDismissed;
    static inline engine::Event<> BannerLeftApplication;

    // Message handlers: "Emit" + the event's name (payload: JSON text).
    void EmitImpressionSuccess(std::string payload);
    void EmitSegmentReceived(std::string payload);
    void EmitRewardedVideoOpened(std::string payload);
    void EmitRewardedVideoRewarded(std::string payload);
    void EmitRewardedVideoClosed(std::string payload);
    void EmitRewardedVideoAvailabilityChanged(std::string payload);
    void EmitRewardedVideoStarted(std::string payload);
    void EmitRewardedVideoEnded(std::string payload);
    void EmitRewardedVideoShowFailed(std::string payload);
    void EmitInterstitialReady(std::string payload);
    void EmitInterstitialClosed(std::string payload);
    void EmitInterstitialOpened(std::string payload);
    void EmitInterstitialClicked(std::string payload);
    void EmitInterstitialShowFailed(std::string payload);
    void EmitInterstitialLoadFailed(std::string payload);
    void EmitInterstitialShowSucceeded(std::string payload);
    void EmitBannerLoaded(std::string payload);
    void EmitBannerLoadFailed(std::string payload);
    void EmitBannerClicked(std::string payload);
    void EmitBannerScreenPresented(std::string payload);
    void EmitBannerScreenDismissed(std::string payload);
    void EmitBannerLeftApplication(std::string payload);

private:
    static inline engine::ClassState resetStatics{[] {
        for (auto* e : {&ImpressionSuccess, &SegmentReceived, &RewardedVideoRewarded, &RewardedVideoShowFailed,
                        &InterstitialShowFailed, &InterstitialLoadFailed, &BannerLoadFailed})
            e->Clear();
        for (auto* e : {&RewardedVideoOpened, &RewardedVideoClosed, &RewardedVideoStarted, &RewardedVideoEnded,
                        &InterstitialReady, &InterstitialClosed, &InterstitialOpened, &InterstitialClicked,
                        &InterstitialShowSucceeded, &BannerLoaded, &BannerClicked, &BannerScreenPresented,
                        &BannerScreenDismissed, &BannerLeftApplication})
            e->Clear();
        RewardedVideoAvailabilityChanged.Clear();
    }};
};

}  // namespace Quarrow::TestAds
