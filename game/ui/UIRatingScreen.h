#pragma once
// The prompt that asks the player to rate the game. It is offered at start-up (once remote
// configuration has answered) and after every reset, from the sixth play on with the default
// values, never to a player who chose to rate, never while a reminder is pending, and not in a
// store-review build unless remote configuration allows it.
//
// Remote values (defaults): "RATEME_ENABLED" (true), "RATEME_FIRST_SHOW" (5, the play number
// must be above it), "RATEME_VERSION" (1: no stars preselected; any other value preselects
// five), "RATEME_INTERVAL" (86400, seconds until the reminder after "Later"),
// "filtering_ratings" (false) with "rating_filter_value" (4: ratings at or below it do not go to
// the store page), "rating_disabled_when_reviewing" (true).
//
// Stored: "RatedApp" (int, 1 once the player pressed Rate); "rate_reminder" (text: the time of
// the next reminder in ticks, 100 ns units since 0001-01-01 in UTC). A reminder text that is
// not a number counts as no reminder.
//
// The stars, Rate and Later buttons are wired when the screen is created; the store page opens
// through the platform's URL opener ("market://details?id=" + googlePlayID).
//
// Trace: "rating" {"action": "rate", "rating": n, "store": opened} | {"action": "later",
// "reminder": ticks}.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBaseScreen.h"

class UIRatingScreen : public UIBaseScreen {
public:
    static constexpr const char* RatedAppKey = "RatedApp";
    static constexpr const char* ReminderKey = "rate_reminder";

    std::string googlePlayID;
    std::string iosAppID;
    std::vector<engine::Ref<engine::GameObject>> stars;
    std::vector<engine::Ref<engine::GameObject>> filledStars;
    engine::Ref<engine::Button> rateButton;
    engine::Ref<engine::Button> laterButton;
    std::int32_t rating = 0;

    void Awake() override;
    void Start() override;

    // Shows the prompt when its rules allow it now.
    void ShowRating();
    // Shows it unless a reminder is pending; `safe` leaves the stars unset.
    void Show(bool safe);
    using UIBaseScreen::Show;

    void OnClickStar(int index);
    void OnClickRate();
    void OnClickLater();

    // The current UTC time in ticks, and the stored reminder (the smallest time when missing).
    static std::int64_t NowTicks();
    static std::int64_t ReminderTicks();

private:
    void Continue();
    void SetRating(int value);
    bool continued_ = false;
};
