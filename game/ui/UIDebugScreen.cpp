/*
 * Gives a developer buttons that change the running game and the simulated ad network, with a
 * status label beside most of them. The world and traffic switches keep their state in this
 * screen, while the ad switches read the network's current settings, apply one changed key and
 * then redraw the labels from what the network reports. The rewarded video is the one asynchronous
 * path: videoPending_ is set by the press and cleared by VideoAnswered, and videoStarted_ records
 * in between whether playback began.
 */
#include "game/ui/UIDebugScreen.h"

#include "engine/core/Debug.h"
#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "engine/storage/Settings.h"
#include "game/core/Currencies.h"
#include "game/core/Currency.h"
#include "game/core/GameEvents.h"
#include "game/economy/UpgradeManager.h"
#include "game/vehicles/TrafficManager.h"
#include "sdk/controllers/RewardedController.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/testads/TestAdsNetwork.h"

using Code::KavloControllers::RewardedController;
using Code::KavloControllers::RewardedVariant;
using Quarrow::TestAds::RewardOutcome;
using Quarrow::TestAds::TestAdsNetwork;

ENGINE_COMPONENT(UIDebugScreen, UIBaseScreen) {
    ENGINE_FIELD(trafficManager);
    ENGINE_FIELD(worldObjects);
    ENGINE_FIELD(trafficStatus);
    ENGINE_FIELD(worldStatus);
    ENGINE_FIELD(worldToggle);
    ENGINE_FIELD(trafficToggle);
    ENGINE_FIELD(worldButton);
    ENGINE_FIELD(trafficButton);
    ENGINE_FIELD(resetButton);
    ENGINE_FIELD(adsStatus);
    ENGINE_FIELD(fillStatus);
    ENGINE_FIELD(rewardStatus);
    ENGINE_FIELD(showFailStatus);
    ENGINE_FIELD(videoStatus);
    ENGINE_FIELD(fillButton);
    ENGINE_FIELD(rewardButton);
    ENGINE_FIELD(showFailButton);
    ENGINE_FIELD(videoButton);
    ENGINE_FIELD(closeButton);
    ENGINE_FIELD(openButton);
    ENGINE_FIELD(videoReward);
    type.Method("OnClickWorldToggle", &UIDebugScreen::OnClickWorldToggle);
    type.Method("OnClickTrafficToggle", &UIDebugScreen::OnClickTrafficToggle);
    type.Method("OnClickReset", &UIDebugScreen::OnClickReset);
    type.Method("OnClickFillToggle", &UIDebugScreen::OnClickFillToggle);
    type.Method("OnClickRewardCycle", &UIDebugScreen::OnClickRewardCycle);
    type.Method("OnClickShowFailToggle", &UIDebugScreen::OnClickShowFailToggle);
    type.Method("OnClickRewardedVideo", &UIDebugScreen::OnClickRewardedVideo);
    type.Method("OnClickClose", &UIDebugScreen::OnClickClose);
    type.Method("OnClickOpen", &UIDebugScreen::OnClickOpen);
}

namespace {

// The order the reward button steps through.
constexpr RewardOutcome kRewardCycle[] = {RewardOutcome::Earned, RewardOutcome::NotEarned,
                                          RewardOutcome::Twice, RewardOutcome::Late,
                                          RewardOutcome::AfterClose};

// Settings of the running network; a rejected change is a programming error here (the screen
// only writes values it knows), reported once in the log all the same.
void ApplyNetworkSettings(const nlohmann::json& change) {
    std::string error;
    // Callers pass an object with just the key they change, such as fillRate; the text in error
    // says why it was refused.
    if (!TestAdsNetwork::ApplySettings(change, error))
        engine::Debug::LogError("debug screen: test ads: " + error);
}

}  // namespace

void UIDebugScreen::Awake() {
    instance = this;
    if (worldButton) Subscribe(worldButton->onClick, &UIDebugScreen::OnClickWorldToggle);
    if (trafficButton) Subscribe(trafficButton->onClick, &UIDebugScreen::OnClickTrafficToggle);
    if (resetButton) Subscribe(resetButton->onClick, &UIDebugScreen::OnClickReset);
    if (fillButton) Subscribe(fillButton->onClick, &UIDebugScreen::OnClickFillToggle);
    if (rewardButton) Subscribe(rewardButton->onClick, &UIDebugScreen::OnClickRewardCycle);
    if (showFailButton) Subscribe(showFailButton->onClick, &UIDebugScreen::OnClickShowFailToggle);
    if (videoButton) Subscribe(videoButton->onClick, &UIDebugScreen::OnClickRewardedVideo);
    if (closeButton) Subscribe(closeButton->onClick, &UIDebugScreen::OnClickClose);
    if (openButton) Subscribe(openButton->onClick, &UIDebugScreen::OnClickOpen);
    UIBaseScreen::Awake();
}

std::string UIDebugScreen::AdsStatusText() {
    const std::string provider = Quarrow::HyperCasual::Kavlo::ActiveAdsProvider();
    return provider.empty() ? "Ads: not started" : "Ads: " + provider;
}

void UIDebugScreen::Show() {
    // The labels are rewritten at each showing because the provider and the network's settings can
    // change while the panel is hidden.
    if (adsStatus) adsStatus->SetText(AdsStatusText());
    ShowAdsSettings();
    UIBaseScreen::Show();
}

void UIDebugScreen::Update() {
    if (!openButton) return;
    // Polled each frame, so the button follows both the game state and the panel without an event
    // for either. SetActive is called only when the wanted state differs from the present one.
    const bool wanted = GameEvents::state == GameEvents::State::MENU && !isVisible();
    if (openButton->gameObject()->activeSelf() != wanted) openButton->gameObject()->SetActive(wanted);
}

void UIDebugScreen::ShowAdsSettings() {
    const auto& settings = TestAdsNetwork::settings();
    // Any rate above 0 reads as ON, so a fill rate of 0.3 shows the same label as 1.
    if (fillStatus) fillStatus->SetText(settings.fillRate > 0 ? "Fill: ON" : "Fill: OFF");
    if (rewardStatus) rewardStatus->SetText("Reward: " + std::string(RewardOutcomeName(settings.reward)));
    if (showFailStatus)
        showFailStatus->SetText(settings.showFailRate > 0 ? "Show fails: ON" : "Show fails: OFF");
}

void UIDebugScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UIDebugScreen::OnClickWorldToggle() {
    // Starts out true, so the first press hides the scenery. The flag and not the objects' own
    // state decides, which brings all listed objects to the same state even if they differed
    // before.
    worldToggle = !worldToggle;
    for (auto& object : worldObjects)
        if (object) object->SetActive(worldToggle);
    if (worldStatus) worldStatus->SetText(worldToggle ? "World: ON" : "World: OFF");
    engine::Trace::Write("debug", {{"action", "world"}, {"on", worldToggle}});
}

void UIDebugScreen::OnClickTrafficToggle() {
    const bool wasOn = trafficToggle;
    trafficToggle = !trafficToggle;
    // A manager set in the data wins over the global instance. With neither, the flag and label
    // still change but no traffic does. The multiplier follows the state before the press: the
    // first press finds false, sends 1 and shows MAX; the second finds true, sends 0 and shows
    // MIN.
    if (TrafficManager* traffic = trafficManager ? trafficManager.get() : TrafficManager::instance)
        traffic->SetTrafficMultiplier(wasOn ? 0.f : 1.f);
    if (trafficStatus) trafficStatus->SetText(trafficToggle ? "Traffic: MAX" : "Traffic: MIN");
    engine::Trace::Write("debug", {{"action", "traffic"}, {"on", trafficToggle}});
}

void UIDebugScreen::OnClickReset() {
    engine::Trace::Write("debug", {{"action", "reset"}, {"on", true}});
    Currencies::money().Set(0);
    if (UpgradeManager::instance)
        for (auto& upgrade : UpgradeManager::instance->upgrades)
            if (upgrade) upgrade->ResetUpgrade();
    // Comes after the money and the upgrades, so anything those steps may store is deleted as
    // well.
    engine::Settings::DeleteAll();
    // Last, so that whatever reacts to the reset finds the progress already wiped.
    GameEvents::EnterReset(false);
}

void UIDebugScreen::OnClickFillToggle() {
    const double fill = TestAdsNetwork::settings().fillRate;
    // Remembers the rate before it is switched off. From 0.4 a press stores 0.4 and applies 0; the
    // next press reads 0, leaves the stored value alone and applies 0.4 again. If the network
    // started at 0, the initial 1 is used.
    if (fill > 0) fillWhenOn_ = fill;
    const bool on = fill <= 0;
    ApplyNetworkSettings({{"fillRate", on ? fillWhenOn_ : 0.0}});
    ShowAdsSettings();
    engine::Trace::Write("debug", {{"action", "fill"}, {"on", on}});
}

void UIDebugScreen::OnClickRewardCycle() {
    const RewardOutcome current = TestAdsNetwork::settings().reward;
    // Stays the choice when the current outcome is not in the cycle. Otherwise the index moves on
    // by one and wraps: AfterClose at index 4 gives (4 + 1) % 5 = 0, which is Earned.
    RewardOutcome next = kRewardCycle[0];
    for (std::size_t i = 0; i < std::size(kRewardCycle); ++i)
        if (kRewardCycle[i] == current) next = kRewardCycle[(i + 1) % std::size(kRewardCycle)];
    const std::string name(RewardOutcomeName(next));
    ApplyNetworkSettings({{"reward", name}});
    ShowAdsSettings();
    engine::Trace::Write("debug", {{"action", "reward"}, {"reward", name}});
}

void UIDebugScreen::OnClickShowFailToggle() {
    // Unlike the fill switch this one keeps no earlier rate: from 0.25 one press gives 0 and the
    // next gives 1.
    const bool on = TestAdsNetwork::settings().showFailRate <= 0;
    ApplyNetworkSettings({{"showFailRate", on ? 1.0 : 0.0}});
    ShowAdsSettings();
    engine::Trace::Write("debug", {{"action", "show_fail"}, {"on", on}});
}

void UIDebugScreen::OnClickRewardedVideo() {
    if (videoPending_) return;
    // All the state of the request is set before ShowRewarded, so an answer that arrives inside
    // that call finds it ready and is not overwritten afterwards.
    videoPending_ = true;
    videoStarted_ = false;
    if (videoButton) videoButton->SetInteractable(false);
    if (videoStatus) videoStatus->SetText("Video: asking...");
    engine::Trace::Write("debug", {{"action", "video"}, {"on", true}});
    // Both callbacks hold this Ref and test it, since the panel may be destroyed while the video
    // runs.
    engine::Ref<UIDebugScreen> self(this);
    RewardedController::ShowRewarded(
        RewardedVariant::RV_DEBUG,
        [self](bool earned) {
            if (self) self->VideoAnswered(earned);
        },
        "",
        [self] {
            if (!self || !self->videoPending_) return;  // the start call that follows a refusal
            // Lets VideoAnswered tell a video that was left early from one that never began.
            self->videoStarted_ = true;
            if (self->videoStatus) self->videoStatus->SetText("Video: playing");
        });
}

void UIDebugScreen::VideoAnswered(bool earned) {
    // The controller answers each request once; this guard keeps the payout single even so.
    if (!videoPending_) return;
    // Cleared before the payout: a repeated answer then stops at the guard, and the button can ask
    // for the next video.
    videoPending_ = false;
    if (videoButton) videoButton->SetInteractable(true);
    // With videoReward at 500 an earned video pays and traces 500; any other answer traces 0 and
    // leaves the money untouched.
    const double amount = earned ? videoReward : 0;
    engine::Trace::Write("debug", {{"action", "video_reward"}, {"on", earned}, {"amount", amount}});
    if (earned) Currencies::money().Add(amount);
    if (videoStatus)
        videoStatus->SetText(earned          ? "Video: +" + Currency::Format(amount, 2, true)
                             : videoStarted_ ? "Video: forfeited"
                                             : "Video: not shown");
}

void UIDebugScreen::OnClickClose() {
    Hide();
}

void UIDebugScreen::OnClickOpen() {
    // A press while the panel is already up does not run Show a second time.
    if (!isVisible()) Show();
}
