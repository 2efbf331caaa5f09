// The developer's panel: scenery and traffic switches, the wipe of all progress, the test-ads
// controls that change the running network, and its rewarded video, paid once whatever the
// network reports, with the impression reaching the development server.

#include "engine/storage/Settings.h"
#include "game/economy/UpgradeManager.h"
#include "game/ui/UIDebugScreen.h"
#include "game/vehicles/TrafficManager.h"
#include "sdk/ads/AdsServices.h"
#include "tests/game/ui/ScreensFixture.h"
#include "tools/devserver/DevServer.h"

namespace {

using Quarrow::HyperCasual::AdsServices;
using Quarrow::HyperCasual::Kavlo;

// Adds the debug panel to the shared screens fixture. The raw pointers refer to objects of the
// current run and are replaced whenever BuildScreen runs again.
class DebugScreenTest : public ScreensFixture {
protected:
    UIDebugScreen* screen = nullptr;
    TrafficManager* traffic = nullptr;
    engine::GameObject* trees = nullptr;
    engine::GameObject* houses = nullptr;

    void SetUp() override {
        // The base goes first, since BuildScreen creates its objects in the run and with the
        // helpers that the base provides.
        ScreensFixture::SetUp();
        BuildScreen();
    }
    // The panel as its template builds it, in the current run.
    void BuildScreen() {
        traffic = engine::GameObject::Create("Traffic")->AddComponent<TrafficManager>();
        trees = engine::GameObject::Create("Trees");
        houses = engine::GameObject::Create("Houses");
        screen = MakeScreen<UIDebugScreen>("DebugScreen");
        screen->trafficManager = traffic;
        screen->worldObjects = {trees, houses};
        screen->worldStatus = MakeText("WorldStatus", PanelOf(screen));
        screen->trafficStatus = MakeText("TrafficStatus", PanelOf(screen));
        screen->worldButton = MakeButton("WorldButton", PanelOf(screen));
        screen->trafficButton = MakeButton("TrafficButton", PanelOf(screen));
        screen->resetButton = MakeButton("ResetButton", PanelOf(screen));
        screen->adsStatus = MakeText("AdsStatus", PanelOf(screen));
        screen->fillStatus = MakeText("FillStatus", PanelOf(screen));
        screen->rewardStatus = MakeText("RewardStatus", PanelOf(screen));
        screen->showFailStatus = MakeText("ShowFailStatus", PanelOf(screen));
        screen->videoStatus = MakeText("VideoStatus", PanelOf(screen));
        screen->fillButton = MakeButton("FillButton", PanelOf(screen));
        screen->rewardButton = MakeButton("RewardButton", PanelOf(screen));
        screen->showFailButton = MakeButton("ShowFailButton", PanelOf(screen));
        screen->videoButton = MakeButton("VideoButton", PanelOf(screen));
        screen->closeButton = MakeButton("CloseButton", PanelOf(screen));
        // Hangs from the screen and not from the panel, because it has to show while the panel is
        // hidden.
        screen->openButton = MakeButton("OpenButton", screen->transform());
        // Activated only after every field is assigned, then shown, so each test starts with the
        // panel up and its status texts filled in.
        screen->gameObject()->SetActive(true);
        screen->Show();
    }
    // A run over the simulated network with quick ads; `network` adds to its settings.
    void StartNetworkRun(nlohmann::json network) {
        // By default the video closes at 1.5, after its one-second countdown, so the reward can be
        // earned. A row that sets autoClose to 0.5 closes it before the countdown ends.
        nlohmann::json quick = {{"loadLatency", 0.3},
                                {"rewardedDuration", 1},
                                {"autoClose", 1.5},
                                {"rewardDelay", 0.5},
                                {"overlays", false}};
        // Keys in network replace the quick defaults of the same name, and the others stay as they
        // are.
        quick.update(network);
        // The new run comes first and the panel is built again inside it. Pointers to the screen,
        // traffic or buttons taken before this call must not be used after it.
        StartRun(quick);
        BuildScreen();
    }
    // Returns the matching trace lines in the order they were written, so back() is the newest.
    // Each debug line must have an action, because operator[] on a const json object requires the
    // key to exist.
    std::vector<nlohmann::json> DebugLines(const std::string& action) {
        std::vector<nlohmann::json> out;
        for (const auto& l : Lines("debug"))
            if (l["action"] == action) out.push_back(l);
        return out;
    }
};

TEST_F(DebugScreenTest, TogglesFlipTheSceneryAndTheTraffic) {
    screen->worldButton->Press();
    EXPECT_FALSE(trees->activeSelf());
    EXPECT_FALSE(houses->activeSelf());
    EXPECT_EQ(screen->worldStatus->text, "World: OFF");
    screen->worldButton->Press();
    EXPECT_TRUE(trees->activeSelf());
    EXPECT_EQ(screen->worldStatus->text, "World: ON");

    // Starts from a partial multiplier that neither end of the switch uses, so both presses must
    // really write their value: first 1, then 0.
    traffic->SetTrafficMultiplier(0.4f);
    screen->trafficButton->Press();  // was off: full traffic
    EXPECT_EQ(traffic->trafficMultiplier(), 1.f);
    EXPECT_EQ(screen->trafficStatus->text, "Traffic: MAX");
    screen->trafficButton->Press();
    EXPECT_EQ(traffic->trafficMultiplier(), 0.f);
    EXPECT_EQ(screen->trafficStatus->text, "Traffic: MIN");
}

TEST_F(DebugScreenTest, EachShowNamesTheAdProviderOrSaysAdsHaveNotStarted) {
    // No SDK facade in this fixture: ads never started.
    EXPECT_EQ(screen->adsStatus->text, "Ads: not started");
    // A text the screen would never write, so the check after the next Show proves that the label
    // is written again and not just left over from the first one.
    screen->adsStatus->SetText("stale");
    screen->HideInstant();
    screen->Show();
    EXPECT_EQ(screen->adsStatus->text, UIDebugScreen::AdsStatusText());
    EXPECT_EQ(screen->adsStatus->text, "Ads: not started");
}

TEST_F(DebugScreenTest, ResetWipesMoneyUpgradesAndEveryStoredSetting) {
    engine::GameObject* shop = engine::GameObject::Create("Upgrades");
    // Inactive until the bomb is in its list, so the manager first becomes active with its
    // upgrades known.
    shop->SetActive(false);
    auto* manager = shop->AddComponent<UpgradeManager>();
    engine::GameObject* bombObject = engine::GameObject::Create("Bomb", shop->transform());
    auto* bomb = bombObject->AddComponent<Upgrade>();
    bomb->id = "bomb";
    manager->upgrades.emplace_back(bomb);
    shop->SetActive(true);
    // Gives the reset something to wipe, both in the upgrade's level and in the store.
    bomb->AddProgress(3);
    Currencies::money().Set(5000);
    engine::Settings::SetInt("RatedApp", 1);
    engine::Settings::SetString("consent_status_Analytics", "Granted");
    // Puts the game in the menu before the count is taken, so this reset is not among those
    // measured.
    GameEvents::EnterReset(true);
    const int resetsBefore = Resets();

    screen->resetButton->Press();
    EXPECT_EQ(Currencies::money().amount(), 0);
    EXPECT_EQ(bomb->level, 0);
    EXPECT_FALSE(engine::Settings::HasKey("RatedApp"));
    EXPECT_FALSE(engine::Settings::HasKey("consent_status_Analytics"));
    // The key must be gone and not merely hold 0: setting the level back must not leave a fresh
    // entry in the store after the wipe.
    EXPECT_FALSE(engine::Settings::HasKey("upgrade.bomb.level"));
    EXPECT_EQ(Resets(), resetsBefore);  // already in the menu: the plain reset does nothing
    // The same button pressed during play must also send the game through one reset, on top of the
    // wipe.
    GameEvents::EnterGameplay();
    screen->resetButton->Press();
    EXPECT_EQ(Resets(), resetsBefore + 1);
}

TEST_F(DebugScreenTest, TheTestAdsControlsChangeTheRunningNetworkAtOnceAndTraceEachChange) {
    // The network's settings are static and outlive a test, so they go back to their defaults
    // before one of them is changed.
    TestAdsNetwork::ResetSettings({});
    std::string error;
    ASSERT_TRUE(TestAdsNetwork::ApplySettings({{"fillRate", 0.6}}, error)) << error;
    screen->HideInstant();
    screen->Show();  // each show reads the network's settings
    EXPECT_EQ(screen->fillStatus->text, "Fill: ON");
    EXPECT_EQ(screen->rewardStatus->text, "Reward: earned");
    EXPECT_EQ(screen->showFailStatus->text, "Show fails: OFF");

    // The fill goes 0.6, 0, 0.6. A partial rate is used because a switch that simply wrote 1 on
    // the way back would look right if it had started from full.
    screen->fillButton->Press();
    EXPECT_EQ(TestAdsNetwork::settings().fillRate, 0);
    EXPECT_EQ(screen->fillStatus->text, "Fill: OFF");
    screen->fillButton->Press();  // back to the fill it had, not to full
    EXPECT_EQ(TestAdsNetwork::settings().fillRate, 0.6);
    EXPECT_EQ(screen->fillStatus->text, "Fill: ON");
    const auto fills = DebugLines("fill");
    // Must stop the test on a wrong count, since the lines below index both entries.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0]["on"], false);
    EXPECT_EQ(fills[1]["on"], true);

    // The network starts at "earned". Five presses visit the other four outcomes and come back to
    // it, and the sixth shows that the cycle goes round again.
    const char* cycle[] = {"notEarned", "twice", "late", "afterClose", "earned", "notEarned"};
    for (const char* reward : cycle) {
        screen->rewardButton->Press();
        EXPECT_EQ(std::string(RewardOutcomeName(TestAdsNetwork::settings().reward)), reward);
        EXPECT_EQ(screen->rewardStatus->text, std::string("Reward: ") + reward);
        EXPECT_EQ(DebugLines("reward").back()["reward"], reward);
    }

    screen->showFailButton->Press();
    EXPECT_EQ(TestAdsNetwork::settings().showFailRate, 1);
    EXPECT_EQ(screen->showFailStatus->text, "Show fails: ON");
    screen->showFailButton->Press();
    EXPECT_EQ(TestAdsNetwork::settings().showFailRate, 0);
    EXPECT_EQ(DebugLines("show_fail").back()["on"], false);
    // Nothing else moved.
    EXPECT_EQ(TestAdsNetwork::settings().fillRate, 0.6);
    // Compared with a freshly built settings object, so the test holds whatever the default
    // latency is.
    EXPECT_EQ(TestAdsNetwork::settings().loadLatency, Quarrow::TestAds::TestAdsSettings{}.loadLatency);
}

TEST_F(DebugScreenTest, TheOpenerShowsOnlyInTheMenuWhileThePanelIsHidden) {
    screen->closeButton->Press();
    screen->HideInstant();  // no animation in this fixture: the close only asks for the hide
    GameEvents::EnterReset(true);
    // The opener is updated by running frames and not by the events themselves, so some time must
    // pass before its state is read.
    Run(0.1);
    ASSERT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_TRUE(screen->openButton->gameObject()->activeSelf());
    screen->openButton->Press();
    // The press shows the panel at once, but the opener goes away only in the frames that follow.
    EXPECT_TRUE(screen->isVisible());
    Run(0.1);
    EXPECT_FALSE(screen->openButton->gameObject()->activeSelf());
    // The panel is hidden again, so only the game state can keep the opener away in the check
    // below.
    screen->HideInstant();
    GameEvents::EnterGameplay();
    Run(0.1);
    EXPECT_FALSE(screen->openButton->gameObject()->activeSelf());
}

TEST_F(DebugScreenTest, TheRewardedVideoPaysOnceWhenEarnedAndNothingWhenForfeited) {
    // One way the network can behave: settings laid over the quick defaults, and whether the
    // player must be paid for it.
    struct Row {
        const char* name;
        nlohmann::json network;
        bool earned;
    };
    // "late" reports the reward half a second after the close, which still counts; closing
    // before the countdown ends forfeits the reward, whatever the network would report.
    const Row rows[] = {
        {"earned", {{"reward", "earned"}}, true},
        {"reported twice", {{"reward", "twice"}}, true},
        {"reported late", {{"reward", "late"}}, true},
        {"reported after the close", {{"reward", "afterClose"}}, true},
        {"never reported", {{"reward", "notEarned"}}, false},
        {"closed early", {{"reward", "twice"}, {"autoClose", 0.5}}, false},
        {"failed to play", {{"showFailRate", 1}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts a new run for every row, which clears the previous row's trace lines and replaces
        // screen. The balance is set afterwards so that it belongs to this run.
        StartNetworkRun(row.network);
        Currencies::money().Set(100);
        // Waits for the video to load, since a press before that would be answered as not shown.
        ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("RV_DEBUG"); }));
        // Taken after the balance is set to 100, so only changes made by the video are counted.
        const int changesBefore = MoneyChanges();
        screen->videoButton->Press();
        EXPECT_TRUE(screen->videoPending());
        EXPECT_FALSE(screen->videoButton->IsInteractable());
        screen->OnClickRewardedVideo();  // a second press while it plays asks for nothing
        // The video stays pending until its outcome is settled, whether that is a payment, a
        // forfeit or a failure to play.
        ASSERT_TRUE(RunUntil([&] { return !screen->videoPending(); }));
        Run(3);  // whatever the network reports late changes nothing
        // 100 plus the reward of 500. Paying the "reported twice" row for both reports would give
        // 1100 and two change events, so the amount and the event count are checked together.
        EXPECT_EQ(Currencies::money().amount(), row.earned ? 600 : 100);
        EXPECT_EQ(MoneyChanges() - changesBefore, row.earned ? 1 : 0);
        // One request and one answer per row, although the video was asked for twice above.
        EXPECT_EQ(DebugLines("video").size(), 1u);
        const auto answers = DebugLines("video_reward");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["on"], row.earned);
        // Among the rows that pay nothing, the one with showFailRate is the only one whose video
        // never played, so the key's presence picks the text.
        EXPECT_EQ(screen->videoStatus->text, row.earned                             ? "Video: +$500"
                                             : row.network.contains("showFailRate") ? "Video: not shown"
                                                                                    : "Video: forfeited");
        EXPECT_TRUE(screen->videoButton->IsInteractable());
        int shows = 0;
        // Each matching decision adds 1. The row that fails to play counts as well, because the
        // decision to show is traced before the network fails.
        for (const auto& d : Decisions("rewarded"))
            shows += d.value("decision", "") == "show" && d.value("variant", "") == "RV_DEBUG";
        EXPECT_EQ(shows, 1);
    }
}

TEST_F(DebugScreenTest, WithoutAVideoTheButtonAnswersAtOnceAndPaysNothing) {
    provider.videoReady = false;
    Currencies::money().Set(100);
    screen->videoButton->Press();
    // No frame runs between the press and these checks, so the refusal must be complete inside the
    // press itself.
    EXPECT_FALSE(screen->videoPending());
    EXPECT_EQ(Currencies::money().amount(), 100);
    EXPECT_EQ(screen->videoStatus->text, "Video: not shown");
    EXPECT_EQ(Decisions("rewarded").back()["reason"], "not_ready");
    // The no-fill report is looked up by the lower-case form of the placement name, while the
    // decisions carry it in upper case.
    EXPECT_EQ(NoFillReports("rv_debug"), 1);
}

TEST_F(DebugScreenTest, AWatchedVideosImpressionArrivesAtTheDevelopmentServer) {
    // Port 0 lets the system choose a free port, so the test cannot clash with a server that is
    // already running. The address is therefore read from the server afterwards.
    devserver::DevServer server{{.port = 0}};
    ASSERT_GT(server.Start(), 0);
    StartNetworkRun({{"revenue", 0.02}});
    const std::string base = server.Url("");
    // Redirects only the impression address to the local server and passes every other key on to
    // the usual lookup. The lambda holds its own copy of base, so it does not depend on this
    // function's local variable.
    AdsServices::Bind({.getLocalParameter = [base](std::string_view key) {
        return key == "impression_server_url" ? base : Kavlo::GetLocalParameter(std::string(key));
    }});
    ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("RV_DEBUG"); }));
    Currencies::money().Set(0);
    screen->videoButton->Press();
    ASSERT_TRUE(RunUntil([&] { return !screen->videoPending(); }));
    EXPECT_EQ(Currencies::money().amount(), 500);
    std::vector<nlohmann::json> videos;
    ASSERT_TRUE(RunUntil(
        [&] {
            // The predicate runs many times and the server returns its whole list on each call, so
            // without the clear one impression would be collected again on every poll.
            videos.clear();
            for (const auto& i : server.Impressions("MoPub"))
                if (i.value("adunit_format", "") == "Rewarded Video") videos.push_back(i);
            return !videos.empty();
        },
        10));
    // Gives a repeated delivery time to arrive. The list videos stays as the last poll left it,
    // and the server's resent count is read after this wait.
    Run(2);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["publisher_revenue"], 0.02);
    EXPECT_EQ(server.ResentImpressions(), 0u);
    server.Stop();
}

}  // namespace
