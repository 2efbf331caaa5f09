#pragma once
// The receiver of the store ads plug-in's notifications: a component on the scene object the
// plug-in names, with one message handler per notification (one text argument, ignored), each
// logged and forwarded to its service. The service's delayed loads and judgements run here as
// routines, so they stop with the receiver. Forgets its service when destroyed.

#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace Quarrow::HyperCasual {

class HuaweiAdsService;

class HuaweiAdsComponent : public engine::Behaviour {
public:
    HuaweiAdsService* Service = nullptr;

    void OnDestroy() override { Service = nullptr; }

    // Runs `action` on the service after `seconds` of real time, if it still has one.
    void After(double seconds, std::function<void(HuaweiAdsService&)> action);

    void OnInterstitialLoadSucceeded(std::string message);
    void OnInterstitialLoadFailed(std::string message);
    void OnInterstitialOpened(std::string message);
    void OnInterstitialClicked(std::string message);
    void OnInterstitialClosed(std::string message);
    void OnInterstitialFailed(std::string message);
    void OnVideoLoadSucceeded(std::string message);
    void OnVideoLoadFailed(std::string message);
    void OnVideoOpened(std::string message);
    void OnVideoClicked(std::string message);
    void OnVideoClosed(std::string message);
    void OnVideoFinished(std::string message);
    void OnVideoCancelled(std::string message);
    void OnVideoRewarded(std::string message);
    void OnVideoFailed(std::string message);
    void OnBannerLoadSucceeded(std::string message);
    void OnBannerLoadFailed(std::string message);
    void OnBannerOpened(std::string message);
    void OnBannerClicked(std::string message);
    void OnBannerClosed(std::string message);
    void OnBannerFailed(std::string message);

private:
    engine::Routine RunAfter(double seconds, std::function<void(HuaweiAdsService&)> action);
};

}  // namespace Quarrow::HyperCasual
