#pragma once
// A waterfall source that fetches the waterfalls from `url`, or else from the address in the
// configuration node's "waterfallsUrl" (a GET answered as WaterfallsAnswer reads) and hands each unit's list
// to its controller. Nothing is fetched before the user has answered the analytics consent
// (either way), as for every other request of the SDK. A failed fetch or a refused answer is
// logged once and leaves the controllers without waterfalls (so no house ad shows); the
// source does not retry until the next start.

#include <string>

#include "engine/core/Event.h"
#include "sdk/crosspromo/Interfaces.h"

namespace Lumenor::CrossPromo {

class HttpWaterfallsSource : public IWaterfallsSource, public std::enable_shared_from_this<HttpWaterfallsSource> {
public:
    // The address to fetch; empty: the configuration node's.
    std::string url;

    void Initialize(GetAdController getAdController) override;
    void Deinitialize() override;
    Utility::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(std::string, AdUnit,
                                                                              std::string) override {
        return Utility::Task<std::shared_ptr<IAdSignature>>::FromResult(nullptr);
    }

    // Applies an answer's text (also what the fetch does with the answer it gets).
    bool Apply(const std::string& text);
    bool Fetched() const { return fetched_; }

private:
    void Fetch();

    GetAdController getAdController_;
    std::string url_;
    bool fetched_ = false;
    bool started_ = false;
    engine::Subscription consentSubscription_;
    bool subscribed_ = false;
};

}  // namespace Lumenor::CrossPromo
