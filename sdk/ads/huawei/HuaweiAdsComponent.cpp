/*
 * Receives Huawei ad notifications by name, logs each one and hands it to the method of the same
 * name on the service. It keeps no ad state of its own; what a notification means is decided by
 * the service. It also lends the service's delayed actions a coroutine to run on, through After.
 */
#include "sdk/ads/huawei/HuaweiAdsComponent.h"

#include "engine/core/Debug.h"
#include "sdk/ads/huawei/HuaweiAdsService.h"

namespace Quarrow::HyperCasual {

ENGINE_COMPONENT(HuaweiAdsComponent, engine::Behaviour) {
    // Each string is tied to its method by hand, so renaming a method does not change the name it
    // is called by. A new notification needs an entry here, a macro line below and a method of the
    // same name on the service.
    type.Method("OnInterstitialLoadSucceeded", &HuaweiAdsComponent::OnInterstitialLoadSucceeded);
    type.Method("OnInterstitialLoadFailed", &HuaweiAdsComponent::OnInterstitialLoadFailed);
    type.Method("OnInterstitialOpened", &HuaweiAdsComponent::OnInterstitialOpened);
    type.Method("OnInterstitialClicked", &HuaweiAdsComponent::OnInterstitialClicked);
    type.Method("OnInterstitialClosed", &HuaweiAdsComponent::OnInterstitialClosed);
    type.Method("OnInterstitialFailed", &HuaweiAdsComponent::OnInterstitialFailed);
    type.Method("OnVideoLoadSucceeded", &HuaweiAdsComponent::OnVideoLoadSucceeded);
    type.Method("OnVideoLoadFailed", &HuaweiAdsComponent::OnVideoLoadFailed);
    type.Method("OnVideoOpened", &HuaweiAdsComponent::OnVideoOpened);
    type.Method("OnVideoClicked", &HuaweiAdsComponent::OnVideoClicked);
    type.Method("OnVideoClosed", &HuaweiAdsComponent::OnVideoClosed);
    type.Method("OnVideoFinished", &HuaweiAdsComponent::OnVideoFinished);
    type.Method("OnVideoCancelled", &HuaweiAdsComponent::OnVideoCancelled);
    type.Method("OnVideoRewarded", &HuaweiAdsComponent::OnVideoRewarded);
    type.Method("OnVideoFailed", &HuaweiAdsComponent::OnVideoFailed);
    type.Method("OnBannerLoadSucceeded", &HuaweiAdsComponent::OnBannerLoadSucceeded);
    type.Method("OnBannerLoadFailed", &HuaweiAdsComponent::OnBannerLoadFailed);
    type.Method("OnBannerOpened", &HuaweiAdsComponent::OnBannerOpened);
    type.Method("OnBannerClicked", &HuaweiAdsComponent::OnBannerClicked);
    type.Method("OnBannerClosed", &HuaweiAdsComponent::OnBannerClosed);
    type.Method("OnBannerFailed", &HuaweiAdsComponent::OnBannerFailed);
}

void HuaweiAdsComponent::After(double seconds, std::function<void(HuaweiAdsService&)> action) {
    StartCoroutine(RunAfter(seconds, std::move(action)));
}

// Both parameters are taken by value on purpose: the coroutine outlives the call to After, and a
// reference to the action would dangle once After returned.
engine::Routine HuaweiAdsComponent::RunAfter(double seconds, std::function<void(HuaweiAdsService&)> action) {
    co_await engine::WaitForSecondsRealtime(seconds);
    // Service is tested after the wait, not before, because it may have been cleared in the
    // meantime; the action is then dropped.
    if (Service) action(*Service);
}

// Each notification: "HuaweiAdsComponent::" + its name, then the service's reaction.
#define CRASHCAR_HUAWEI_NOTIFICATION(name)                     \
    void HuaweiAdsComponent::name(std::string) {               \
        engine::Debug::Log("HuaweiAdsComponent::" #name);      \
        if (Service) Service->name();                          \
    }
// OnVideoClosed, for example, logs "HuaweiAdsComponent::OnVideoClosed" and calls
// Service->OnVideoClosed(). Without a service only the log line remains. The text sent along is
// ignored, and repeated notifications are passed on as they come.
CRASHCAR_HUAWEI_NOTIFICATION(OnInterstitialLoadSucceeded)
CRASHCAR_HUAWEI_NOTIFICATION(OnInterstitialLoadFailed)
CRASHCAR_HUAWEI_NOTIFICATION(OnInterstitialOpened)
CRASHCAR_HUAWEI_NOTIFICATION(OnInterstitialClicked)
CRASHCAR_HUAWEI_NOTIFICATION(OnInterstitialClosed)
CRASHCAR_HUAWEI_NOTIFICATION(OnInterstitialFailed)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoLoadSucceeded)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoLoadFailed)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoOpened)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoClicked)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoClosed)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoFinished)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoCancelled)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoRewarded)
CRASHCAR_HUAWEI_NOTIFICATION(OnVideoFailed)
CRASHCAR_HUAWEI_NOTIFICATION(OnBannerLoadSucceeded)
CRASHCAR_HUAWEI_NOTIFICATION(OnBannerLoadFailed)
CRASHCAR_HUAWEI_NOTIFICATION(OnBannerOpened)
CRASHCAR_HUAWEI_NOTIFICATION(OnBannerClicked)
CRASHCAR_HUAWEI_NOTIFICATION(OnBannerClosed)
CRASHCAR_HUAWEI_NOTIFICATION(OnBannerFailed)
#undef CRASHCAR_HUAWEI_NOTIFICATION

}  // namespace Quarrow::HyperCasual
