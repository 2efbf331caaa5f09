#pragma once
// The house ads displayed by the native web views: banners, interstitials and rewarded ads.
// An ad object lives from GetAd until it is hidden or destroyed; afterwards every use reports
// "This ad is disposed and should no longer be used. Request new ad through the service."
// through Exceptions::Throw and does nothing. Its impression is executed once, when the
// native view first reports it shown; a click waits for the service's click handling, then
// raises Clicked. Main thread only.

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "sdk/crosspromo/IAd.h"
#include "sdk/crosspromo/Interfaces.h"

namespace Lumenor::CrossPromo {

class CrossPromoService;

// What the three web-view ads share.
class WebViewAd : public IAd, public std::enable_shared_from_this<WebViewAd> {
public:
    WebViewAd() = default;
    WebViewAd(std::weak_ptr<CrossPromoService> service, AdUnit unit, std::string localHostAssetUrl,
              std::string localContentAssetUrl, DisplayedAdInfo info);

    const std::string& Identifier() const { return identifier; }
    bool IsDestroyed() const { return isDestroyed; }
    const DisplayedAdInfo& CurrentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo; }
    void Click() override;
    void Impress() override;

    // The native view's reports.
    void OnAdExecuted(bool success);

    // {"$asset_path_0$": local content path}
    std::string DisplayContent() const;
    // A new lower-case 8-4-4-4-12 identifier.
    static std::string NewIdentifier();

protected:
    // False (after reporting the disposed-ad error) once the ad is destroyed.
    bool CanBeUsed() const;

    bool isDestroyed = false;
    std::string identifier = NewIdentifier();
    std::string localHostAssetUrl;
    std::string localContentAssetUrl;
    bool impressionTracked = false;
    DisplayedAdInfo currentlyDisplayedAdInfo;
    std::weak_ptr<CrossPromoService> service_;
    AdUnit unit_ = AdUnit::Interstitial;

private:
    static Utility::Task<void> ClickAsync(std::shared_ptr<WebViewAd> self);
};

class Banner : public WebViewAd {
public:
    using WebViewAd::WebViewAd;
    void Show() override;
    void Hide() override;
    void Destroy() override;
    // Another banner was shown without destroying this one.
    void OnOverridden();
};

class Interstitial : public WebViewAd {
public:
    using WebViewAd::WebViewAd;
    void Show() override;
    void Hide() override;
    void Destroy() override { isDestroyed = true; }
    void OnHidden();
};

class Rewarded : public WebViewAd {
public:
    using WebViewAd::WebViewAd;
    engine::Event<bool> HiddenWithResult;
    bool GrantReward = false;

    void Show() override;
    void Hide() override { HideWithResult(false); }
    void HideWithResult(bool grantReward);
    void Destroy() override { isDestroyed = true; }
};

}  // namespace Lumenor::CrossPromo
