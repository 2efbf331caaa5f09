/*
 * Loads the waterfall lists with one HTTP GET and hands each ad unit's entries to that unit's
 * controller. Initialize picks the address and either calls Fetch at once or subscribes to the
 * consent event, whose handler calls Fetch later; the response then goes through Apply, which
 * parses and distributes it. Both callbacks hold only a weak pointer and check started_, so one
 * that arrives after Deinitialize or destruction does nothing. The object must be owned by a
 * shared_ptr, or that weak pointer is empty and the callbacks never act.
 */
#include "sdk/crosspromo/HttpWaterfallsSource.h"

#include "engine/net/HttpClient.h"
#include "sdk/core/Core.h"
#include "sdk/crosspromo/CrossPromoConfigNode.h"
#include "sdk/crosspromo/CrossPromoTrace.h"
#include "sdk/crosspromo/WaterfallsAnswer.h"
#include "sdk/logging/Log.h"
#include "sdk/privacy/IConsentService.h"
#include "sdk/utility/Type.h"

namespace Lumenor::CrossPromo {

void HttpWaterfallsSource::Initialize(GetAdController getAdController) {
    getAdController_ = std::move(getAdController);
    auto node = Core::GetConfigNode<CrossPromoConfigNode>(CrossPromoConfigNode::ConfigKey);
    url_ = !url.empty() ? url : node ? node->waterfallsUrl : std::string();
    if (url_.empty()) {
        Log::Error("[CP] The waterfall source has no address: set \"waterfallsUrl\" in the \"CrossPromo\" node.");
        return;
    }
    // Set before any fetch, because the response callback drops answers while this is false.
    started_ = true;
    auto consent = Core::GetService<Privacy::IConsentService>();
    // Only an Unknown status waits; a refusal fetches as well, and so does having no consent
    // service.
    if (!consent || consent->GetConsentStatus(Privacy::ConsentType::Analytics) != Privacy::ConsentStatus::Unknown) {
        Fetch();
        return;
    }
    std::weak_ptr<HttpWaterfallsSource> weak = weak_from_this();
    consentSubscription_ = consent->ConsentStatusChanged().Add([weak](Privacy::ConsentType type, Privacy::ConsentStatus) {
        if (type != Privacy::ConsentType::Analytics) return;
        // fetched_ keeps repeated status changes from sending a second request.
        if (auto self = weak.lock(); self && self->started_ && !self->fetched_) self->Fetch();
    });
    subscribed_ = true;
}

void HttpWaterfallsSource::Deinitialize() {
    started_ = false;
    if (subscribed_) {
        if (auto consent = Core::GetService<Privacy::IConsentService>())
            consent->ConsentStatusChanged().Remove(consentSubscription_);
        subscribed_ = false;
    }
    getAdController_ = nullptr;
}

void HttpWaterfallsSource::Fetch() {
    // Marks the request as sent, not as successful.
    fetched_ = true;
    engine::net::HttpRequest request;
    request.url = url_;
    request.connectTimeout = 10;
    request.stallTimeout = 10;
    request.totalTimeout = 30;
    request.maxResponseBytes = WaterfallsAnswer::MaxBytes;
    std::weak_ptr<HttpWaterfallsSource> weak = weak_from_this();
    engine::net::HttpClient::Send(std::move(request), [weak, url = url_](const engine::net::HttpResponse& response) {
        auto self = weak.lock();
        if (!self || !self->started_) return;
        if (!response.ok()) {
            Log::ErrorFormat("[CP] Could not fetch the waterfalls from {0}: {1}",
                             engine::net::HttpClient::RedactUrl(url), response.error);
            return;
        }
        self->Apply(response.body);
    });
}

// Returns false for refused text or when no controller lookup is set. True does not mean that
// every unit had a controller.
bool HttpWaterfallsSource::Apply(const std::string& text) {
    WaterfallsAnswer answer;
    std::string error;
    if (!WaterfallsAnswer::Parse(text, answer, error)) {
        Log::ErrorFormat("[CP] Refused the waterfalls answer: {0}", error);
        TraceCrossPromo("waterfalls_refused", {{"error", error}});
        return false;
    }
    // Dropped entries do not refuse the answer; the remaining ones are still applied.
    for (const auto& why : answer.dropped) Log::WarningFormat("[CP] Dropped a waterfall entry: {0}", why);
    if (!getAdController_) return false;
    // Units without a controller are skipped, and controllers of units absent from the answer are
    // not touched.
    for (const auto& [unit, entries] : answer.waterfalls)
        if (IAdUnitController* controller = getAdController_(unit)) controller->SetWaterfallsData(entries);
    return true;
}

static const Utility::ClassRegistration<HttpWaterfallsSource, IWaterfallsSource> httpSource{
    "Lumenor.CrossPromo.HttpWaterfallsSource"};

}  // namespace Lumenor::CrossPromo
