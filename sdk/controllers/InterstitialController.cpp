/*
 * Decides whether an interstitial request goes to the SDK and calls the requester back.
 * ShowInterstitial counts the request, asks UnavailableReason, then either answers at once or
 * stores the callback until the facade's close or fail event. The elapsed seconds live in
 * SharedController, whose timer raises them; the request count and pending callback are statics
 * here.
 */
#include "sdk/controllers/InterstitialController.h"

#include <string>

#include "engine/storage/Settings.h"
#include "sdk/controllers/RemoteParameters.h"
#include "sdk/controllers/SharedController.h"
#include "sdk/facade/Kavlo.h"

using Code::KavloControllers::InterstitialController;
using Quarrow::HyperCasual::Kavlo;

ENGINE_COMPONENT(InterstitialController, engine::Behaviour) {}

namespace Code::KavloControllers {

void InterstitialController::Awake() {
    instance = this;
    Subscribe(Kavlo::InterstitialCloseEvent, &InterstitialController::OnInterstitialClose);
    Subscribe(Kavlo::InterstitialFailEvent, &InterstitialController::OnInterstitialFail);
}

void InterstitialController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

int InterstitialController::PlayNumber() {
    return engine::Settings::GetInt("Levels_Played", 0);
}

const char* InterstitialController::UnavailableReason(InterstitialVariant variant) {
    if (SharedController::reviewMode) return "review_mode";
    if (!RemoteParameters::GetParameter("INTERSTITIALS_ACTIVE", true)) return "disabled";
    if (RemoteParameters::GetParameter("interstitials_disabled_" + LowerName(variant), false))
        return "placement_disabled";
    if (PlayNumber() < RemoteParameters::GetParameter("INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", 2))
        return "first_show";

    const bool both = RemoteParameters::GetParameter("INTERSTITIAL_AD_INTERVAL_DEPENDENCY", 1) == 1;
    const int seconds = RemoteParameters::GetParameter("INTERSTITIAL_AD_TIME_INTERVAL", both ? 40 : 3600);
    const int requests = RemoteParameters::GetParameter("INTERSTITIAL_AD_FREQUENCY_INTERVAL", both ? 1 : 2);
    const bool timeDue = SharedController::timeFromLastInterstitial >= seconds;
    const bool countDue = interstitialCount >= requests;
    // With dependency 1 and the defaults, 45 seconds and 1 request pass, but 30 seconds and 5
    // requests give "interval". With another dependency and its defaults, 50 seconds and 2
    // requests pass on the count alone.
    if (both ? !(timeDue && countDue) : !(timeDue || countDue)) return "interval";

    if (!Kavlo::IsInterstitialReady(std::string(Name(variant)))) return "not_ready";
    return nullptr;
}

bool InterstitialController::IsInterstitialAvailable(InterstitialVariant variant) {
    return UnavailableReason(variant) == nullptr;
}

void InterstitialController::ShowInterstitial(InterstitialVariant variant, std::function<void()> callback) {
    // Counted before the check so that this request is part of the total: after a reset to 0 it
    // brings the count to 1, which already meets a frequency of 1.
    ++interstitialCount;
    nlohmann::json line = {{"variant", Name(variant)},
                           {"playNumber", PlayNumber()},
                           {"secondsSinceLast", SharedController::timeFromLastInterstitial},
                           {"requests", interstitialCount}};
    // An interstitial already up keeps its requester: the new one is answered at once.
    if (const char* reason = showPending ? "already_active" : UnavailableReason(variant)) {
        line["decision"] = "skip";
        line["reason"] = reason;
        TraceDecision("interstitial", std::move(line));
        if (callback) callback();
        return;
    }
    line["decision"] = "show";
    TraceDecision("interstitial", std::move(line));
    // The callback and the flag are set before the SDK call, so a close or fail event raised
    // during that call still finds them.
    interstitialAdCallback = std::move(callback);
    showPending = true;
    Kavlo::ShowInterstitial(std::string(Name(variant)));
}

void InterstitialController::ResetInterstitialTracking(bool resetTime) {
    if (resetTime) SharedController::timeFromLastInterstitial = 0;
    interstitialCount = 0;
}

void InterstitialController::OnInterstitialClose() {
    TraceDecision("interstitial", {{"outcome", "closed"}});
    showPending = false;
    // Reset before the callback runs, so a request made from it starts a fresh interval: the count
    // is 1 but the time is 0 seconds, short of the default 40.
    ResetInterstitialTracking(true);
    RunPendingCallback();
}

void InterstitialController::OnInterstitialFail() {
    TraceDecision("interstitial", {{"outcome", "failed"}});
    // The count and seconds are kept, so a failed show does not make the next request wait out a
    // new interval.
    showPending = false;
    RunPendingCallback();
}

void InterstitialController::RunPendingCallback() {
    // Cleared before the call: the callback may well make the next request.
    auto callback = std::move(interstitialAdCallback);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
    // otherwise a later event could run the old callback again.
    interstitialAdCallback = nullptr;
    if (callback) callback();
}

}  // namespace Code::KavloControllers
