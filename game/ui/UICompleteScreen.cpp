/*
 * Shows the money of a finished attempt and pays it out, in most builds by way of an ad. Control
 * runs through payout_: Show sets OFFERED, a press moves it to WAITING and asks for the ad, and
 * the answer calls Pay, which moves it to PAID, adds the money, hides the screen and lets Finish
 * choose what comes next. The click handlers and Pay ignore calls that arrive in another state, so
 * Show has to run before each payout.
 */
#include "game/ui/UICompleteScreen.h"

#include "engine/anim/Animator.h"
#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "game/cameras/PostCrashCamera.h"
#include "game/core/Currencies.h"
#include "game/core/Currency.h"
#include "game/core/GameEvents.h"
#include "game/economy/GarageManager.h"
#include "game/ui/UINewMapOffer.h"
#include "game/ui/UIVehicleUnlockScreen.h"
#include "sdk/controllers/InterstitialController.h"
#include "sdk/controllers/RewardedController.h"
#include "sdk/controllers/SharedController.h"

using namespace Code::KavloControllers;

ENGINE_COMPONENT(UICompleteScreen, UIBaseScreen) {
    ENGINE_FIELD(title);
    ENGINE_FIELD(money);
    ENGINE_FIELD(collectButton);
    ENGINE_FIELD(collectx3Button);
    ENGINE_FIELD(collectButtonNoAd);
    ENGINE_FIELD(adNotAvailable);
    type.Method("OnClickCollect", &UICompleteScreen::OnClickCollect);
    type.Method("OnClickCollectX3", &UICompleteScreen::OnClickCollectX3);
}

void UICompleteScreen::Awake() {
    instance = this;
    Subscribe(GameEvents::onFinalCameraPanComplete, [this] { Show(); });
    // Both Collect buttons share one handler, which reads reviewMode itself to decide whether an
    // ad comes first.
    if (collectButton) Subscribe(collectButton->onClick, &UICompleteScreen::OnClickCollect);
    if (collectButtonNoAd) Subscribe(collectButtonNoAd->onClick, &UICompleteScreen::OnClickCollect);
    if (collectx3Button) Subscribe(collectx3Button->onClick, &UICompleteScreen::OnClickCollectX3);
    UIBaseScreen::Awake();
}

void UICompleteScreen::OnDestroy() {
    // Another screen may have taken over instance by now; only the one it points to clears it.
    if (instance == this) instance = nullptr;
}

void UICompleteScreen::Show() {
    UIBaseScreen::Show();
    adNotAvailable = false;
    payout_ = Payout::OFFERED;
    EnableButtons(true);
    if (title) title->SetText("Well Done");
    if (money) money->SetText(Currency::Format(PostCrashCamera::AttemptMoney(), 2, true));
    const bool review = SharedController::reviewMode;
    if (collectButton) collectButton->gameObject()->SetActive(!review);
    if (collectx3Button) collectx3Button->gameObject()->SetActive(!review);
    if (collectButtonNoAd) collectButtonNoAd->gameObject()->SetActive(review);
    if (!review && collectx3Button) {
        // Asked once per showing, and after EnableButtons, so that call cannot overrule the
        // answer.
        collectx3Button->SetInteractable(
            RewardedController::IsRewardedAvailable(RewardedVariant::RV_COLLECTX3, ""));
        if (auto* label = collectx3Button->GetComponentInChildren<engine::Text>(true))
            label->SetText("Collect X3");
    }
}

void UICompleteScreen::OnClickCollect() {
    if (payout_ != Payout::OFFERED) return;
    EnableButtons(false);
    payout_ = Payout::WAITING;
    const bool review = SharedController::reviewMode;
    engine::Trace::Write("complete", {{"action", review ? "collect_no_ad" : "collect"}});
    if (review) {
        Pay(1);
        return;
    }
    // The callback holds a Ref and tests it, because the ad may answer after this screen is gone.
    InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT,
                                             [ref = engine::Ref<UICompleteScreen>(this)] {
                                                 if (ref) ref->Pay(1);
                                             });
}

void UICompleteScreen::OnClickCollectX3() {
    if (payout_ != Payout::OFFERED) return;
    EnableButtons(false);
    payout_ = Payout::WAITING;
    engine::Trace::Write("complete", {{"action", "collect_x3"}});
    RewardedController::ShowRewarded(
        RewardedVariant::RV_COLLECTX3,
        [ref = engine::Ref<UICompleteScreen>(this)](bool watched) {
            if (ref) ref->Pay(watched ? 3 : 1);
        },
        "", nullptr);
}

void UICompleteScreen::Pay(int multiplier) {
    if (payout_ != Payout::WAITING) return;
    // Set before the money is added, so a second answer stops at the check above.
    payout_ = Payout::PAID;
    // An attempt worth 1200 with multiplier 3 adds 3600.
    const double amount = PostCrashCamera::AttemptMoney() * multiplier;
    engine::Trace::Write("complete", {{"action", "pay"}, {"amount", amount}, {"multiplier", multiplier}});
    Currencies::money().Add(amount);
    if (anim) anim->SetBool("NewMap", false);
    Hide();
    Finish();
}

// The unlock screen needs both singletons and a vehicle still to earn; if one of the three is
// absent, the new-map offer takes over.
void UICompleteScreen::Finish() {
    // A vehicle still to earn takes this attempt's step first; its screen goes on to the offer.
    if (UIVehicleUnlockScreen::instance && GarageManager::instance && GarageManager::instance->NextUnlock())
        UIVehicleUnlockScreen::instance->Show();
    else
        UINewMapOffer::OfferOrReset();
}
