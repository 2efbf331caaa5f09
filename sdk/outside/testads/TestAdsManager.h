#pragma once
// The scene object through which the test-ads network answers, as a native ad plug-in does:
// every callback is an engine message to the object "TestAdsManager" carrying a JSON text, and
// the message handlers below turn it into the plug-in's events on the main thread. Its Update
// drives the network's clock (due callbacks, the overlays' timers).
//
// Payloads: {"adUnitId": unit} for most callbacks; failures add "error"; a reward adds
// "label" and "amount"; a loaded banner adds "height"; an impression adds "impressionData".

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "engine/core/Event.h"
#include "sdk/outside/testads/TestAdsNetwork.h"

namespace Quarrow::TestAds {

class TestAdsManager : public engine::Behaviour {
public:
    static constexpr const char* kObjectName = "TestAdsManager";

    // The network's callbacks as this plug-in's messages (the network's default dialect).
    static PluginDialect Dialect();

    // (ad unit id)
    static inline engine::Event<std::string> OnSdkInitializedEvent;
    // (ad unit id, impression data as JSON text)
    static inline engine::Event<std::string, std::string> OnImpressionTrackedEvent;

    static inline engine::Event<std::string> OnInterstitialLoadedEvent;
    static inline engine::Event<std::string, std::string> OnInterstitialFailedEvent;  // (unit, error)
    static inline engine::Event<std::string> OnInterstitialShownEvent;
    static inline engine::Event<std::string> OnInterstitialClickedEvent;
    static inline engine::Event<std::string> OnInterstitialDismissedEvent;
    static inline engine::Event<std::string> OnInterstitialExpiredEvent;

    static inline engine::Event<std::string> OnRewardedVideoLoadedEvent;
    static inline engine::Event<std::string, std::string> OnRewardedVideoFailedEvent;  // (unit, error)
    static inline engine::Event<std::string, std::string> OnRewardedVideoFailedToPlayEvent;
    static inline engine::Event<std::string> OnRewardedVideoShownEvent;
    static inline engine::Event<std::string, std::string, float> OnRewardedVideoReceivedRewardEvent;  // (unit, label, amount)
    static inline engine::Event<std::string> OnRewardedVideoClosedEvent;
    static inline engine::Event<std::string> OnRewardedVideoExpiredEvent;

    static inline engine::Event<std::string, float> OnAdLoadedEvent;  // banner (unit, height)
    static inline engine::Event<std::string, std::string> OnAdFailedEvent;
    static inline engine::Event<std::string> OnAdClickedEvent;

    void Update() override;

    // Message handlers (payload: JSON text).
    void EmitSdkInitializedEvent(std::string payload);
    void EmitImpressionTrackedEvent(std::string payload);
    void EmitInterstitialLoadedEvent(std::string payload);
    void EmitInterstitialFailedEvent(std::string payload);
    void EmitInterstitialShownEvent(std::string payload);
    void EmitInterstitialClickedEvent(std::string payload);
    void EmitInterstitialDismissedEvent(std::string payload);
    void EmitInterstitialExpiredEvent(std::string payload);
    void EmitRewardedVideoLoadedEvent(std::string payload);
    void EmitRewardedVideoFailedEvent(std::string payload);
    void EmitRewardedVideoFailedToPlayEvent(std::string payload);
    void EmitRewardedVideoShownEvent(std::string payload);
    void EmitRewardedVideoReceivedRewardEvent(std::string payload);
    void EmitRewardedVideoClosedEvent(std::string payload);
    void EmitRewardedVideoExpiredEvent(std::string payload);
    void EmitAdLoadedEvent(std::string payload);
    void EmitAdFailedEvent(std::string payload);
    void EmitAdClickedEvent(std::string payload);

private:
    static inline engine::ClassState resetStatics{[] {
        OnSdkInitializedEvent.Clear();
        OnImpressionTrackedEvent.Clear();
        OnInterstitialLoadedEvent.Clear();
        OnInterstitialFailedEvent.Clear();
        OnInterstitialShownEvent.Clear();
        OnInterstitialClickedEvent.Clear();
        OnInterstitialDismissedEvent.Clear();
        OnInterstitialExpiredEvent.Clear();
        OnRewardedVideoLoadedEvent.Clear();
        OnRewardedVideoFailedEvent.Clear();
        OnRewardedVideoFailedToPlayEvent.Clear();
        OnRewardedVideoShownEvent.Clear();
        OnRewardedVideoReceivedRewardEvent.Clear();
        OnRewardedVideoClosedEvent.Clear();
        OnRewardedVideoExpiredEvent.Clear();
        OnAdLoadedEvent.Clear();
        OnAdFailedEvent.Clear();
        OnAdClickedEvent.Clear();
    }};
};

}  // namespace Quarrow::TestAds
