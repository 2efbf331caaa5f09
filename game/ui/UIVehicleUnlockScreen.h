#pragma once
// The vehicle-unlock screen that follows the complete screen while the garage has a vehicle to
// earn: it adds this attempt's step of progress and counts the bar up to it over 1.5 s. When the
// vehicle is full the player claims it by watching a rewarded video (RV_CLAIMCART; in review mode
// with the no-ad button, without a video) or lets it go to the garage, where it waits to be
// unlocked later. Closing it goes on to the new-map offer when the level manager says one is due,
// else to the next attempt (a reset).
//
// Trace: "shop" {"item": "vehicle", "vehicle": TYPE, "result": "claimed" | "declined" | "progress"}.

#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/ui/UIBaseScreen.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class VehicleUnlock;

class UIVehicleUnlockScreen : public UIBaseScreen {
public:
    static inline UIVehicleUnlockScreen* instance = nullptr;

    engine::Ref<engine::Text> progressLabel;
    engine::Ref<engine::Text> unlockNumberLabel;
    engine::Ref<engine::Image> vehicleUnlockMask;
    engine::Ref<engine::Button> claimVehicleButton;
    engine::Ref<engine::Button> claimVehicleButtonNoAd;
    engine::Ref<engine::Button> loseVehicleButton;
    engine::Ref<engine::Button> progressButton;
    engine::Ref<VehicleUnlock> nextUnlock;

    void Awake() override;
    void OnDestroy() override;
    using UIBaseScreen::Show;
    void Show() override;

    void ClaimVehicle();
    void LoseVehicle();
    void Progess();

private:
    void Claimed();
    void Finish();
    void ShowProgress(float value);
    engine::Routine CheckVideo();
    engine::Coroutine check_;
    bool deciding_ = false;  // a claim or a decline is under way: further presses do nothing
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
