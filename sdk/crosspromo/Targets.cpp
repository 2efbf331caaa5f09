/*
 * Sends impression tracking requests and turns ad clicks into opened addresses. TrackingHttpClient
 * wraps the callback-based HTTP client in a task that the target coroutines await. A target
 * answers false when it cannot handle an event, which leaves it to the next target; clicks that do
 * get an address end in OpenAddress. The static objects at the end register the targets by name.
 */
#include "sdk/crosspromo/Targets.h"

#include "engine/platform/UrlOpener.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/logging/Log.h"
#include "sdk/utility/Type.h"

namespace Lumenor::CrossPromo {
namespace {

// The host of an http(s) address ("" when it has none).
std::string_view HostOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    // The path is cut off first, so an @ or : inside it is not mistaken for user info or a port.
    // For example u@shop:443/a?b shrinks to u@shop:443, then shop:443, then shop.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    return rest.substr(0, rest.find(':'));
}

// Passes on the opener's result, so an address that fails to open counts as an unhandled click.
bool OpenAddress(AdUnit unit, const std::string& url) {
    const bool opened = engine::UrlOpener::Open(url, true);
    TraceCrossPromo("click_opened", {{"unit", ToString(unit)}, {"url", engine::net::HttpClient::RedactUrl(url)},
                                     {"opened", opened}});
    return opened;
}

}  // namespace

Utility::Task<engine::net::HttpResponse> TrackingHttpClient::Get(const std::string& url) const {
    engine::net::HttpRequest request;
    request.url = url;
    request.connectTimeout = 10;
    request.stallTimeout = 10;
    request.totalTimeout = 20;
    // With 0 the redirect response itself comes back, and RedirectAndOpenStoreClickTarget reads
    // its location.
    request.maxRedirects = followRedirects_ ? 5 : 0;
    request.failOnError = false;
    request.maxResponseBytes = 1u << 20;
    Utility::TaskCompletionSource<engine::net::HttpResponse> answer;
    // The lambda's copy of the completion source finishes the task returned below, so the copies
    // must share one state.
    engine::net::HttpClient::Send(std::move(request),
                                  [answer](const engine::net::HttpResponse& r) mutable { answer.TrySetResult(r); });
    return answer.GetTask();
}

// adInfo is taken by value so that it lives in the coroutine across each wait.
Utility::Task<bool> DefaultImpressionTarget::ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) {
    if (adInfo.impressionTrackingUrl.empty()) co_return false;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        engine::net::HttpResponse response;
        // An exception counts as one failed attempt and does not end the loop.
        bool unexpected = false;
        try {
            response = co_await httpClient.Get(adInfo.impressionTrackingUrl);
        } catch (const std::exception& e) {
            Log::WarningFormat("[cp] Unexpected exception when sending impression.\n{0}", e.what());
            unexpected = true;
        }
        if (!unexpected && response.ok() && response.Is2xx()) {
            TraceCrossPromo("impression_sent", {{"unit", ToString(adUnit)},
                                                {"placement", adInfo.placementIdentifier},
                                                {"app", adInfo.promotedAppId},
                                                {"attempt", attempt}});
            co_return true;
        }
        Log::WarningFormat("[cp] Can't execute impression request on attempt {0} of 3.", attempt);
    }
    TraceCrossPromo("impression_failed", {{"unit", ToString(adUnit)}, {"app", adInfo.promotedAppId}});
    co_return false;
}

std::string RedirectAndOpenStoreClickTarget::AddressToOpen(const std::string& target) {
    if (HostOf(target) != StoreWebHost) return target;
    const auto query = target.find('?');
    std::string address(StoreDetailsLink);
    // Keeps the query from its ? up to the fragment: ?id=a&r=b#top adds ?id=a&r=b. Without a # the
    // length is far too large, and substr stops at the end of the text.
    if (query != std::string::npos) address += target.substr(query, target.find('#', query) - query);
    return address;
}

Utility::Task<bool> RedirectAndOpenStoreClickTarget::ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) {
    const std::string& tracking = adInfo.clickTrackingUrl;
    // An address the opener would not accept is turned down before any request is sent.
    if (tracking.empty() || !engine::UrlOpener::IsAllowed(tracking)) co_return false;
    engine::net::HttpResponse response = co_await httpClient.Get(tracking);
    if (!response.ok() || response.status == 0) co_return false;
    std::string target = tracking;
    // Only a 302 replaces the target; any other status that got this far opens the tracking
    // address itself.
    if (response.status == 302) {
        if (response.location.empty()) co_return false;
        target = response.location;
    }
    co_return OpenAddress(adUnit, AddressToOpen(target));
}

// Opens the address without requesting it first. Its low priority makes it the fallback when the
// store target answers false.
Utility::Task<bool> DefaultClickTarget::ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) {
    if (adInfo.clickTrackingUrl.empty()) co_return false;
    co_return OpenAddress(adUnit, adInfo.clickTrackingUrl);
}

// Statics in one source file are initialized in order, so both interfaces are registered before
// the classes that name them.
static const Utility::InterfaceRegistration<IImpressionTarget> impressionTarget{"Lumenor.CrossPromo.IImpressionTarget"};
static const Utility::InterfaceRegistration<IClickTarget> clickTarget{"Lumenor.CrossPromo.IClickTarget"};
static const Utility::ClassRegistration<DefaultImpressionTarget, IImpressionTarget> defaultImpression{
    "Lumenor.CrossPromo.DefaultImpressionTarget"};
static const Utility::ClassRegistration<RedirectAndOpenStoreClickTarget, IClickTarget> redirectClick{
    "Lumenor.CrossPromo.RedirectAndOpenStoreClickTarget"};
static const Utility::ClassRegistration<DefaultClickTarget, IClickTarget> defaultClick{
    "Lumenor.CrossPromo.DefaultClickTarget"};

}  // namespace Lumenor::CrossPromo
