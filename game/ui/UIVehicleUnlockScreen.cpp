/*
 * Adds one step of progress to the next vehicle as soon as it is shown, then animates the bar from
 * the old value to the new one. The new value also picks the buttons: claim or lose for a full
 * bar, a plain continue button otherwise. Each press runs a handler guarded by `deciding_`, so one
 * decision is taken per show, and all paths end in Finish, which hides the screen and moves the
 * game on. A claim by video is settled later, in the video's callback.
 */
#include "game/ui/UIVehicleUnlockScreen.h"

#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Trace.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/economy/GarageManager.h"
#include "game/economy/VehicleUnlock.h"
#include "game/input/SimpleAnimation.h"
#include "game/ui/UINewMapOffer.h"
#include "sdk/controllers/RewardedController.h"
#include "sdk/controllers/SharedController.h"

using Code::KavloControllers::RewardedController;
using Code::KavloControllers::RewardedVariant;
using Code::KavloControllers::SharedController;

ENGINE_COMPONENT(UIVehicleUnlockScreen, UIBaseScreen) {
    ENGINE_FIELD(progressLabel);
    ENGINE_FIELD(unlockNumberLabel);
    ENGINE_FIELD(vehicleUnlockMask);
    ENGINE_FIELD(claimVehicleButton);
    ENGINE_FIELD(claimVehicleButtonNoAd);
    ENGINE_FIELD(loseVehicleButton);
    ENGINE_FIELD(progressButton);
    type.Method("ClaimVehicle", &UIVehicleUnlockScreen::ClaimVehicle);
    type.Method("LoseVehicle", &UIVehicleUnlockScreen::LoseVehicle);
    type.Method("Progess", &UIVehicleUnlockScreen::Progess);
}

namespace {
void SetShown(const engine::Ref<engine::Button>& button, bool shown) {
    if (button) button->gameObject()->SetActive(shown);
}
void NoteDecision(const VehicleUnlock* v, const char* result) {
    engine::Trace::Write("shop",
                         {{"item", "vehicle"}, {"vehicle", v ? v->typeName() : ""}, {"result", result}});
}
}  // namespace

void UIVehicleUnlockScreen::Awake() {
    instance = this;
    UIBaseScreen::Awake();
    if (claimVehicleButton) claimVehicleButton->onClick.Add([this] { ClaimVehicle(); }, this);
    if (claimVehicleButtonNoAd) claimVehicleButtonNoAd->onClick.Add([this] { ClaimVehicle(); }, this);
    if (loseVehicleButton) loseVehicleButton->onClick.Add([this] { LoseVehicle(); }, this);
    if (progressButton) progressButton->onClick.Add([this] { Progess(); }, this);
}

void UIVehicleUnlockScreen::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void UIVehicleUnlockScreen::Show() {
    UIBaseScreen::Show();
    // The guard stays set once a decision has closed the screen, so without this reset the buttons
    // would do nothing on the next show.
    deciding_ = false;
    GarageManager* garage = GarageManager::instance;
    nextUnlock = garage ? garage->NextUnlock() : nullptr;
    if (!nextUnlock) {
        // Nothing left to earn: the screen has nothing to say.
        Finish();
        return;
    }
    // The share is read before and after the step because the animation needs both ends. The
    // progress itself is added at once and does not wait for the bar.
    const float start = nextUnlock->UnlockPercentage();
    garage->ProgressNextUnlock();
    const float end = nextUnlock->UnlockPercentage();
    if (unlockNumberLabel)
        unlockNumberLabel->SetText("Vehicle " + std::to_string(nextUnlock->vehicleIndex) + " / " +
                                   std::to_string(garage->vehicleUnlocks.size()));
    // The choice rests on the final value, not on what the bar displays, so the buttons are set
    // while the bar is still counting up.
    if (end >= 1.f) {
        SetShown(progressButton, false);
        const bool review = SharedController::reviewMode;
        SetShown(claimVehicleButtonNoAd, review);
        SetShown(claimVehicleButton, !review);
        SetShown(loseVehicleButton, !review);
        if (!review && claimVehicleButton) {
            // Starts greyed out so that it can't be pressed before CheckVideo has found a video to
            // show.
            claimVehicleButton->SetInteractable(false);
            check_ = StartCoroutine(CheckVideo());
        }
    } else {
        SetShown(progressButton, true);
        SetShown(claimVehicleButton, false);
        SetShown(claimVehicleButtonNoAd, false);
        SetShown(loseVehicleButton, false);
    }
    ShowProgress(start);
    // The animation holds a Ref and tests it on each step, since the screen may be destroyed
    // before the 1.5 seconds are over.
    engine::Ref<UIVehicleUnlockScreen> self(this);
    SimpleAnimation::AnimateLinear(
        1.5f,
        [self, start, end](float p) {
            // Linear blend between the two readings: from 0.25 to 0.5, the halfway point p = 0.5
            // shows 0.375.
            if (self) self->ShowProgress(start + (end - start) * p);
        },
        nullptr);
}

// Asks every half second whether a video is ready and ends at the first yes, leaving the button
// enabled. It also ends when the button is gone; otherwise Finish stops it.
engine::Routine UIVehicleUnlockScreen::CheckVideo() {
    while (claimVehicleButton) {
        const bool available = RewardedController::IsRewardedAvailable(RewardedVariant::RV_CLAIMCART);
        claimVehicleButton->SetInteractable(available);
        if (available) co_return;
        co_await engine::WaitForSeconds(0.5f);
    }
}

// Takes a share from 0 to 1. The label rounds to the nearest whole percent, so 0.666 reads 67%,
// while the mask gets the exact value.
void UIVehicleUnlockScreen::ShowProgress(float value) {
    if (progressLabel)
        progressLabel->SetText("Progress " + std::to_string(static_cast<int>(std::lround(value * 100.f))) +
                               "%");
    if (vehicleUnlockMask) vehicleUnlockMask->SetFillAmount(value);
}

void UIVehicleUnlockScreen::ClaimVehicle() {
    if (deciding_ || !nextUnlock) return;
    // Set before the video is requested, so presses made while it loads or plays can't start a
    // second claim or a decline.
    deciding_ = true;
    if (SharedController::reviewMode) {
        Claimed();
        return;
    }
    engine::Ref<UIVehicleUnlockScreen> self(this);
    RewardedController::ShowRewarded(RewardedVariant::RV_CLAIMCART, [self](bool earned) {
        if (!self) return;
        if (earned) {
            self->Claimed();
        } else {
            // LoseVehicle returns at once while the guard is set. Without clearing it first, an
            // unfinished video would leave the screen open with every button dead.
            self->deciding_ = false;
            self->LoseVehicle();
        }
    });
}

void UIVehicleUnlockScreen::Claimed() {
    VehicleUnlock* v = nextUnlock.get();
    NoteDecision(v, "claimed");
    // Owned, stored as active and announced; the garage makes it the active vehicle, which in
    // the complete state changes nothing on the road until the next level load.
    if (GarageManager::instance) GarageManager::instance->ClaimVehicle(v);
    Finish();
}

void UIVehicleUnlockScreen::LoseVehicle() {
    if (deciding_ || !nextUnlock) return;
    deciding_ = true;
    NoteDecision(nextUnlock.get(), "declined");
    if (GarageManager::instance) GarageManager::instance->DeclineVehicle(nextUnlock.get());
    Finish();
}

// The step was already added in Show, so continuing only records the choice and closes.
void UIVehicleUnlockScreen::Progess() {
    if (deciding_) return;
    deciding_ = true;
    NoteDecision(nextUnlock.get(), "progress");
    Finish();
}

// Stops the poll, which would otherwise keep running behind the hidden screen until a video turned
// up. The next stage is passed to Hide as its callback rather than called directly here.
void UIVehicleUnlockScreen::Finish() {
    StopCoroutine(check_);
    Hide([] { UINewMapOffer::OfferOrReset(); });
}
