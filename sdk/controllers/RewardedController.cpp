/*
 * Gates rewarded videos and carries the outcome back to the requester. Awake subscribes to the
 * facade's video events; ShowRewarded runs Available, stores both callbacks and asks the SDK. The
 * display event then runs the start callback, while success, cancel or fail goes through Answer,
 * which lets the next request in. A check that finds no video can also send a no-fill report, and
 * a watched video can restart the interstitial counters.
 */
#include "sdk/controllers/RewardedController.h"

#include "sdk/controllers/InterstitialController.h"
#include "sdk/controllers/RemoteParameters.h"
#include "sdk/facade/Kavlo.h"

using Code::KavloControllers::RewardedController;
using Quarrow::HyperCasual::Kavlo;

ENGINE_COMPONENT(RewardedController, engine::Behaviour) {}

namespace Code::KavloControllers {

void RewardedController::Awake() {
    instance = this;
    Subscribe(Kavlo::VideoSuccessEvent, &RewardedController::OnVideoSuccess);
    Subscribe(Kavlo::VideoCancelEvent, &RewardedController::OnVideoCancel);
    Subscribe(Kavlo::VideoFailEvent, &RewardedController::OnVideoFail);
    Subscribe(Kavlo::VideoDisplayEvent, &RewardedController::OnVideoDisplay);
}

void RewardedController::Start() {
    if (RemoteParameters::IsRemoteConfigReady()) {
        ReadRemoteValues();
    } else {
        Subscribe(RemoteParameters::onRemoteConfigFetched, &RewardedController::ReadRemoteValues);
    }
}

void RewardedController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// These two flags are stored copies and stay false until this runs; Available reads its own
// switches afresh at each check.
void RewardedController::ReadRemoteValues() {
    resetInterstitialInterval = RemoteParameters::GetParameter("RESET_INTERSTITIAL_INTERVAL", false);
    resetInterstitialQueue = RemoteParameters::GetParameter("RV_RESET_INT_QUEUE", false);
}

bool RewardedController::Available(RewardedVariant variant, const std::string& suffix, const char** reason) {
    if (!RemoteParameters::GetParameter("video_active", true)) {
        *reason = "video_inactive";
        return false;
    }
    if (RemoteParameters::GetParameter("rewarded_disabled_" + LowerName(variant), false)) {
        *reason = "placement_disabled";
        return false;
    }
    const bool ready = Kavlo::IsRewardedReady(std::string(Name(variant)) + suffix);
    if (!RemoteParameters::GetParameter("check_no_fill", true)) {
        if (!ready) *reason = "not_ready";
        return ready;
    }
    if (RemoteParameters::GetParameter("check_no_fill_once_per_variant", false)) {
        // The mark records that a miss was already reported. The sequence miss, miss, ready, miss
        // gives: report and mark, stay silent, erase the mark, report again. Marks are kept per
        // variant, so different suffixes share one.
        auto mark = isPlacementShown.find(variant);
        const bool marked = mark != isPlacementShown.end() && mark->second;
        if (ready) {
            if (marked) isPlacementShown.erase(mark);
            return true;
        }
        *reason = "not_ready";
        if (marked) return false;  // already reported since the last video was found
        isPlacementShown[variant] = true;
    } else if (ready) {
        return true;
    }
    *reason = "not_ready";
    Kavlo::TrackNoRewardedVideo(LowerName(variant));
    return false;
}

// Not a pure query: a miss may be reported to analytics through Available, and each call writes a
// trace line, so calling it every frame adds up quickly.
bool RewardedController::IsRewardedAvailable(RewardedVariant variant, const std::string& suffix) {
    const char* reason = nullptr;
    const bool available = Available(variant, suffix, &reason);
    nlohmann::json line = {{"variant", Name(variant)}, {"decision", "check"}, {"available", available}};
    if (!suffix.empty()) line["suffix"] = suffix;
    if (reason) line["reason"] = reason;
    TraceDecision("rewarded", std::move(line));
    return available;
}

void RewardedController::ShowRewarded(RewardedVariant variant, std::function<void(bool)> callback,
                                      const std::string& suffix, std::function<void()> videoStartCallback) {
    const char* reason = nullptr;
    nlohmann::json line = {{"variant", Name(variant)}};
    if (!suffix.empty()) line["suffix"] = suffix;
    // Availability is asked for the placement itself; the suffix only names the show. A video
    // already on its way keeps its requester: the new one is answered at once.
    if (videoRequested_) reason = "already_active";
    // While a video is pending, the short circuit skips Available, so no no-fill is reported and
    // `reason` keeps "already_active". Otherwise Available sets `reason` on each path that returns
    // false, which matters because the JSON string below must not be built from a null pointer.
    if (videoRequested_ || !Available(variant, "", &reason)) {
        line["decision"] = "skip";
        line["reason"] = reason;
        TraceDecision("rewarded", std::move(line));
        // These are the refused request's own callbacks; the stored ones belong to the pending
        // video and are left alone.
        if (callback) callback(false);
        if (videoStartCallback) videoStartCallback();
        return;
    }
    line["decision"] = "show";
    TraceDecision("rewarded", std::move(line));
    videoCallback = std::move(callback);
    videoStartedCallback = std::move(videoStartCallback);
    videoRequested_ = true;
    Kavlo::ShowRewarded(std::string(Name(variant)) + suffix);
}

void RewardedController::Answer(bool rewarded, const char* outcome) {
    // Written before the move below, while videoCallback still shows whether a requester left a
    // callback to answer.
    TraceDecision("rewarded", {{"outcome", outcome}, {"pending", static_cast<bool>(videoCallback)}});
    // Cleared before the call: the callback may make the next request.
    auto callback = std::move(videoCallback);
    videoCallback = nullptr;
    videoRequested_ = false;
    if (callback) callback(rewarded);
}

void RewardedController::OnVideoSuccess() {
    // Runs ahead of Answer so that an interstitial requested from the reward callback sees the
    // restarted counters. With the first flag on and the second off, the count goes to 0 and the
    // elapsed seconds stay.
    if (resetInterstitialInterval) InterstitialController::ResetInterstitialTracking(resetInterstitialQueue);
    Answer(true, "rewarded");
}

void RewardedController::OnVideoCancel() {
    Answer(false, "cancelled");
}
void RewardedController::OnVideoFail() {
    Answer(false, "failed");
}

void RewardedController::OnVideoDisplay() {
    auto callback = std::move(videoStartedCallback);
    // Emptied so that a repeated display event does not run it twice. videoRequested_ stays set,
    // as the outcome is still to come.
    videoStartedCallback = nullptr;
    if (callback) callback();
}

}  // namespace Code::KavloControllers
