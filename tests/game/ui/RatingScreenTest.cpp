// The rating prompt's rules: it waits for remote configuration, shows from the sixth play on
// with the default values, never again once the player chose to rate, not while a reminder
// set by "Later" is pending, and follows the remote switches.

#include <string>
#include <vector>

#include "engine/platform/UrlOpener.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIRatingScreen.h"
#include "tests/game/ui/ScreensFixture.h"

namespace {

using Code::KavloControllers::SharedController;

// Assembles a rating prompt by hand and drives it with stored play counts, remote configuration
// answers, arena resets and button presses. Build makes the screen and normally delivers the
// configuration, which by itself can bring the prompt up when enough plays are already stored;
// Play then raises further resets. Results are read back from trace lines, from the stars' filled
// objects and from the stored settings. Settings outlive StartRun while the traced lines start
// afresh, so a test can check what a later session remembers.
class RatingScreenTest : public ScreensFixture {
protected:
    UIRatingScreen* screen = nullptr;
    std::vector<engine::Button*> starButtons;

    // The prompt with five stars; remote configuration answers with `remote` (none: not yet).
    void Build(const nlohmann::json& remote = nlohmann::json::object(), bool fetch = true) {
        screen = MakeScreen<UIRatingScreen>("RatingScreen");
        screen->googlePlayID = "com.example.crashcar";
        // Build may run more than once in a test, and the buttons of the previous screen must not
        // stay in the list.
        starButtons.clear();
        for (int i = 0; i < 5; ++i) {
            engine::Button* star = MakeButton("Star" + std::to_string(i), PanelOf(screen));
            starButtons.push_back(star);
            screen->stars.emplace_back(star->gameObject());
            // The filled look is a child object of each star, and its own active flag is what
            // Filled reads.
            screen->filledStars.emplace_back(engine::GameObject::Create("Filled", star->transform()));
        }
        screen->rateButton = MakeButton("RateButton", PanelOf(screen), "Rate");
        screen->laterButton = MakeButton("LaterButton", PanelOf(screen), "Later");
        screen->gameObject()->SetActive(true);
        // This frame has to come before Fetch, so that the reader and the prompt are running when
        // the configuration arrives.
        rt->Frame();  // starts the reader and the prompt
        if (fetch) Fetch(remote);
    }
    // How often the prompt was shown so far.
    int Shows() const {
        // Counts show events in the trace instead of looking at the panel, so a prompt shown twice
        // is told apart from one that simply stayed up.
        int n = 0;
        for (const auto& l : Lines("screen"))
            if (l["event"] == "RatingScreen.show") ++n;
        return n;
    }
    // One character per star from left to right: a rating of 3 reads "***..".
    std::string Filled() const {
        std::string out;
        for (const auto& f : screen->filledStars) out += f->activeSelf() ? '*' : '.';
        return out;
    }
    // One more play: the arena resets.
    static void Play() { GameEvents::EnterReset(true); }
};

TEST_F(RatingScreenTest, NeverBeforeTheSixthPlayWithTheDefaults) {
    Build();
    // Starting from no stored plays, each reset raises the play number by one, and plays 1 to 5
    // must stay silent.
    for (int play = 1; play <= 5; ++play) {
        Play();
        EXPECT_EQ(LevelManager::currentPlayNumber(), play);
        EXPECT_EQ(Shows(), 0) << "play " << play;
    }
    Play();
    EXPECT_EQ(Shows(), 1);
    EXPECT_EQ(Filled(), ".....");  // RATEME_VERSION 1: nothing preselected
    for (auto* b : starButtons) EXPECT_TRUE(b->IsInteractable());
}

TEST_F(RatingScreenTest, WaitsForRemoteConfigurationThenAsksAtOnce) {
    // Nine plays are already past the threshold, so only the absent configuration can hold the
    // prompt back.
    engine::Settings::SetInt("Levels_Played", 9);
    Build(nlohmann::json::object(), false);
    rt->Frames(3);
    EXPECT_EQ(Shows(), 0);
    Fetch(nlohmann::json::object());
    EXPECT_EQ(Shows(), 1);
    Fetch(nlohmann::json::object());  // a later fetch does not ask again
    EXPECT_EQ(Shows(), 1);
}

TEST_F(RatingScreenTest, NeverAgainAfterRateAndTheStorePageOpens) {
    std::vector<std::vector<std::string>> started;
    // Stands in for the real launcher: it records the command line, starts nothing and reports
    // success.
    engine::UrlOpener::SetLauncher([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    engine::Settings::SetInt("Levels_Played", 6);
    Build();
    ASSERT_EQ(Shows(), 1);
    // Index 2 is the third star, and pressing it fills that star and the two before it.
    starButtons[2]->Press();
    EXPECT_EQ(Filled(), "***..");
    EXPECT_EQ(screen->rating, 3);
    screen->rateButton->Press();
    EXPECT_EQ(engine::Settings::GetInt("RatedApp"), 1);
    const std::vector<std::vector<std::string>> expected = {
        {"xdg-open", "market://details?id=com.example.crashcar"}};
    EXPECT_EQ(started, expected);
    EXPECT_FALSE(screen->rateButton->IsInteractable());
    // The stored RatedApp flag, not the play count, has to keep these five further plays quiet.
    for (int i = 0; i < 5; ++i) Play();
    EXPECT_EQ(Shows(), 1);

    // A new run with the settings kept: the play count is still high enough, so the 0 below rests
    // on the stored flag.
    StartRun();  // and not in the next session either
    Build();
    Play();
    EXPECT_EQ(Shows(), 0);
}

TEST_F(RatingScreenTest, LaterSetsAReminderThatHoldsTheNextPrompts) {
    engine::Settings::SetInt("Levels_Played", 6);
    // Remote values are passed as text, numbers included.
    Build({{"RATEME_INTERVAL", "60"}});
    ASSERT_EQ(Shows(), 1);
    // The clock is read on both sides of the press, as the exact moment Later uses is unknown; the
    // reminder must lie 60 * 10,000,000 = 600,000,000 ticks after some point between the two
    // readings.
    const std::int64_t before = UIRatingScreen::NowTicks();
    screen->laterButton->Press();
    const std::int64_t after = UIRatingScreen::NowTicks();
    const std::int64_t reminder = UIRatingScreen::ReminderTicks();
    EXPECT_GE(reminder, before + 60 * 10000000LL);
    EXPECT_LE(reminder, after + 60 * 10000000LL);
    // Later only postpones: the player does not count as having rated.
    EXPECT_EQ(engine::Settings::GetInt("RatedApp"), 0);
    Play();
    Play();
    EXPECT_EQ(Shows(), 1);
    // Once the reminder is due the prompt comes back.
    engine::Settings::SetString("rate_reminder", std::to_string(UIRatingScreen::NowTicks() - 1));
    // The reminder now lies one tick in the past, so the next reset asks again.
    Play();
    EXPECT_EQ(Shows(), 2);
    // A reminder text that is no number holds nothing back.
    engine::Settings::SetString("rate_reminder", "tomorrow");
    Play();
    EXPECT_EQ(Shows(), 3);
}

TEST_F(RatingScreenTest, RemoteSwitches) {
    struct Row {
        const char* name;
        nlohmann::json remote;
        bool review;
        int stars;  // pressed before Rate (0: none)
        bool shown;
        const char* preselected;
        bool storeOpened;
    };
    // Each row starts with six stored plays. That is enough with the defaults but not with
    // RATEME_FIRST_SHOW at 6, so the count must exceed that value. With filtering on, 4 stars do
    // not open the store and 5 do; lowering rating_filter_value to 2 lets 3 stars through.
    const Row rows[] = {
        {"defaults", nlohmann::json::object(), false, 4, true, ".....", true},
        {"switched off", {{"RATEME_ENABLED", "false"}}, false, 0, false, "", false},
        {"later first show", {{"RATEME_FIRST_SHOW", "6"}}, false, 0, false, "", false},
        {"other version preselects five", {{"RATEME_VERSION", "2"}}, false, 0, true, "*****", true},
        {"review build", nlohmann::json::object(), true, 0, false, "", false},
        {"review build allowed", {{"rating_disabled_when_reviewing", "false"}}, true, 5, true, ".....", true},
        {"filtered low rating", {{"filtering_ratings", "true"}}, false, 4, true, ".....", false},
        {"filtered high rating", {{"filtering_ratings", "true"}}, false, 5, true, ".....", true},
        {"filter value",
         {{"filtering_ratings", "true"}, {"rating_filter_value", "2"}},
         false,
         3,
         true,
         ".....",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        StartRun();
        // Clears the RatedApp flag left by the row before, which would otherwise keep the prompt
        // away; the play count has to be written after this.
        engine::Settings::DeleteAll();
        engine::Settings::SetInt("Levels_Played", 6);
        // Set for every row before Build, so a review row does not carry over into the next one.
        SharedController::reviewMode = row.review;
        Build(row.remote);
        EXPECT_EQ(Shows(), row.shown ? 1 : 0);
        if (!row.shown) continue;
        EXPECT_EQ(Filled(), row.preselected);
        // With 0 no star is pressed, and Rate then acts on the preselected five.
        if (row.stars > 0) starButtons[static_cast<size_t>(row.stars - 1)]->Press();
        screen->rateButton->Press();
        EXPECT_EQ(Lines("open_url").size(), row.storeOpened ? 1u : 0u);
        // Holds for filtered ratings too: a low rating opens no store page but still counts as
        // rated.
        EXPECT_EQ(engine::Settings::GetInt("RatedApp"), 1);
    }
}

}  // namespace
