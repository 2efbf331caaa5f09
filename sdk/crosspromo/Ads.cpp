/*
 * Implements the web-view ads from creation to disposal. Show hands the native view an ad's
 * identifier, host page and content JSON; reports come back under that identifier, through
 * RewardedListener for rewarded ads, and end in OnAdExecuted, Click or a hide method. These turn
 * them into service calls, traces and events. The shared isDestroyed flag blocks a further Show,
 * and the service is held weakly, so an ad may outlive it.
 */
#include "sdk/crosspromo/Ads.h"

#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "sdk/crosspromo/AdUnitControllers.h"
#include "sdk/crosspromo/CrossPromoService.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/logging/Log.h"
#include "sdk/outside/crosspromo/WebViewAds.h"
#include "sdk/utility/Exceptions.h"

namespace Lumenor::CrossPromo {

namespace webview = Outside::CrossPromotion;

const char* ToString(AdUnit unit) {
    switch (unit) {
        case AdUnit::EmbeddedSquare: return "EmbeddedSquare";
        case AdUnit::Banner: return "Banner";
        case AdUnit::Interstitial: return "Interstitial";
        case AdUnit::Rewarded: return "Rewarded";
    }
    return "Unknown";
}

// The identifier is not passed in: its default member initializer draws a new one for each ad, so
// two ads built from the same creatives still get their own reports.
WebViewAd::WebViewAd(std::weak_ptr<CrossPromoService> service, AdUnit unit, std::string host, std::string content,
                     DisplayedAdInfo info)
    : localHostAssetUrl(std::move(host)),
      localContentAssetUrl(std::move(content)),
      currentlyDisplayedAdInfo(std::move(info)),
      service_(std::move(service)),
      unit_(unit) {}

namespace {
// Identifiers only have to differ within the process (they pair native reports with ads); the
// same sequence in every run keeps traces, which show them in log lines, repeatable.
constexpr std::uint64_t kIdentifierSeed = 0x5eed'c0de'2026ull;
// A function-local static is built on first use, so an ad or identifier created during static
// initialization finds the generator ready.
std::mt19937_64& IdentifierRandom() {
    static std::mt19937_64 random{kIdentifierSeed};
    return random;
}
engine::ClassState resetIdentifiers{[] { IdentifierRandom().seed(kIdentifierSeed); }};
}  // namespace

// Each digit takes the low four bits of one draw: a value ending in 0x2b gives 11, hence 'b'. The
// groups add up to 32 digits and four hyphens, 36 characters.
std::string WebViewAd::NewIdentifier() {
    auto& random = IdentifierRandom();
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int group : {8, 4, 4, 4, 12}) {
        if (!id.empty()) id += '-';
        for (int i = 0; i < group; ++i) id += hex[random() & 15u];
    }
    return id;
}

std::string WebViewAd::DisplayContent() const {
    return nlohmann::json{{"$asset_path_0$", localContentAssetUrl}}.dump();
}

// Callers must stop on false: the return after Throw covers the case where the error is only
// reported and control comes back here.
bool WebViewAd::CanBeUsed() const {
    if (!isDestroyed) return true;
    Exceptions::Throw(std::logic_error("This ad is disposed and should no longer be used. Request new ad through the service."));
    return false;
}

// The flag is set before the service is called, so a repeated report or a nested call cannot count
// the impression twice. It stays set even if the service is gone.
void WebViewAd::Impress() {
    if (impressionTracked) return;
    impressionTracked = true;
    if (auto service = service_.lock()) service->ExecuteImpression(unit_, currentlyDisplayedAdInfo);
}

// The impression is executed before Shown is raised, so listeners run after the service has heard
// of it. A failed show executes none and leaves the ad undestroyed.
void WebViewAd::OnAdExecuted(bool success) {
    if (success) {
        Impress();
        TraceCrossPromo("shown", {{"unit", ToString(unit_)}, {"placement", currentlyDisplayedAdInfo.placementIdentifier},
                                  {"app", currentlyDisplayedAdInfo.promotedAppId}});
        Shown.Invoke();
    } else {
        TraceCrossPromo("show_failed", {{"unit", ToString(unit_)}, {"app", currentlyDisplayedAdInfo.promotedAppId}});
        ShowFailed.Invoke();
    }
}

// The ad must be owned by a shared_ptr, otherwise shared_from_this throws.
void WebViewAd::Click() { ClickAsync(shared_from_this()); }

// Taking self by value keeps the ad alive in the coroutine frame while the service works. Click
// drops the returned task, so exceptions are logged here; one thrown by the service also skips
// Clicked. With the service gone, Clicked is raised without a wait.
Utility::Task<void> WebViewAd::ClickAsync(std::shared_ptr<WebViewAd> self) {
    try {
        TraceCrossPromo("clicked", {{"unit", ToString(self->unit_)}, {"app", self->currentlyDisplayedAdInfo.promotedAppId}});
        if (auto service = self->service_.lock())
            co_await service->ExecuteClickAsync(self->unit_, self->currentlyDisplayedAdInfo);
        self->Clicked.Invoke();
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", e.what());
    }
}

void Banner::Show() {
    if (!CanBeUsed()) return;
    const std::string content = DisplayContent();
    Log::Info("[CP] Show banner with id " + identifier + ".\nHost asset " + localHostAssetUrl + "\nContents:" + content);
    webview::WebViewBanner::ShowBanner(identifier, localHostAssetUrl, content);
}

// Leaves isDestroyed unset, so unlike the other two ad types a hidden banner can be shown again.
void Banner::Hide() {
    Log::Info("[CP] Hide banner");
    webview::WebViewBanner::HideBanner();
    Hidden.Invoke();
}

void Banner::Destroy() {
    isDestroyed = true;
    webview::WebViewBanner::UnloadBanner();
}

// Only marks the ad: UnloadBanner takes no identifier, so calling it here could remove the banner
// that replaced this one.
void Banner::OnOverridden() {
    Log::Warning("[CP] You've shown another banner w/o properly destroying previous banner.");
    isDestroyed = true;
}

void Interstitial::Show() {
    if (!CanBeUsed()) return;
    const std::string content = DisplayContent();
    Log::Info("[CP] Show interstitial with id " + identifier + ".\nHost asset " + localHostAssetUrl +
              "\nContents:" + content);
    webview::WebViewInterstitial::ShowInterstitial(identifier, localHostAssetUrl, content);
}

void Interstitial::Hide() {
    Hidden.Invoke();
    isDestroyed = true;
}

// Hidden is raised before the flag is set, so its listeners still read IsDestroyed() as false;
// Rewarded sets the flag first.
void Interstitial::OnHidden() {
    TraceCrossPromo("hidden", {{"unit", "Interstitial"}, {"app", currentlyDisplayedAdInfo.promotedAppId}});
    Hidden.Invoke();
    isDestroyed = true;
}

namespace {
// Forwards the rewarded view's reports to the controller.
class RewardedListener : public webview::WebViewAdEventListner {
public:
    void OnAdEventReceived(std::string adId, std::string eventId, std::string data) override {
        engine::Debug::Log("ENTER callback OnAndroidAdEventReceived: " + adId + " " + eventId + " " + data);
        RewardedController::HandleAdEvent(adId, eventId, data);
    }
};
}  // namespace

void Rewarded::Show() {
    if (!CanBeUsed()) return;
    const std::string content = DisplayContent();
    Log::Info("[CP] Show rewarded with id " + identifier + ".\nHost asset " + localHostAssetUrl + "\nContents:" + content);
    webview::WebViewRewarded::ShowRewarded(identifier, localHostAssetUrl, content, std::make_shared<RewardedListener>());
}

// State is stored before the events, so listeners of either one can read GrantReward. For true,
// HiddenWithResult(true) runs first, then Hidden; a plain Hide comes through here with false.
void Rewarded::HideWithResult(bool grantReward) {
    isDestroyed = true;
    GrantReward = grantReward;
    TraceCrossPromo("hidden", {{"unit", "Rewarded"}, {"app", currentlyDisplayedAdInfo.promotedAppId}, {"reward", grantReward}});
    HiddenWithResult.Invoke(grantReward);
    Hidden.Invoke();
}

}  // namespace Lumenor::CrossPromo
