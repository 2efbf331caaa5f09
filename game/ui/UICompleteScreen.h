#pragma once
// The result of a crash-arena attempt, shown when the final camera pan ends: the money wrecked
// in the attempt, paid out by Collect after an interstitial, or three times over by Collect X3
// after a rewarded video watched to the end (a video closed early, failed or not available pays
// the single amount). A store-review build shows one Collect button that pays without an ad.
// The payout happens exactly once per showing, however the ad ends. After it the screen hides
// and the attempt ends: the vehicle-unlock screen while the garage has a vehicle to earn (it
// goes on to the offer), else the new-map offer when it is due, else the next reset.
//
// Ads go through the game's placement controllers only (I_COLLECT, RV_COLLECTX3).
//
// Trace: "complete" {"action": "collect" | "collect_x3" | "collect_no_ad"} at each press and
// {"action": "pay", "amount": paid, "multiplier": 1 | 3} at the payout.

#include "engine/core/ClassState.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/ui/UIBaseScreen.h"

class UICompleteScreen : public UIBaseScreen {
public:
    static inline UICompleteScreen* instance = nullptr;

    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> money;
    engine::Ref<engine::Button> collectButton;
    engine::Ref<engine::Button> collectx3Button;
    engine::Ref<engine::Button> collectButtonNoAd;
    bool adNotAvailable = false;

    void Awake() override;
    void OnDestroy() override;
    void Show() override;
    using UIBaseScreen::Show;

    void OnClickCollect();
    void OnClickCollectX3();
    // What follows the payout (see above).
    void Finish();

private:
    // Pays the attempt's money `multiplier` times, once per showing.
    void Pay(int multiplier);
    // Each showing pays once: a press is taken only while OFFERED, the payout only while WAITING
    // for the ad's answer.
    enum class Payout { NONE, OFFERED, WAITING, PAID };
    Payout payout_ = Payout::NONE;
    static inline engine::ClassState resetStatics{[] { instance = nullptr; }};
};
