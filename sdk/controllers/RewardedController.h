#pragma once
// The game's rewarded placements. A placement can be offered when the remote switch
// "video_active" is on, its own switch "rewarded_disabled_" + lower-cased name is off and the
// SDK has a video ready for it. A placement found without a video is reported to analytics as a
// no-fill ("check_no_fill", on by default), once per run of failures when
// "check_no_fill_once_per_variant" is on.
//
// ShowRewarded answers the caller exactly once per request: with true when the video was
// watched to the end, false when it was closed early, failed, or could not be shown (at once
// then, followed by the start callback). The start callback runs when the video starts. Only one
// video plays at a time: a request made while another is still waiting for its outcome is
// refused in the same way ("already_active"), and the first requester keeps its answer, so a
// reward is never lost or paid to the wrong screen. With "RESET_INTERSTITIAL_INTERVAL" on, a watched video
// restarts the interstitial request count, and also the interstitial time when
// "RV_RESET_INT_QUEUE" is on. Main thread only.

#include <functional>
#include <map>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ClassState.h"
#include "sdk/controllers/Placements.h"

namespace Code::KavloControllers {

class RewardedController : public engine::Behaviour {
public:
    static inline RewardedController* instance = nullptr;
    static inline bool resetInterstitialInterval = false;
    static inline bool resetInterstitialQueue = false;
    static inline std::map<RewardedVariant, bool> isPlacementShown;
    static inline std::function<void()> videoStartedCallback;
    static inline std::function<void(bool)> videoCallback;

    static bool IsRewardedAvailable(RewardedVariant variant, const std::string& suffix = "");
    static void ShowRewarded(RewardedVariant variant, std::function<void(bool)> callback,
                             const std::string& suffix = "",
                             std::function<void()> videoStartCallback = nullptr);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The availability and, when not available, why ("video_inactive", "placement_disabled",
    // "not_ready").
    static bool Available(RewardedVariant variant, const std::string& suffix, const char** reason);
    void ReadRemoteValues();
    void OnVideoSuccess();
    void OnVideoCancel();
    void OnVideoFail();
    void OnVideoDisplay();
    static void Answer(bool rewarded, const char* outcome);

    // A show was asked of the SDK and its outcome (success, cancel or fail) has not come yet.
    static inline bool videoRequested_ = false;

    static inline engine::ClassState resetStatics{[] {
        instance = nullptr;
        resetInterstitialInterval = resetInterstitialQueue = false;
        isPlacementShown.clear();
        videoStartedCallback = nullptr;
        videoCallback = nullptr;
        videoRequested_ = false;
    }};
};

}  // namespace Code::KavloControllers
