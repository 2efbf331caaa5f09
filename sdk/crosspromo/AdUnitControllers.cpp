/*
 * Makes the ads of the banner, interstitial, rewarded and embedded square units and routes later
 * reports back to them. GetAdForPlacement takes the next ready AdData from the placement's queue,
 * wraps it in an ad object and, except for the embedded square, stores that object under its
 * identifier. A report carries the identifier and an event name to the static HandleAdEvent, which
 * reaches the controller through a static pointer and the ad through the map. While that pointer
 * is null, a report is only logged as an error.
 */
#include "sdk/crosspromo/AdUnitControllers.h"

#include <algorithm>
#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/crosspromo/EmbeddedSquare.h"
#include "sdk/logging/Log.h"

// The strings are the names the methods are registered under, so renaming a C++ method does not
// change the name a caller has to use.
ENGINE_COMPONENT_NAMED(Lumenor::CrossPromo::BannerCommunication, engine::Behaviour, "BannerCommunication") {
    type.Method("OnBannerFailedToShow", &Self::OnBannerFailedToShow);
    type.Method("OnBannerShown", &Self::OnBannerShown);
    type.Method("OnBannerClicked", &Self::OnBannerClicked);
    type.Method("OnBannerOverriden", &Self::OnBannerOverriden);
    type.Method("OnBannerUnloaded", &Self::OnBannerUnloaded);
}

ENGINE_COMPONENT_NAMED(Lumenor::CrossPromo::InterstitialCommunication, engine::Behaviour, "InterstitialCommunication") {
    type.Method("OnAdFailedToShow", &Self::OnAdFailedToShow);
    type.Method("OnAdShown", &Self::OnAdShown);
    type.Method("OnAdClicked", &Self::OnAdClicked);
    type.Method("OnAdHidden", &Self::OnAdHidden);
}

namespace Lumenor::CrossPromo {
namespace {

// The fields are copied, so the info stays whole when a new waterfall replaces the queue and its
// AdData.
DisplayedAdInfo InfoOf(const std::string& placement, const AdData& ad) {
    return DisplayedAdInfo{.placementIdentifier = placement,
                           .creationId = ad.creationId,
                           .promotedAppId = ad.internalIdentifier,
                           .promotedAppName = ad.name,
                           .clickTrackingUrl = ad.clickUrl,
                           .impressionTrackingUrl = ad.impressionUrl,
                           .promotedMediaType = ad.mediaType};
}

// The receiver object `name` with its component T, found or made (kept across scene loads).
template <class T>
T* Receiver(const char* name) {
    engine::GameObject* object = engine::GameObject::Find(name);
    if (!object) {
        object = engine::GameObject::Create(name);
        engine::SceneManager::DontDestroyOnLoad(object);
    }
    // An object found by name need not carry T yet, so the component is looked up before it is
    // added, which avoids a second receiver on the same object.
    T* receiver = object->GetComponent<T>();
    return receiver ? receiver : object->AddComponent<T>();
}

void RemoveReceiver(const char* name) {
    if (auto* object = engine::GameObject::Find(name)) engine::Object::Destroy(object);
}

template <class Map>
auto* Find(Map& ads, const std::string& id) {
    auto it = ads.find(id);
    return it == ads.end() ? nullptr : it->second.get();
}

// The reports of a full-screen ad (interstitial or rewarded): `kind` names it in the messages,
// `hidden(ad, data)` ends it.
template <class Ad, class Hidden>
void HandleFullscreenEvent(std::map<std::string, std::shared_ptr<Ad>>& ads, const std::string& kind,
                           const std::string& adId, const std::string& eventId, const std::string& data,
                           Hidden hidden) {
    auto it = ads.find(adId);
    auto gone = [&](const char* what) {
        Log::Warning(std::string("Received ") + what + " event for " + kind + " which is no longer available.");
    };
    if (eventId == "click") {
        if (it == ads.end()) return gone("a 'clicked'");
        it->second->Click();
    } else if (eventId == "hidden") {
        if (it == ads.end()) return gone("a 'hidden'");
        // The ad leaves the map before the callback runs. The local pointer keeps it alive for the
        // call, and code run by the callback can change the map without invalidating anything
        // still in use here. A second 'hidden' for the same id finds no entry and logs the
        // warning.
        auto ad = std::move(it->second);
        ads.erase(it);
        hidden(*ad, data);
    } else if (eventId == "shown") {
        if (it == ads.end()) return gone("an 'executed'");
        it->second->OnAdExecuted(ReadFlag(data));
    } else {
        Log::Error("[CP] Unrecognized ad event " + eventId + " for " + kind + " with id " + adId + " and data: " + data);
    }
}

}  // namespace

// Case is ignored, but nothing else is: "TRUE" gives true, while "1", "true " with a space and
// empty text give false. The lambda takes an unsigned char because std::tolower is undefined for
// negative char values.
bool ReadFlag(const std::string& data) {
    std::string lower(data);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "true";
}

// ---- receivers

void BannerCommunication::OnBannerFailedToShow(std::string bannerId) {
    Log::InfoFormat("[CP] Managed - OnBannerFailedToShow `{0}`", bannerId);
    // A failed show travels as the 'shown' event with the flag "false", so both outcomes reach the
    // ad through OnAdExecuted.
    BannerController::HandleAdEvent(bannerId, "shown", "false");
}
void BannerCommunication::OnBannerShown(std::string bannerId) {
    Log::InfoFormat("[CP] Managed - OnBannerShown `{0}`", bannerId);
    BannerController::HandleAdEvent(bannerId, "shown", "true");
}
void BannerCommunication::OnBannerClicked(std::string bannerId) {
    Log::InfoFormat("[CP] Managed - OnBannerClicked `{0}`", bannerId);
    BannerController::HandleAdEvent(bannerId, "click", "");
}
void BannerCommunication::OnBannerOverriden(std::string bannerId) {
    Log::InfoFormat("[CP] Managed - OnBannerOverriden `{0}`", bannerId);
    BannerController::HandleAdEvent(bannerId, "override", "");
}
void BannerCommunication::OnBannerUnloaded(std::string bannerId) {
    Log::InfoFormat("[CP] Managed - OnBannerUnloaded `{0}`", bannerId);
    BannerController::HandleAdEvent(bannerId, "unloaded", "");
}

void InterstitialCommunication::OnAdFailedToShow(std::string adId) {
    Log::InfoFormat("[CP] Managed - OnAdFailedToShow `{0}`", adId);
    InterstitialController::HandleAdEvent(adId, "shown", "false");
}
void InterstitialCommunication::OnAdShown(std::string adId) {
    Log::InfoFormat("[CP] Managed - OnAdShown `{0}`", adId);
    InterstitialController::HandleAdEvent(adId, "shown", "true");
}
void InterstitialCommunication::OnAdClicked(std::string adId) {
    Log::InfoFormat("[CP] Managed - OnAdClicked `{0}`", adId);
    InterstitialController::HandleAdEvent(adId, "click", "");
}
void InterstitialCommunication::OnAdHidden(std::string adId) {
    Log::InfoFormat("[CP] Managed - OnAdHidden `{0}`", adId);
    InterstitialController::HandleAdEvent(adId, "hidden", "");
}

// ---- banner

engine::Vector2 BannerController::SupportedBannerSize() {
    // The default applies only when both components are zero, so a size assigned earlier is kept,
    // even one like {0, 50}.
    if (supportedBannerSize.x == 0 && supportedBannerSize.y == 0) supportedBannerSize = {320, 50};
    return supportedBannerSize;
}

void BannerController::Initialize() {
    // The receiver's methods call the static HandleAdEvent, which finds the instance only through
    // this pointer. It is set before the receiver is made, so a report from a new receiver does
    // not meet a null controller.
    controller = this;
    SupportedBannerSize();
    bannerCommunication = Receiver<BannerCommunication>(ReceiverName);
}

void BannerController::Deinitialize() {
    // Another controller may have been initialized since and taken over the pointer, so only its
    // current holder clears it.
    if (controller == this) controller = nullptr;
    bannerCommunication = nullptr;
    RemoveReceiver(ReceiverName);
}

std::shared_ptr<IAd> BannerController::GetAdForPlacement(const std::string& placement) {
    AdQueue* queue = IsAvailable() ? QueueOf(placement) : nullptr;
    // A banner needs both addresses, so an ad without a host or content address is passed over,
    // and both local paths used below are filled.
    auto ad = queue ? queue->GetNextReadyQueueElement(true, true) : nullptr;
    if (!ad) return nullptr;
    // The banner gets a weak pointer, so holding a banner does not keep the service alive. The
    // service itself must be owned by a shared_ptr for weak_from_this to give a usable pointer.
    auto banner = std::make_shared<Banner>(service_.weak_from_this(), AdUnit::Banner, ad->localHostAssetUrl,
                                           ad->localContentAssetUrl, InfoOf(placement, *ad));
    // The map shares ownership, so reports still reach the banner after the caller has let go of
    // it.
    banners[banner->Identifier()] = banner;
    return banner;
}

void BannerController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
    if (!controller) return Log::Error("[CP] Banner event received, but the controller is not set!");
    auto& banners = controller->banners;
    if (eventId == "click") {
        if (auto* banner = Find(banners, adId)) banner->Click();
    } else if (eventId == "hidden") {
        Log::Info("[CP] Banner hidden.");
    } else if (eventId == "shown") {
        if (auto* banner = Find(banners, adId)) banner->OnAdExecuted(ReadFlag(data));
    } else if (eventId == "override") {
        if (auto* banner = Find(banners, adId)) banner->OnOverridden();
    } else if (eventId == "unloaded") {
        // Unlike a full-screen ad, a banner keeps its entry when hidden and loses it here. An id
        // that is already gone is ignored.
        banners.erase(adId);
    } else {
        Log::Error("[CP] Unrecognized ad event " + eventId + " for banner with id " + adId + " and data: " + data);
    }
}

// ---- interstitial

void InterstitialController::Initialize() {
    controller = this;
    platformProxy = Receiver<InterstitialCommunication>(ReceiverName);
}

void InterstitialController::Deinitialize() {
    if (controller == this) controller = nullptr;
    platformProxy = nullptr;
    RemoveReceiver(ReceiverName);
}

std::shared_ptr<IAd> InterstitialController::GetAdForPlacement(const std::string& placement) {
    AdQueue* queue = IsAvailable() ? QueueOf(placement) : nullptr;
    auto ad = queue ? queue->GetNextReadyQueueElement(true, true) : nullptr;
    if (!ad) return nullptr;
    auto interstitial = std::make_shared<Interstitial>(service_.weak_from_this(), AdUnit::Interstitial,
                                                       ad->localHostAssetUrl, ad->localContentAssetUrl,
                                                       InfoOf(placement, *ad));
    // This entry stays until a 'hidden' report arrives, so a show or click report before that can
    // find the ad.
    activeAds[interstitial->Identifier()] = interstitial;
    return interstitial;
}

void InterstitialController::HandleAdEvent(const std::string& adId, const std::string& eventId,
                                           const std::string& data) {
    if (!controller) return Log::Error("[CP] Interstitial event received, but the controller is not set!");
    HandleFullscreenEvent(controller->activeAds, "interstitial", adId, eventId, data,
                          [](Interstitial& ad, const std::string&) { ad.OnHidden(); });
}

// ---- rewarded

std::shared_ptr<IAd> RewardedController::GetAdForPlacement(const std::string& placement) {
    AdQueue* queue = IsAvailable() ? QueueOf(placement) : nullptr;
    auto ad = queue ? queue->GetNextReadyQueueElement(true, true) : nullptr;
    if (!ad) return nullptr;
    auto rewarded = std::make_shared<Rewarded>(service_.weak_from_this(), AdUnit::Rewarded, ad->localHostAssetUrl,
                                               ad->localContentAssetUrl, InfoOf(placement, *ad));
    activeAds[rewarded->Identifier()] = rewarded;
    return rewarded;
}

void RewardedController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
    if (!controller) return Log::Error("[CP] Rewarded event received, but the controller is not set!");
    // The data of a 'hidden' report decides the reward: "true" in any case grants it, while empty
    // or other text leads to HideWithResult(false).
    HandleFullscreenEvent(controller->activeAds, "rewarded", adId, eventId, data,
                          [](Rewarded& ad, const std::string& grant) { ad.HideWithResult(ReadFlag(grant)); });
}

// ---- embedded square

std::shared_ptr<IAd> EmbeddedSquareController::GetAdForPlacement(const std::string& placement) {
    AdQueue* queue = IsAvailable() ? QueueOf(placement) : nullptr;
    // The host creative is optional here, though an ad that names one must still have it
    // downloaded. The ad made below is not stored in a map, so this controller does not keep it
    // alive for the caller.
    auto ad = queue ? queue->GetNextReadyQueueElement(false, true) : nullptr;
    if (!ad) return nullptr;
    return std::make_shared<EmbeddedSquare>(service_.weak_from_this(), ad->localContentAssetUrl, InfoOf(placement, *ad));
}

}  // namespace Lumenor::CrossPromo
