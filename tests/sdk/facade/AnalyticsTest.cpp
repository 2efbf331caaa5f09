// Ad analytics, attribution answers and the local analytics file.

#include "sdk/facade/AnalyticsTracker.h"

#include "engine/core/GameObject.h"
#include "sdk/facade/AppsFlyerProvider.h"
#include "sdk/facade/FirebaseBinding.h"
#include "sdk/outside/NativeAnalytics.h"
#include "tests/sdk/facade/FacadeFixture.h"

namespace facadetest {
namespace {

using Quarrow::HyperCasual::AdType;
using Quarrow::HyperCasual::AnalyticsTracker;
using Quarrow::HyperCasual::Kavlo;

// Checks which analytics events the facade sends and what it remembers between runs. The tests
// call the tracker, the Firebase binding, the attribution provider or the facade itself, then read
// the outcome from three places: the trace of the current run, the stored settings and the local
// analytics file. The trace starts anew with each Start, while settings and file stay in the
// test's data directory, so counts across runs have to come from those two.
class AnalyticsTest : public FacadeTest {
protected:
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& c : Calls("analytics", "logEvent")) names.push_back(c["name"]);
        return names;
    }
};

TEST_F(AnalyticsTest, DisplaysCountTowardsMilestonesAndBannersAreNeverReported) {
    Start(false);
    AnalyticsTracker tracker;
    // Starting at 23, the three displays that are not banners bring the count to 24, 25 and 26.
    // The second one reaches the milestone, and the banner display must not raise the count.
    engine::Settings::SetInt("hc_displayed_ads_count", 23);
    tracker.TrackDisplay(AdType::interstitial, "complete");
    tracker.TrackDisplay(AdType::rewarded, "collect_x3");  // the 25th
    tracker.TrackDisplay(AdType::interstitial, "complete");
    tracker.TrackDisplay(AdType::banner, "bottom");
    tracker.TrackFill(AdType::banner);
    tracker.TrackAdFail(AdType::banner, "bottom");
    tracker.TrackFill(AdType::rewarded);
    tracker.TrackAdFail(AdType::rewarded, "collect_x3");
    // The rewarded display alone gives three events: "ad", "ad_video" and, being the 25th,
    // "ads_25". The last two names come from the rewarded fill and failure, since the banner calls
    // leave nothing.
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"ad", "ad", "ad_video", "ads_25", "ad", "ad_fill", "ad_fail"}));
    EXPECT_EQ(engine::Settings::GetInt("hc_displayed_ads_count"), 26);
    const auto calls = Calls("analytics", "logEvent");
    EXPECT_EQ(calls[1]["parameters"], (nlohmann::json{{"ad_type", "rewarded"}, {"ad_location", "collect_x3"}}));
    EXPECT_EQ(calls[6]["parameters"], (nlohmann::json{{"ad_type", "rewarded"}, {"ad_location", "collect_x3"}}));
}

TEST_F(AnalyticsTest, OneTimeEventsAreLoggedOncePerInstallAndTabletsAreMeasured) {
    Start(false);
    Quarrow::HyperCasual::FirebaseBinding::LogEventOnce("no_tablet");
    Quarrow::HyperCasual::FirebaseBinding::LogEventOnce("no_tablet");
    Start(false);  // the next run of the same install
    Quarrow::HyperCasual::FirebaseBinding::LogEventOnce("no_tablet");
    EXPECT_EQ(Calls("analytics", "logEvent").size(), 0u);  // this run's trace
    EXPECT_EQ(engine::Settings::GetInt("event_no_tablet_tracked"), 1);
    // The file gathers the events of both runs, so it can show that the event was logged once in
    // total, which the trace of the second run cannot.
    std::ifstream in(dataDir / Outside::NativeAnalytics::FileName);
    int logged = 0;
    for (std::string line; std::getline(in, line);) logged += nlohmann::json::parse(line)["event"] == "no_tablet";
    EXPECT_EQ(logged, 1);

    // The noted sizes are the diagonal in pixels divided by the density: 1080 x 1920 has a
    // diagonal of about 2203 pixels, and 2203 / 400 is about 5.5. With a density of 0 there is no
    // size to work out, and the answer is no tablet.
    EXPECT_FALSE(AnalyticsTracker::IsTablet(1080, 1920, 400, 400));  // 5.5 inches
    EXPECT_TRUE(AnalyticsTracker::IsTablet(1600, 2560, 320, 320));   // 9.4 inches
    EXPECT_TRUE(AnalyticsTracker::IsTablet(840, 840, 120, 120));     // 9.9 inches, square
    EXPECT_FALSE(AnalyticsTracker::IsTablet(1600, 2560, 0, 0));      // no metrics
}

TEST_F(AnalyticsTest, ConversionAnswersSetTheAdNetwork) {
    struct Case {
        const char* data;
        const char* adNetwork;
        const char* stored;  // "" when nothing is stored
        const char* campaign;
    };
    // An organic status wins over a media source that is also given, and a non-organic answer
    // without a source counts as organic too. Without a status the network is left alone, though a
    // campaign is still passed on.
    const Case cases[] = {
        {R"({"af_status":"Non-organic","media_source":"net_x","campaign":"spring"})", "net_x", "net_x", "spring"},
        {R"({"af_status":"Organic","media_source":"net_x"})", "organic", "organic", ""},
        {R"({"af_status":"Non-organic"})", "organic", "organic", ""},
        {R"({"campaign":"only"})", "", "", "only"},
        {"not json", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        Start(false);
        auto* object = engine::GameObject::Create("AppsFlyerProvider");
        auto* provider = object->AddComponent<Quarrow::HyperCasual::AppsFlyerProvider>();
        int received = 0;
        provider->ReceivedConversionData.Add([&] { ++received; });
        provider->onConversionDataSuccess(c.data);
        // Even text that is not JSON counts as an answer and raises the event once, so code
        // waiting for conversion data is not held up by a malformed one.
        EXPECT_TRUE(provider->HasConversionData());
        EXPECT_EQ(received, 1);
        std::map<std::string, std::string> properties;
        for (const auto& p : Calls("analytics", "setUserProperty")) properties[p["name"]] = p["value"];
        // Looking up a property that was never set gives an empty string, which is how the table
        // writes "not set".
        EXPECT_EQ(properties["ad_network"], c.adNetwork);
        EXPECT_EQ(properties["campaign"], c.campaign);
        EXPECT_EQ(engine::Settings::GetString("KAVLO_ad_source"), c.stored);
        // Settings outlast the restart at the top of the loop, so without this the stored source
        // of one case would show up in the next.
        engine::Settings::DeleteAll();
    }
}

TEST_F(AnalyticsTest, EventsAreAppendedToTheLocalFileAndGameEventsGoThroughTheFacade) {
    Start();
    Kavlo::SendEvent("level_start", {{"level_id1", " "}});
    Kavlo::SetProperty("ad_network", "organic");
    std::ifstream in(dataDir / Outside::NativeAnalytics::FileName);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    // Starting the facade may write lines of its own, so only the last two are compared, in the
    // order of the two calls above.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], (nlohmann::json{{"event", "level_start"}, {"parameters", {{"level_id1", " "}}}}));
    EXPECT_EQ(lines.back(), (nlohmann::json{{"property", "ad_network"}, {"value", "organic"}}));
}

TEST_F(AnalyticsTest, ADeviceWithoutGoogleServicesDropsEventsButMarksOneTimeEvents) {
    // Has to be written before Start. It replaces the whole local configuration, so the
    // application identifiers written in SetUp are gone for this run.
    WriteConfiguration({{"FORCE_HMS", "True"}});
    Start();
    Quarrow::HyperCasual::FirebaseBinding::LogEventOnce("first_open");
    Kavlo::SendEvent("dropped");
    EXPECT_TRUE(EventNames().empty());
    // The mark is set although the event was dropped, so this event will not be logged later on
    // the same install.
    EXPECT_EQ(engine::Settings::GetInt("event_first_open_tracked"), 1);
}

}  // namespace
}  // namespace facadetest
