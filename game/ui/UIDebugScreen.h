#pragma once
// The developer's panel: switch the scenery off and on, switch the traffic between none and
// full, and wipe the player's progress. The wipe sets money to 0, resets every upgrade, deletes
// every stored setting (the SDK's included) and resets the arena. Each show also names the ad
// provider the SDK runs on (`adsStatus`), so a build's choice of network can be checked on screen.
//
// Its test-ads section changes the running simulated ad network at once: fill on or off (off
// keeps the last fill rate to come back to), the reward outcome cycling through earned,
// notEarned, twice, late and afterClose, and show failures on or off. A rewarded video of its
// own placement (RV_DEBUG) pays `videoReward` money once when the video earns its reward and
// nothing when it is forfeited, failed or not there; one video at a time.
//
// In the menu a small button in the corner opens the panel; its close button hides it.
//
// Trace: "debug" {"action": "world" | "traffic" | "reset" | "fill" | "show_fail", "on": state},
// {"action": "reward", "reward": outcome}, {"action": "video", "on": true} when a video is asked
// for, and {"action": "video_reward", "on": earned, "amount": money paid} with its answer.

#include <string>
#include <vector>

#include "engine/core/ClassState.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/ui/UIBaseScreen.h"

class TrafficManager;

class UIDebugScreen : public UIBaseScreen {
public:
    static inline UIDebugScreen* instance = nullptr;

    engine::Ref<TrafficManager> trafficManager;
    std::vector<engine::Ref<engine::GameObject>> worldObjects;
    engine::Ref<engine::Text> trafficStatus;
    engine::Ref<engine::Text> worldStatus;
    bool worldToggle = true;
    bool trafficToggle = false;
    engine::Ref<engine::Button> worldButton;
    engine::Ref<engine::Button> trafficButton;
    engine::Ref<engine::Button> resetButton;
    engine::Ref<engine::Text> adsStatus;
    engine::Ref<engine::Text> fillStatus;
    engine::Ref<engine::Text> rewardStatus;
    engine::Ref<engine::Text> showFailStatus;
    engine::Ref<engine::Text> videoStatus;
    engine::Ref<engine::Button> fillButton;
    engine::Ref<engine::Button> rewardButton;
    engine::Ref<engine::Button> showFailButton;
    engine::Ref<engine::Button> videoButton;
    engine::Ref<engine::Button> closeButton;
    engine::Ref<engine::Button> openButton;  // outside the panel: shown in the menu only
    double videoReward = 500;

    void Awake() override;
    void Show() override;
    using UIBaseScreen::Show;
    // "Ads: " and the active provider's name, or "Ads: not started" before ads start.
    static std::string AdsStatusText();
    void Update() override;
    void OnDestroy() override;

    void OnClickWorldToggle();
    void OnClickTrafficToggle();
    void OnClickReset();
    void OnClickFillToggle();
    void OnClickRewardCycle();
    void OnClickShowFailToggle();
    void OnClickRewardedVideo();
    void OnClickClose();
    void OnClickOpen();

    // Whether the debug video is waiting for its answer.
    bool videoPending() const { return videoPending_; }

private:
    void ShowAdsSettings();
    void VideoAnswered(bool earned);
    bool videoPending_ = false;
    bool videoStarted_ = false;
    double fillWhenOn_ = 1;  // the fill rate that "on" brings back

    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
