/*
 * Decides when to offer the rating prompt and records the player's answer. Start waits for remote
 * configuration, then Continue runs ShowRating once and again after each reset; when its checks
 * pass, ShowRating goes on to Show(bool), which adds the reminder check before the base screen's
 * Show. The two answers leave different marks in Settings: a rated flag that ShowRating reads, and
 * a reminder time that Show(bool) reads. The clock and the stored reminder use the same tick unit,
 * so they compare directly.
 */
#include "game/ui/UIRatingScreen.h"

#include <charconv>
#include <chrono>
#include <string>

#include "engine/core/Trace.h"
#include "engine/data/FieldCodec.h"
#include "engine/platform/UrlOpener.h"
#include "engine/storage/Settings.h"
#include "game/core/GameEvents.h"
#include "game/core/LevelManager.h"
#include "sdk/controllers/RemoteParameters.h"
#include "sdk/controllers/SharedController.h"

using Code::KavloControllers::RemoteParameters;
using Code::KavloControllers::SharedController;

ENGINE_COMPONENT(UIRatingScreen, UIBaseScreen) {
    ENGINE_FIELD(googlePlayID);
    ENGINE_FIELD(iosAppID);
    ENGINE_FIELD(stars);
    ENGINE_FIELD(filledStars);
    ENGINE_FIELD(rateButton);
    ENGINE_FIELD(laterButton);
    ENGINE_FIELD(rating);
    type.Method("OnClickStar", &UIRatingScreen::OnClickStar);
    type.Method("OnClickRate", &UIRatingScreen::OnClickRate);
    type.Method("OnClickLater", &UIRatingScreen::OnClickLater);
}

namespace {
// Ticks between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000;
constexpr std::int64_t kTicksPerSecond = 10000000;
}  // namespace

void UIRatingScreen::Awake() {
    for (size_t i = 0; i < stars.size(); ++i) {
        if (!stars[i]) continue;
        if (auto* button = stars[i]->GetComponent<engine::Button>()) {
            // Copied into the lambda by value, because the loop variable is gone by the time a
            // star is pressed.
            const int index = static_cast<int>(i);
            Subscribe(button->onClick, [this, index] { OnClickStar(index); });
        }
    }
    if (rateButton) Subscribe(rateButton->onClick, &UIRatingScreen::OnClickRate);
    if (laterButton) Subscribe(laterButton->onClick, &UIRatingScreen::OnClickLater);
    UIBaseScreen::Awake();
    // Draws the rating held in the field, so the filled stars agree with it before the first
    // press.
    SetRating(rating);
}

void UIRatingScreen::Start() {
    if (RemoteParameters::IsRemoteConfigReady()) {
        Continue();
        return;
    }
    // Every later successful fetch raises the event again: only the first one continues.
    Subscribe(RemoteParameters::onRemoteConfigFetched, &UIRatingScreen::Continue);
}

void UIRatingScreen::Continue() {
    // Without this flag every repeated fetch would subscribe ShowRating to onReset again, and one
    // reset would then run it several times.
    if (continued_) return;
    continued_ = true;
    ShowRating();
    Subscribe(GameEvents::onReset, &UIRatingScreen::ShowRating);
}

void UIRatingScreen::ShowRating() {
    if (SharedController::reviewMode &&
        RemoteParameters::GetParameter("rating_disabled_when_reviewing", true))
        return;
    if (engine::Settings::GetInt(RatedAppKey) == 1) return;
    if (LevelManager::currentPlayNumber() > RemoteParameters::GetParameter("RATEME_FIRST_SHOW", 5) &&
        RemoteParameters::GetParameter("RATEME_ENABLED", true))
        Show(RemoteParameters::GetParameter("RATEME_VERSION", 1) == 1);
}

void UIRatingScreen::Show(bool safe) {
    // A missing or malformed reminder reads as 0, which lies below the present time and so does
    // not block.
    if (ReminderTicks() >= NowTicks()) return;
    if (!safe) SetRating(5);
    // Both answers switch the buttons off, so they must be switched on again before the prompt
    // returns.
    EnableButtons(true);
    Show();
}

void UIRatingScreen::OnClickStar(int index) {
    SetRating(index + 1);
}

// Star k is filled when k < value: a rating of 3 lights indexes 0, 1 and 2, and 0 lights none.
void UIRatingScreen::SetRating(int value) {
    rating = value;
    for (size_t k = 0; k < filledStars.size(); ++k)
        if (filledStars[k]) filledStars[k]->SetActive(static_cast<int>(k) < rating);
}

void UIRatingScreen::OnClickRate() {
    EnableButtons(false);
    // Stored before the filter is consulted, so a rating that is kept from the store page also
    // ends the prompts.
    engine::Settings::SetInt(RatedAppKey, 1);
    bool opened = false;
    // With filtering on and the default limit of 4, only a rating of 5 opens the page; with
    // filtering off the rating is not looked at.
    if (!(RemoteParameters::GetParameter("filtering_ratings", false) &&
          rating <= RemoteParameters::GetParameter("rating_filter_value", 4)))
        opened = engine::UrlOpener::Open("market://details?id=" + googlePlayID, true);
    engine::Trace::Write("rating", {{"action", "rate"}, {"rating", rating}, {"store", opened}});
    Hide();
}

void UIRatingScreen::OnClickLater() {
    EnableButtons(false);
    // Held in 64 bits because the product outgrows an int: 86400 s * 10000000 = 864000000000
    // ticks.
    const std::int64_t interval = RemoteParameters::GetParameter("RATEME_INTERVAL", 86400);
    const std::int64_t reminder = NowTicks() + interval * kTicksPerSecond;
    engine::Settings::SetString(ReminderKey, std::to_string(reminder));
    engine::Trace::Write("rating", {{"action", "later"}, {"reminder", reminder}});
    Hide();
}

std::int64_t UIRatingScreen::NowTicks() {
    using namespace std::chrono;
    // A microsecond is ten ticks, so one second after the start of 1970 becomes 621355968000000000
    // + 10000000.
    const auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochTicks + since * 10;
}

std::int64_t UIRatingScreen::ReminderTicks() {
    const std::string text = engine::Settings::GetString(ReminderKey);
    std::int64_t ticks = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // The whole text has to be one number: "123x" stops at the x, and a value too large for 64
    // bits reports an error, so both give 0.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return ticks;
}
