// The facade's start-up order for each state of the user's consent, and what may leave the
// process before the answer.

#include "sdk/facade/Kavlo.h"

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "sdk/facade/AppsFlyerProvider.h"
#include "tests/sdk/facade/FacadeFixture.h"
#include "tools/devserver/DevServer.h"

namespace facadetest {
namespace {

using Quarrow::HyperCasual::Kavlo;

class StartupTest : public FacadeTest {
protected:
    void StartWithAttributionDelay(float seconds) {
        Start(false);
        engine::Settings::SetFloat("outside.attribution.delay", seconds);
        Kavlo::StartKavlo();
    }
};

// Before any answer: configuration, the first-session record, the local stand-ins.
const std::vector<std::string> kBeforeAnswer = {"configuration",    "conversionValueReporter", "adMechanisms",
                                                "firebaseManager",  "firstSession",            "consentSubscribed",
                                                "analyticsTracker"};

// With both consents stored, everything starts in one go. Only the ads wait: adsWait is logged
// before facebookInit, and adsStartup follows once the conversion data arrives after half a
// second.
TEST_F(StartupTest, StoredGrantStartsAttributionRemoteConfigurationAndThenAdsInOrder) {
    Store(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    Store(ConsentType::Analytics, ConsentStatus::Granted);
    StartWithAttributionDelay(0.5f);
    Run(1.0);
    auto expected = kBeforeAnswer;
    expected.insert(expected.end(), {"attribution", "bannerMechanism", "remoteConfiguration",
                                     "remoteConfigurationStarted", "adsWait", "facebookInit", "adsStartup"});
    // Compares the complete list, so an extra, repeated or misplaced step fails as well.
    EXPECT_EQ(Steps(), expected);

    // The timeline puts start-up steps and outside calls into one sequence. Plain names such as
    // firstSession are steps, dotted ones are calls.
    const auto t = Timeline();
    // The order of the outside calls around the steps.
    const std::vector<std::string> order = {"analytics.configure", "analytics.getAppInstanceId", "firstSession",
                                            "attribution.initSDK", "attribution.startSDK", "analytics.setConsent",
                                            "crashreporting.setCollectionEnabled", "remoteconfig.initialize",
                                            "facebook.init", "attribution.conversionData",
                                            "adsStartup", "attribution.setAdditionalData"};
    for (std::size_t i = 1; i < order.size(); ++i) {
        // IndexOf gives -1 for an absent name, and no index is below that, so a missing entry
        // fails the pair in which it stands on the right.
        EXPECT_LT(IndexOf(t, order[i - 1]), IndexOf(t, order[i])) << order[i - 1] << " before " << order[i];
    }
    EXPECT_EQ(StepLine("attribution")["hasGdprConsent"], true);
    // at(0) throws when no such call was recorded, which the test framework reports as a failure.
    EXPECT_EQ(Calls("analytics", "setConsent").at(0)["granted"], true);
    EXPECT_EQ(Calls("crashreporting", "setCollectionEnabled").at(0)["enabled"], true);
    EXPECT_EQ(Calls("facebook", "setDataProcessingOptions").size(), 1u);
    EXPECT_TRUE(Kavlo::InitializationComplete());
    // No address is configured: nothing went out.
    EXPECT_TRUE(Lines("http").empty());
}

// Attribution and remote configuration need an answer on analytics, not a grant. A refusal is
// handed on as false to attribution, analytics and crash reporting, and the start-up goes on to
// the ads.
TEST_F(StartupTest, DeniedAnalyticsStillStartsEverythingWithConsentRefused) {
    Store(ConsentType::Analytics, ConsentStatus::Denied);
    StartWithAttributionDelay(0.2f);
    Run(1.0);
    const auto steps = Steps();
    EXPECT_NE(IndexOf(steps, "attribution"), -1);
    EXPECT_NE(IndexOf(steps, "remoteConfigurationStarted"), -1);
    EXPECT_NE(IndexOf(steps, "adsStartup"), -1);
    EXPECT_EQ(StepLine("attribution")["hasGdprConsent"], false);
    EXPECT_EQ(Calls("analytics", "setConsent").at(0)["granted"], false);
    EXPECT_EQ(Calls("crashreporting", "setCollectionEnabled").at(0)["enabled"], false);
    // Privacy policy not granted: the data-processing option is not set.
    EXPECT_TRUE(Calls("facebook", "setDataProcessingOptions").empty());
}

// The first half shows what starts without an answer, the second what the answer sets off.
TEST_F(StartupTest, AnUnansweredConsentHoldsAttributionAndRemoteConfigurationUntilTheAnswer) {
    StartWithAttributionDelay(0.2f);
    Run(12.0);  // past the attribution time-out: nothing waits on a timer
    auto expected = kBeforeAnswer;
    // Banners and Facebook do not depend on the answer. There is no adsWait either, since the wait
    // for ads begins only after remote configuration has started.
    expected.insert(expected.end(), {"bannerMechanism", "facebookInit"});
    EXPECT_EQ(Steps(), expected);
    EXPECT_TRUE(Calls("attribution", "initSDK").empty());
    EXPECT_TRUE(Calls("remoteconfig", "initialize").empty());
    EXPECT_FALSE(Kavlo::InitializationComplete());

    // Two dialogs are answered, privacy policy before analytics, and attribution must come after
    // the second of them.
    AnswerDialogs(true);
    Run(2.0);
    const auto t = Timeline();
    EXPECT_LT(IndexOf(t, "consent.PrivacyPolicy"), IndexOf(t, "consent.Analytics"));
    EXPECT_LT(IndexOf(t, "consent.Analytics"), IndexOf(t, "attribution"));
    EXPECT_LT(IndexOf(t, "attribution"), IndexOf(t, "remoteConfiguration"));
    EXPECT_LT(IndexOf(t, "remoteConfiguration"), IndexOf(t, "adsStartup"));
    EXPECT_EQ(StepLine("attribution")["hasGdprConsent"], true);
    // Each consent change re-runs the checks, but every piece starts once.
    EXPECT_EQ(Calls("attribution", "initSDK").size(), 1u);
    // Both answers run the checks again, so a piece without a guard against a second start would
    // show up twice here.
    EXPECT_EQ(Calls("remoteconfig", "initialize").size(), 1u);
    EXPECT_EQ(Calls("facebook", "setDataProcessingOptions").size(), 1u);
}

// The stored refusal must still hold although no dialog for analytics is configured. Treating the
// unasked type as unanswered would block the start-up, and treating it as granted would override
// the user.
TEST_F(StartupTest, AStoredAnswerCountsWhenItsTypeIsNoLongerAsked) {
    // This version asks for the privacy policy only; an earlier one stored a refusal of analytics.
    nlohmann::json views = nlohmann::json::array();
    // Keeps only the view of consent type 1, the privacy policy. The list has to be replaced
    // before the start, which reads it.
    for (const auto& v : sdkConfig["consent"]["consentTypeViewConfigurations"])
        if (v["consentType"] == 1) views.push_back(v);
    sdkConfig["consent"]["consentTypeViewConfigurations"] = views;
    Store(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    Store(ConsentType::Analytics, ConsentStatus::Denied);
    StartWithAttributionDelay(0.2f);
    Run(1.0);
    EXPECT_TRUE(Lines("consent_dialog").empty());  // nobody is asked again
    EXPECT_EQ(StepLine("attribution")["hasGdprConsent"], false);
    EXPECT_EQ(Calls("analytics", "setConsent").at(0)["granted"], false);
    EXPECT_NE(IndexOf(Steps(), "adsStartup"), -1);
}

// The two runs bracket the time-out: no ads after 9.5 seconds, ads by 10.5.
TEST_F(StartupTest, AMissingConversionAnswerStartsAdsAfterTenSeconds) {
    Store(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    Store(ConsentType::Analytics, ConsentStatus::Granted);
    StartWithAttributionDelay(-1);  // the attribution SDK never answers
    Run(9.5);
    EXPECT_EQ(IndexOf(Steps(), "adsStartup"), -1);
    Run(1.0);
    EXPECT_NE(IndexOf(Steps(), "adsStartup"), -1);
    const auto properties = Calls("analytics", "setUserProperty");
    ASSERT_FALSE(properties.empty());
    // With no conversion data, the last user property set is the placeholder "unknown".
    EXPECT_EQ(properties.back()["value"], "unknown");
}

// The wait time is not a number, so the default of 6 seconds applies: after 5 seconds the ads are
// still held, and after 6.5 they have started.
TEST_F(StartupTest, OnlyTheFirstSessionWaitsForADeepLink) {
    WriteConfiguration({{"wait_for_deeplink", "TRUE"}, {"deepling_wait_time", "not a number"}});
    Store(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    Store(ConsentType::Analytics, ConsentStatus::Granted);
    StartWithAttributionDelay(0.1f);
    Run(5.0);
    EXPECT_EQ(StepLine("firstSession")["first"], true);
    auto waits = Lines("kavlo");
    // Drops every step except the wait, so the count and its seconds can be checked directly.
    std::erase_if(waits, [](const auto& l) { return l["step"] != "deepLinkWait"; });
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0]["seconds"], 6.0);  // the default for a value that is not a number
    EXPECT_EQ(IndexOf(Steps(), "adsStartup"), -1);
    Run(1.5);
    EXPECT_NE(IndexOf(Steps(), "adsStartup"), -1);

    // The first-session record outlives the restart, so the same configuration now causes no wait
    // and one second is enough for the ads.
    StartWithAttributionDelay(0.1f);
    Run(1.0);
    EXPECT_EQ(StepLine("firstSession")["first"], false);
    EXPECT_EQ(IndexOf(Steps(), "deepLinkWait"), -1);
    EXPECT_NE(IndexOf(Steps(), "adsStartup"), -1);
}

// Once the facade's object is destroyed, the static calls must answer with empty text or false
// instead of reaching through a dead pointer, and StartKavlo must not create a second object.
TEST_F(StartupTest, ADestroyedFacadeAnswersNothingAndIsNeverStartedAgain) {
    Start();
    Kavlo* first = Kavlo::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Kavlo::GetAppId(), "com.test.app");
    // Destroys the object at once, so the first pointer must not be used from here on.
    engine::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(Kavlo::Instance(), nullptr);
    EXPECT_EQ(Kavlo::GetAppId(), "");
    EXPECT_FALSE(Kavlo::IsRewardedReady("any"));
    Kavlo::StartKavlo();
    EXPECT_EQ(engine::GameObject::Find("Kavlo"), nullptr);
}

// A loopback server counts every request the program makes.
class NetworkTest : public StartupTest {
protected:
    // The server starts first because the addresses need its port. The configuration is written
    // before any test starts the facade.
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_GT(server.Start(), 0);
        server.SetRemoteConfig({{"BannerRefreshTime", "12"}});
        WriteConfiguration({{"remote_config_url", server.Url("/remote-config")},
                            {"analytics_url", server.Url("/analytics/batch")}});
    }
    devserver::DevServer server{{.port = 0}};
};

// Fifteen seconds lie beyond the ten-second attribution time-out, so no timer may stand in for the
// answer.
TEST_F(NetworkTest, NothingLeavesTheProcessBeforeTheConsentAnswer) {
    StartWithAttributionDelay(0.2f);
    for (int i = 0; i < 3; ++i) Kavlo::SendEvent("before_answer", {{"i", std::to_string(i)}});
    Run(15.0);
    // Without a path, requests to every route are counted. The http log is checked as well, to
    // catch requests sent anywhere else.
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(Lines("http").empty());

    AnswerDialogs(true);
    Run(2.0);
    EXPECT_EQ(server.RequestCount("/remote-config"), 1u);
    std::vector<std::string> names;
    for (const auto& e : server.AnalyticsEvents()) names.push_back(e["event"]);
    // The events queued before the answer go once it is granted.
    EXPECT_EQ(std::count(names.begin(), names.end(), "before_answer"), 3);
    const auto http = Lines("http");
    ASSERT_FALSE(http.empty());
    EXPECT_LT(IndexOf(Timeline(), "consent.Analytics"), IndexOf(Timeline(), "http"));
}

// Events are sent at three moments: before the answer, after the refusal and in a later run. The
// queued one has to be discarded, not sent late.
TEST_F(NetworkTest, WithAnalyticsDeniedNoAnalyticsRequestEverArrives) {
    StartWithAttributionDelay(0.2f);
    Kavlo::SendEvent("queued_before_answer");
    Run(1.0);
    AnswerDialogs(false);
    Run(1.0);
    // Makes sure that the refusal was really recorded. Without it, the zero counts below could
    // merely mean that nobody had answered yet.
    ASSERT_EQ(Consent()->GetConsentStatus(ConsentType::Analytics), ConsentStatus::Denied);
    for (int i = 0; i < 5; ++i) Kavlo::SendEvent("while_denied");
    Run(10.0);
    EXPECT_EQ(server.RequestCount("/analytics/batch"), 0u);
    EXPECT_TRUE(server.AnalyticsEvents().empty());
    // Remote configuration still starts with analytics denied.
    EXPECT_EQ(server.RequestCount("/remote-config"), 1u);

    // A later run with the denial stored sends nothing either.
    Start();
    Kavlo::SendEvent("next_run");
    Run(5.0);
    EXPECT_EQ(server.RequestCount("/analytics/batch"), 0u);
}

}  // namespace
}  // namespace facadetest
