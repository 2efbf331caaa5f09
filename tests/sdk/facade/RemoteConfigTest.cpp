// Remote configuration through the facade: answers good and bad, the cache across runs and the
// minimum fetch interval.

#include "sdk/facade/FirebaseRemoteConfig.h"

#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "sdk/controllers/InterstitialController.h"
#include "sdk/controllers/RemoteParameters.h"
#include "sdk/controllers/SharedController.h"
#include "sdk/facade/RemoteDefaults.h"
#include "sdk/outside/NativeRemoteConfig.h"
#include "tests/sdk/facade/FacadeFixture.h"
#include "tools/devserver/DevServer.h"

namespace facadetest {
namespace {

using Code::KavloControllers::InterstitialController;
using Code::KavloControllers::InterstitialVariant;
using Code::KavloControllers::RemoteParameters;
using Code::KavloControllers::SharedController;
using Quarrow::HyperCasual::FirebaseRemoteConfig;
using Quarrow::HyperCasual::Kavlo;
using Quarrow::HyperCasual::RemoteValue;

// Runs the facade against a local server that has a few misbehaving routes besides its own. Each
// test picks a route through StartGranted, lets time pass with Run and then reads the values and
// the two event counters.
class RemoteConfigTest : public FacadeTest {
protected:
    // The routes are added before the server starts, so the handler list does not change while
    // requests are served.
    void SetUp() override {
        FacadeTest::SetUp();
        auto& http = server.server();
        // The closing brace is absent, so this body fails to parse.
        http.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"BannerRefreshTime\": \"12\"", "application/json");
        });
        // Valid JSON, but not the object of keys and values that the fetch needs.
        http.Get("/array", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("[\"BannerRefreshTime\", \"12\"]", "application/json");
        });
        http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Longer than the fetch may take; the server thread, not the test, waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("{\"BannerRefreshTime\": \"12\"}", "application/json");
        });
        // One value is quoted and the other a plain number, so both forms have to be understood.
        http.Get("/partial", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"BANNERS_ACTIVE\": \"false\", \"RATEME_FIRST_SHOW\": 9}", "application/json");
        });
        // The tests need the port that Start binds, since server.Url builds the configured address
        // from it.
        ASSERT_GT(server.Start(), 0);
    }
    // Both consents are stored before the start, so the fetch needs no dialog. BannerRefreshTime
    // is 33 here, 12 in the server's answers and 20 by default, so the number read tells which
    // source supplied it.
    void StartGranted(const std::string& path) {
        WriteConfiguration({{"remote_config_url", server.Url(path)},
                            {"remote_config_timeout", "0.5"},
                            {"ads_mediation", "IS"},
                            {"BannerRefreshTime", "33"}});
        Store(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
        Store(ConsentType::Analytics, ConsentStatus::Granted);
        Start();
        // The counters and handlers are set up afresh after each Start. This relies on Start
        // having dropped the handlers of the run before: otherwise one answer in a second run
        // would count twice.
        succeeded = failed = 0;
        FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add([this] { ++succeeded; });
        FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent.Add([this] { ++failed; });
    }
    // Removing a file that does not exist is no error, so this can be called before any fetch has
    // been made.
    void RemoveCache() { std::filesystem::remove(dataDir / Outside::NativeRemoteConfig::CacheFile); }

    // Port 0 asks the system for any free port, so parallel runs do not collide.
    devserver::DevServer server{{.port = 0}};
    int succeeded = 0, failed = 0;
};

// The good answer comes first, then a missing route, cut-off JSON, an array and an answer slower
// than the half-second limit. Every bad row must end in one fail event and the same defaults.
TEST_F(RemoteConfigTest, AGoodAnswerReachesEveryReaderAndBadAnswersKeepTheDefaults) {
    server.SetRemoteConfig({{"BannerRefreshTime", "12"}, {"ads_mediation", "MP"}, {"video_active", false}});
    struct Case {
        const char* path;
        bool success;
    };
    const Case cases[] = {{"/remote-config", true}, {"/missing", false}, {"/garbage", false},
                          {"/array", false},        {"/slow", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Without this, the answer cached by the first row would serve the later ones, and their
        // routes would not be asked at all.
        RemoveCache();
        StartGranted(c.path);
        Run(2.0);
        EXPECT_EQ(succeeded, c.success ? 1 : 0);
        EXPECT_EQ(failed, c.success ? 0 : 1);
        // Fetched only says that the attempt is over, so it is true after a failure too. Ready
        // needs a usable answer.
        EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigFetched());
        EXPECT_EQ(FirebaseRemoteConfig::FirebaseConfigReady(), c.success);
        if (c.success) {
            EXPECT_EQ(Kavlo::GetParameter("ads_mediation"), "MP");  // the remote value wins
            EXPECT_EQ(RemoteValue::Float("BannerRefreshTime"), 12.f);
            EXPECT_FALSE(RemoteValue::Bool("video_active"));  // a JSON false reads as "false"
        } else {
            // The two readers fall back differently: GetParameter returns the configuration file's
            // "IS", while RemoteValue returns its built-in 20 and not the 33 from the file.
            EXPECT_EQ(Kavlo::GetParameter("ads_mediation"), "IS");  // the local value
            EXPECT_EQ(RemoteValue::Float("BannerRefreshTime"), 20.f);
            EXPECT_TRUE(RemoteValue::Bool("video_active"));
            // A failed fetch must leave no cache behind, or the next start would take it for a
            // good answer.
            EXPECT_FALSE(std::filesystem::exists(dataDir / Outside::NativeRemoteConfig::CacheFile));
        }
        const auto http = Lines("http");
        // Exactly one request per row: a failure is not retried within the run.
        ASSERT_EQ(http.size(), 1u);
        EXPECT_EQ(http[0]["url"], server.Url(c.path));
    }
}

// The answer holds two keys. Those two change, and the others keep their built-in defaults instead
// of turning into zero or false.
TEST_F(RemoteConfigTest, APartialAnswerLeavesTheDefaultsOfTheMissingKeys) {
    StartGranted("/partial");
    Run(1.0);
    ASSERT_EQ(succeeded, 1);
    EXPECT_FALSE(RemoteValue::Bool("BANNERS_ACTIVE"));
    EXPECT_EQ(RemoteValue::Int("RATEME_FIRST_SHOW"), 9);
    EXPECT_TRUE(RemoteValue::Bool("INTERSTITIALS_ACTIVE"));
    EXPECT_EQ(RemoteValue::Int("RATEME_INTERVAL"), 86400);
    EXPECT_EQ(RemoteValue::Int("INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT"), 2);
}

// Follows one cached answer through a resume, a second start and its expiry. The request count
// belongs to the server and runs on across starts, while succeeded and failed begin again at zero
// with each StartGranted.
TEST_F(RemoteConfigTest, TheLastGoodAnswerServesTheNextStartWithinTheMinimumFetchInterval) {
    server.SetRemoteConfig({{"BannerRefreshTime", "12"}});
    StartGranted("/remote-config");
    Run(1.0);
    ASSERT_EQ(server.RequestCount("/remote-config"), 1u);

    // Back from the background: a fetch within the interval is answered from the cache.
    runtime->SendApplicationPause(true);
    // Coming back triggers another fetch, which raises the success event a second time although no
    // request goes out.
    runtime->SendApplicationPause(false);
    Run(1.0);
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(server.RequestCount("/remote-config"), 1u);

    // The next start, even with the server gone wrong, has the values at once.
    server.SetRemoteConfig("not an object");
    // The server would now give a bad answer, so a success with the value 12 can only come from
    // the cache.
    StartGranted("/remote-config");
    Run(1.0);
    EXPECT_EQ(server.RequestCount("/remote-config"), 1u);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(RemoteValue::Float("BannerRefreshTime"), 12.f);
    EXPECT_EQ(Calls("remoteconfig", "answeredFromCache").size(), 1u);

    // Once the interval has passed, it asks again (and the bad answer keeps the defaults).
    auto cachePath = dataDir / Outside::NativeRemoteConfig::CacheFile;
    std::ifstream in(cachePath);
    auto cache = nlohmann::json::parse(in);
    // Closed before the same path is opened for writing below.
    in.close();
    // Moves the fetch time back to one second beyond the interval. The cached values stay as they
    // are, so the 20 read at the end shows that an expired cache is not used when the new fetch
    // fails.
    cache["fetched"] = cache["fetched"].get<double>() - FirebaseRemoteConfig::MinimumFetchInterval - 1;
    // The temporary stream is flushed and closed at the end of this statement, before the next
    // start reads the file.
    std::ofstream(cachePath) << cache.dump();
    StartGranted("/remote-config");
    Run(1.0);
    EXPECT_EQ(server.RequestCount("/remote-config"), 2u);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(RemoteValue::Float("BannerRefreshTime"), 20.f);
}

// Starts from a failed fetch, so failed is already 1 and succeeded 0. The valid text and the empty
// text each add a success, giving 2, and the broken one adds only a failure.
TEST_F(RemoteConfigTest, JsonDeliveryReplacesTheValuesEmptyTextKeepsThemAndBrokenTextFails) {
    StartGranted("/missing");
    Run(1.0);
    auto* bridge = FirebaseRemoteConfig::instance;
    ASSERT_NE(bridge, nullptr);
    // The number 3 is stored as the text "3", the form in which GetValueForKey hands out values.
    bridge->ConfigJsonReceiver(R"({"VozoBannerInterval": 3})");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("VozoBannerInterval"), "3");
    bridge->ConfigJsonReceiver("");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("VozoBannerInterval"), "3");
    EXPECT_EQ(succeeded, 2);
    const int failedBefore = failed;
    bridge->ConfigJsonReceiver("{broken");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("VozoBannerInterval"), "3");
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(failed, failedBefore + 1);
}

// Parsing takes the whole text or nothing: "4x" is not read as 4. Booleans ignore case but accept
// no other words, and "nan" is refused although the C library's float parsing would take it.
TEST(RemoteValueParsing, TextsParseWholeOrGiveTheDefault) {
    EXPECT_EQ(RemoteValue::ParseBool("TRUE"), true);
    EXPECT_EQ(RemoteValue::ParseBool("False"), false);
    EXPECT_EQ(RemoteValue::ParseBool("yes"), std::nullopt);
    EXPECT_EQ(RemoteValue::ParseInt("42"), 42);
    EXPECT_EQ(RemoteValue::ParseInt("-3"), -3);
    EXPECT_EQ(RemoteValue::ParseInt("4x"), std::nullopt);
    EXPECT_EQ(RemoteValue::ParseInt(""), std::nullopt);
    EXPECT_EQ(RemoteValue::ParseFloat("2.5"), 2.5f);
    EXPECT_EQ(RemoteValue::ParseFloat("nan"), std::nullopt);
    EXPECT_EQ(RemoteValue::Default("RATEME_INTERVAL"), "86400");
    EXPECT_EQ(RemoteValue::Default("unknown key"), std::nullopt);
}

TEST_F(RemoteConfigTest, FetchedValuesChangeTheGamesAdRules) {
    // The server holds back interstitials until the fifth play and puts this version under
    // review; the game's controllers start as its scene places them.
    server.SetRemoteConfig({{"INTERSTITIAL_FIRST_SHOW_AT_PLACEMENT", "5"}, {"REVIEW_MODE", "1.0"}});
    RemoveCache();
    StartGranted("/remote-config");
    auto* controllers = engine::GameObject::Create("KavloControllers");
    controllers->AddComponent<SharedController>();
    controllers->AddComponent<RemoteParameters>();
    controllers->AddComponent<InterstitialController>();
    // Three plays lie between the default threshold of 2 and the server's 5, so the same count
    // passes the first-show rule before the fetch and fails it afterwards.
    engine::Settings::SetInt("Levels_Played", 3);
    // Attempts an interstitial and returns the reason from the newest placement line. The trace
    // still holds the lines of earlier attempts, hence the search from the back. With no such line
    // the result is empty and matches none of the expected reasons.
    auto decision = [] {
        // Set before each attempt, so that all of them are judged with the same elapsed time.
        SharedController::timeFromLastInterstitial = 100;
        InterstitialController::ShowInterstitial(InterstitialVariant::I_COLLECT, [] {});
        for (auto it = engine::Trace::captured().rbegin(); it != engine::Trace::captured().rend(); ++it)
            if ((*it)["type"] == "placement") return (*it)["reason"].get<std::string>();
        return std::string();
    };
    // Before the answer the defaults hold: play 3 is past the first show, and no ad is loaded.
    EXPECT_EQ(decision(), "not_ready");
    Run(2.0);
    ASSERT_EQ(succeeded, 1);
    EXPECT_TRUE(SharedController::reviewMode);
    // The first-show rule would refuse this attempt too, since 3 is below 5, so the reason shows
    // that review mode is checked first.
    EXPECT_EQ(decision(), "review_mode");
    SharedController::reviewMode = false;  // without review mode, the first-show rule answers
    EXPECT_EQ(decision(), "first_show");
}

}  // namespace
}  // namespace facadetest
