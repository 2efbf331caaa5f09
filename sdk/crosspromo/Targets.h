#pragma once
// Where a displayed ad's impression and click go. The service offers each event to its targets
// in descending priority until one answers true:
// - DefaultImpressionTarget (0): GET the impression tracking address, up to three attempts
//   without a pause; a 2xx answer handles it.
// - RedirectAndOpenStoreClickTarget (80): GET the click tracking address without following
//   redirects; a 302 answer's location is the target, else the tracking address itself; a
//   target on the store's web host opens as the store app's details link with the target's
//   query, anything else opens as it is.
// - DefaultClickTarget (-1000): opens the click tracking address.
// Addresses open through the platform's URL opener (http(s), or the store scheme).

#include <string>
#include <string_view>

#include "engine/net/HttpClient.h"
#include "sdk/crosspromo/Interfaces.h"

namespace Lumenor::CrossPromo {

// The HTTP client of the targets: a GET on a worker thread, answered on the main thread.
class TrackingHttpClient {
public:
    explicit TrackingHttpClient(bool followRedirects) : followRedirects_(followRedirects) {}
    Utility::Task<engine::net::HttpResponse> Get(const std::string& url) const;

private:
    bool followRedirects_;
};

class DefaultImpressionTarget : public IImpressionTarget {
public:
    static constexpr int Attempts = 3;
    std::int32_t Priority() const override { return 0; }
    void Initialize() override {}
    void Deinitialize() override {}
    Utility::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;

private:
    TrackingHttpClient httpClient{true};
};

class RedirectAndOpenStoreClickTarget : public IClickTarget {
public:
    static constexpr std::string_view StoreWebHost = "play.google.com";
    static constexpr std::string_view StoreDetailsLink = "market://details";

    std::int32_t Priority() const override { return 80; }
    void Initialize() override { httpClient = TrackingHttpClient(false); }
    void Deinitialize() override {}
    Utility::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

    // The address to open for a click that lands on `target`.
    static std::string AddressToOpen(const std::string& target);

private:
    TrackingHttpClient httpClient{false};
};

class DefaultClickTarget : public IClickTarget {
public:
    std::int32_t Priority() const override { return -1000; }
    void Initialize() override {}
    void Deinitialize() override {}
    Utility::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;
};

}  // namespace Lumenor::CrossPromo
