// The ads through the facade, as the game reaches them, with the development server taking
// the impressions: a rewarded video pays once and its impression arrives, the banner steps
// aside for it and comes back, no fill leaves the game without ads and without errors, and
// without a consent answer nothing is requested at all.

#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/net/HttpClient.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/BannerMechanism.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "sdk/core/Core.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/testads/TestAdsNetwork.h"
#include "sdk/privacy/IConsentService.h"
#include "tests/sdk/TestContent.h"
#include "tools/devserver/DevServer.h"

using namespace Quarrow::HyperCasual;
using Lumenor::Privacy::ConsentStatus;
using Lumenor::Privacy::ConsentType;
using Quarrow::TestAds::TestAdsNetwork;

namespace {

// The user's answers, as the test sets them.
ConsentStatus answer = ConsentStatus::Granted;

// Gives the same file-level answer for every consent type. The registration below, not the test,
// supplies the service, so a test steers it through that variable. Setting a status is ignored and
// the change event is not raised from here, so the answer stays as Start left it.
class AnsweringConsentService : public Lumenor::Privacy::IConsentService, public Lumenor::IService {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() override { return changed_; }
    ConsentStatus GetConsentStatus(ConsentType) override { return answer; }
    void SetConsentStatus(ConsentType, ConsentStatus) override {}
    // The task is already complete and carries an empty list, so code that waits for the user goes
    // on at once without learning a new answer.
    Lumenor::Utility::Task<Lumenor::Privacy::ConsentViewResult> AskForConsentAsync(ConsentType) override {
        return Lumenor::Utility::Task<Lumenor::Privacy::ConsentViewResult>::FromResult(Lumenor::Privacy::ConsentViewResult(std::vector<Lumenor::Privacy::ConsentState>{}));
    }
    Lumenor::Utility::Task<Lumenor::Privacy::ConsentViewResult> OpenConsentManagementAsync() override {
        return Lumenor::Utility::Task<Lumenor::Privacy::ConsentViewResult>::FromResult(Lumenor::Privacy::ConsentViewResult(std::vector<Lumenor::Privacy::ConsentState>{}));
    }

private:
    engine::Event<ConsentType, ConsentStatus> changed_;
};
// Registers the service during static initialisation, before a test body can start the facade.
const Lumenor::ServiceRegistration<AnsweringConsentService, Lumenor::Privacy::IConsentService> consentService{};

// Runs the whole facade against a local server. Start must come first in each test, since it
// creates the runtime that Run and RunUntil advance. outcomes gathers the rewarded video results
// in the order they are raised, and errors counts error log entries.
struct FacadeAdsTest : ::testing::Test {
    devserver::DevServer server{devserver::Options{.port = 0}};
    std::unique_ptr<engine::Runtime> rt;
    int errors = 0;
    engine::Subscription errorCounter;
    std::vector<std::string> outcomes;

    // The order matters: the consent answer, the server address, the bound services and the
    // network settings must all be in place before StartKavlo reads them. The event handlers are
    // added before it too, so no early outcome is missed.
    void Start(ConsentStatus consent, nlohmann::json networkSettings) {
        answer = consent;
        ASSERT_GT(server.Start(), 0);
        rt = std::make_unique<engine::Runtime>();
        errorCounter = engine::Debug::logMessageReceived().Add([this](engine::LogType type, const std::string&) {
            if (type == engine::LogType::Error) ++errors;
        });
        // The impression server of this test; every other value comes from the shipped file.
        AdsServices services;
        // The address is asked for after the server has started and has its port. The lambda keeps
        // its own copy of the string, because it is called long after this function returns.
        const std::string base = server.Url("");
        services.getLocalParameter = [base](std::string_view key) {
            return key == AdImpressionTracker::kServerSetting ? base : Kavlo::GetLocalParameter(std::string(key));
        };
        AdsServices::Bind(services);
        std::string error;
        ASSERT_TRUE(TestAdsNetwork::ApplySettings(networkSettings, error)) << error;
        Kavlo::VideoSuccessEvent.Add([this] { outcomes.push_back("success"); });
        Kavlo::VideoCancelEvent.Add([this] { outcomes.push_back("cancel"); });
        Kavlo::VideoFailEvent.Add([this] { outcomes.push_back("fail"); });
        Kavlo::StartKavlo();
    }
    // The error counter goes first, so messages logged during shutdown are not counted. The
    // runtime ends before the server stops, so the server outlives whatever the runtime still
    // sends.
    void TearDown() override {
        engine::Debug::logMessageReceived().Remove(errorCounter);
        rt.reset();
        server.Stop();
    }
    // Game time moves in steps of 0.1 s, while HTTP calls take real time; waiting for the client
    // after each frame lets replies arrive before the next one. Rounding can add a frame: ten
    // additions of 0.1 stay just below 1, so Run(1) runs 11 frames.
    void Run(double seconds) {
        for (double t = 0; t < seconds; t += 0.1) {
            rt->Frame(0.1);
            engine::net::HttpClient::WaitIdle(5);
        }
    }
    template <class F>
    bool RunUntil(F done, double seconds = 30) {
        // The condition is tested before each frame, so nothing runs if it already holds. The last
        // evaluation is the result, so running out of time returns false.
        for (double t = 0; t < seconds && !done(); t += 0.1) Run(0.1);
        return done();
    }
};

TEST_F(FacadeAdsTest, ARewardedVideoPaysOnceItsImpressionArrivesAndTheBannerComesBack) {
    Start(ConsentStatus::Granted, {{"loadLatency", 0.3}, {"rewardedDuration", 3}, {"autoClose", 4}, {"reward", "earned"}});
    ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("x3"); }));
    Kavlo::ShowBanner();
    ASSERT_TRUE(RunUntil([] { return TestAdsNetwork::IsBannerVisible(); }));
    ASSERT_NE(BannerMechanism::Instance(), nullptr);

    Kavlo::ShowRewarded("x3");
    // Checked before any frame runs: the banner state must change within the ShowRewarded call
    // itself.
    EXPECT_FALSE(BannerMechanism::Instance()->bannerOnScreen);
    // About one second into a three-second video, so it must still be on screen.
    Run(1);
    EXPECT_TRUE(TestAdsNetwork::IsShowing());
    EXPECT_FALSE(TestAdsNetwork::IsBannerVisible());  // stepped aside for the video
    ASSERT_TRUE(RunUntil([&] { return !outcomes.empty(); }));
    // The extra seconds would expose a second payout and give the banner time to return.
    Run(3);
    EXPECT_EQ(outcomes, std::vector<std::string>{"success"});
    EXPECT_TRUE(TestAdsNetwork::IsBannerVisible());  // back after it
    EXPECT_TRUE(BannerMechanism::Instance()->bannerOnScreen);

    // The impression may reach the server later than the reward reaches the game, so it is awaited
    // separately. The format is compared because the banner can report impressions too.
    ASSERT_TRUE(RunUntil([&] {
        for (auto& i : server.Impressions())
            if (i.value("adunit_format", "") == "Rewarded Video") return true;
        return false;
    }));
    for (auto& i : server.Impressions()) {
        EXPECT_EQ(i["ad_mediation"], "MoPub");
        EXPECT_EQ(i["path"], "/send-data/v1");
        EXPECT_EQ(i["app_id"], "com.quarrow.crashcar");
    }
    EXPECT_EQ(server.ResentImpressions(), 0u);
    EXPECT_EQ(errors, 0);
}

TEST_F(FacadeAdsTest, WithoutFillTheGameCarriesOnWithoutAdsAndWithoutErrors) {
    Start(ConsentStatus::Granted, {{"fillRate", 0}, {"loadLatency", 0.3}});
    // Waiting for the network to initialise makes the checks below mean that there is no fill, not
    // that start-up is still under way.
    ASSERT_TRUE(RunUntil([] { return TestAdsNetwork::IsSdkInitialized(); }));
    Run(2);
    EXPECT_FALSE(Kavlo::IsRewardedReady("x3"));
    EXPECT_FALSE(Kavlo::IsInterstitialReady("level_end"));
    int interstitialFails = 0;
    Kavlo::InterstitialFailEvent.Add([&] { ++interstitialFails; });
    Kavlo::ShowRewarded("x3");
    Kavlo::ShowInterstitial("level_end");
    Kavlo::ShowBanner();
    Run(5);
    // Exactly one failure per request: silence would leave the game waiting, and a repeat would
    // make it handle the same request twice.
    EXPECT_EQ(outcomes, std::vector<std::string>{"fail"});
    EXPECT_EQ(interstitialFails, 1);
    EXPECT_FALSE(TestAdsNetwork::IsShowing());
    EXPECT_TRUE(server.Impressions().empty());
    EXPECT_EQ(errors, 0);
}

TEST_F(FacadeAdsTest, WithoutAConsentAnswerNoAdIsRequested) {
    Start(ConsentStatus::Unknown, {{"loadLatency", 0.1}});
    // Twenty seconds is ample for a network that answers in 0.1 s, so a request made without
    // consent would show up in the counts.
    Run(20);
    Kavlo::ShowRewarded("x3");
    Kavlo::ShowInterstitial("level_end");
    Kavlo::ShowBanner();
    Run(5);
    EXPECT_FALSE(Kavlo::InitializationComplete());
    EXPECT_EQ(TestAdsNetwork::RequestCount(), 0);
    EXPECT_FALSE(TestAdsNetwork::IsSdkInitialized());
    EXPECT_TRUE(server.Impressions().empty());
    // Stricter than the impression check: no request of any kind may have reached the server.
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
