#pragma once
// The game's interstitial rules, applied before the SDK is asked for an ad. A request for a
// placement goes ahead only when, in this order:
//   1. the build is not under store review and the remote switch "INTERSTITIALS_ACTIVE" is on;
//   2. the placement's own switch "interstitials_disabled_" + lower-cased name is off;
//   3. the play number is at least "INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT" (2);
//   4. the interval rule holds: with "INTERSTITIAL_AD_INTERVAL_DEPENDENCY" 1 (the default),
//      both the seconds since the last interstitial reach "INTERSTITIAL_AD_TIME_INTERVAL" (40)
//      and the requests since then reach "INTERSTITIAL_AD_FREQUENCY_INTERVAL" (1); with any
//      other dependency, either one does (defaults 3600 seconds, 2 requests);
//   5. the SDK has an interstitial ready.
// Every request counts, shown or not. A request that is not served calls its callback at once;
// a served one when the ad closes (which restarts the interval) or fails to show (which does
// not). One served request at a time: a request made while a served interstitial is still up
// is answered at once ("already_active"), so the first requester keeps its answer. Main thread
// only.

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "sdk/controllers/Placements.h"

namespace Code::KavloControllers {

class InterstitialController : public engine::Behaviour {
public:
    static inline InterstitialController* instance = nullptr;
    static inline int interstitialCount = 0;
    static inline std::function<void()> interstitialAdCallback;
    // A served interstitial has not closed or failed yet.
    static inline bool showPending = false;

    static bool IsInterstitialAvailable(InterstitialVariant variant);
    static void ShowInterstitial(InterstitialVariant variant, std::function<void()> callback);
    static void ResetInterstitialTracking(bool resetTime);

    // Why a request for `variant` would not be served now ("review_mode", "disabled",
    // "placement_disabled", "first_show", "interval", "not_ready"); nothing when it would.
    static const char* UnavailableReason(InterstitialVariant variant);
    // The game's play counter (the level manager keeps it in the stored settings).
    static int PlayNumber();

    void Awake() override;
    void OnDestroy() override;

private:
    void OnInterstitialClose();
    void OnInterstitialFail();
    static void RunPendingCallback();

    static inline engine::ClassState resetStatics{[] {
        instance = nullptr;
        interstitialCount = 0;
        interstitialAdCallback = nullptr;
        showPending = false;
    }};
};

}  // namespace Code::KavloControllers
