// Outside input of the ads: the test-ads settings file, and the plug-ins' callback payloads with
// the impression data they carry (both mediation SDKs' and the store build's plug-in). Any text must be taken or refused with the settings unchanged,
// and any payload must reach the provider without a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "sdk/ads/huawei/HuaweiAdsComponent.h"
#include "sdk/ads/ironsource/IronSourceProvider.h"
#include "sdk/ads/mopub/MoPubProvider.h"
#include "sdk/outside/testads/IronSourceEvents.h"
#include "sdk/outside/testads/TestAdsManager.h"
#include "sdk/outside/testads/TestAdsSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Debug::SetEcho(false);
    std::string text(reinterpret_cast<const char*>(data), size);

    Quarrow::TestAds::TestAdsSettings settings;
    const auto before = settings.ToJson();
    std::string error;
    if (!settings.ApplyText(text, error) && settings.ToJson() != before) __builtin_trap();

    engine::Runtime rt;
    auto* provider = engine::GameObject::Create("MoPubProvider")->AddComponent<Quarrow::HyperCasual::MoPubProvider>();
    auto* manager = engine::GameObject::Create(Quarrow::TestAds::TestAdsManager::kObjectName)
                        ->AddComponent<Quarrow::TestAds::TestAdsManager>();
    (void)manager;
    provider->ImpressionTracked("unit", text);
    for (const char* method : {"EmitImpressionTrackedEvent", "EmitRewardedVideoReceivedRewardEvent",
                               "EmitRewardedVideoFailedToPlayEvent", "EmitAdLoadedEvent"})
        engine::GameObject::Find(Quarrow::TestAds::TestAdsManager::kObjectName)->SendMessage(method, text);

    auto* second = engine::GameObject::Create("IronSourceProvider")->AddComponent<Quarrow::HyperCasual::IronSourceProvider>();
    second->ImpressionSuccess(text);
    auto* events = engine::GameObject::Create(Quarrow::TestAds::IronSourceEvents::kObjectName);
    events->AddComponent<Quarrow::TestAds::IronSourceEvents>();
    for (const char* method : {"EmitImpressionSuccess", "EmitRewardedVideoRewarded", "EmitRewardedVideoAvailabilityChanged",
                               "EmitInterstitialLoadFailed", "EmitSegmentReceived"})
        events->SendMessage(method, text);
    auto* receiver = engine::GameObject::Create("HuaweiAdsReceiver");
    receiver->AddComponent<Quarrow::HyperCasual::HuaweiAdsComponent>();
    for (const char* method : {"OnVideoRewarded", "OnVideoFailed", "OnBannerClicked"}) receiver->SendMessage(method, text);
    return 0;
}
