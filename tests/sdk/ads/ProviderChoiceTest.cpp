// The facade's choice of ad provider, and the game's ad flow (three rewarded videos, an
// interstitial before collecting, the banner) through each of the three providers, with the
// development server taking the impressions.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/GameObject.h"
#include "sdk/ads/BannerMechanism.h"
#include "sdk/facade/Kavlo.h"
#include "sdk/outside/NativeRemoteConfig.h"
#include "sdk/outside/testads/TestAdsNetwork.h"
#include "tests/sdk/facade/FacadeFixture.h"
#include "tools/devserver/DevServer.h"

namespace facadetest {
namespace {

using Quarrow::HyperCasual::AdsProviderKind;
using Quarrow::HyperCasual::BannerMechanism;
using Quarrow::HyperCasual::Kavlo;
using Quarrow::TestAds::TestAdsNetwork;

// Checks which ad provider the facade picks and that the game's ads work through each of them. The
// first test feeds the choice function a table. The fixture then runs the whole facade for one
// configuration after another: it writes configuration and network settings to the data directory,
// stores the consents, starts, and records ad events as strings in order. Tests step time until a
// condition holds and stop the facade before the next configuration. The development server
// outlives those restarts, serving the remote configuration and collecting impressions.
TEST(ProviderChoice, TheStoreBuildWinsThenTheMediationTagDecides) {
    // A package that ends in .huawei wins over the tag. Otherwise exactly MP gives MoPub, and
    // other tags, the empty one included, give IronSource. Case and position count:
    // com.test.huawei.app with MP is MoPub, and com.test.app.HUAWEI is not taken for a store
    // build.
    const struct {
        const char* package;
        const char* tag;
        AdsProviderKind expected;
    } table[] = {
        {"com.test.app", "MP", AdsProviderKind::MoPub},
        {"com.test.app", "", AdsProviderKind::IronSource},
        {"com.test.app", "IS", AdsProviderKind::IronSource},
        {"com.test.app", "mp", AdsProviderKind::IronSource},
        {"", "anything", AdsProviderKind::IronSource},
        {"com.test.app.huawei", "MP", AdsProviderKind::Huawei},
        {"com.test.app.huawei", "", AdsProviderKind::Huawei},
        {"com.test.huawei.app", "MP", AdsProviderKind::MoPub},
        {"com.test.app.HUAWEI", "", AdsProviderKind::IronSource},
    };
    for (auto row : table)
        EXPECT_EQ(Kavlo::ChooseAdsProvider(row.package, row.tag), row.expected) << row.package << " / " << row.tag;
}

class ProviderFlowTest : public FacadeTest {
protected:
    // Port 0 lets the system choose a free port, so addresses must be taken from the server after
    // it has started.
    devserver::DevServer server{{.port = 0}};
    std::vector<std::string> outcomes;

    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_GT(server.Start(), 0);
    }
    // The facade goes down first, so that anything it still sends while closing finds the server
    // listening.
    void TearDown() override {
        FacadeTest::TearDown();
        server.Stop();
    }
    // A run with this local configuration (beside the impression server and the network's
    // quick settings) and, when given, a remote mediation tag.
    void StartWith(std::map<std::string, std::string> local, std::optional<std::string> remoteTag = std::nullopt) {
        local["impression_server_url"] = server.Url("");
        local["appId"] = "com.test.app";
        local["AppsFlyer_appId"] = "af-app";
        local["AppsFlyer_devKey"] = "af-key";
        local["HUAWEI_ADS_INTERSTITIAL_ID"] = "hw-interstitial";
        local["HUAWEI_ADS_VIDEO_ID"] = "hw-video";
        local["HUAWEI_ADS_BANNER_ID"] = "hw-banner";
        // The tag travels in the remote configuration, and start-up is told to wait for that, so
        // the provider is not chosen from the local value before the remote one is in. Without a
        // tag neither key is added.
        if (remoteTag) {
            server.SetRemoteConfig({{"ads_mediation", *remoteTag}});
            local["remote_config_url"] = server.Url("/remote-config");
            local["initialize_after_remote_config"] = "TRUE";
        }
        WriteConfiguration(local);
        // A tag cached by an earlier case could otherwise stand in for the one just set: after the
        // remote MP case, the remote IS case might still see MP.
        std::filesystem::remove(dataDir / Outside::NativeRemoteConfig::CacheFile);  // fetch again
        // Written before Start so that the network finds it. The close at 3 s comes after the 2 s
        // video, so a rewarded video is earned.
        std::ofstream(dataDir / "testads.json")
            << R"({"loadLatency": 0.3, "rewardedDuration": 2, "autoClose": 3, "interstitialCloseAfter": 1})";
        Store(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
        Store(ConsentType::Analytics, ConsentStatus::Granted);
        Start();
        // Added again on each start. This counts on Stop dropping the handlers of the run before:
        // if they stayed, one success would be recorded twice and the size checks would miss their
        // number.
        Kavlo::VideoSuccessEvent.Add([this] { outcomes.push_back("success"); });
        Kavlo::VideoCancelEvent.Add([this] { outcomes.push_back("cancel"); });
        Kavlo::VideoFailEvent.Add([this] { outcomes.push_back("fail"); });
        Kavlo::InterstitialDisplayEvent.Add([this] { outcomes.push_back("interstitial"); });
        Kavlo::InterstitialCloseEvent.Add([this] { outcomes.push_back("closed"); });
        Kavlo::InterstitialFailEvent.Add([this] { outcomes.push_back("interstitialFail"); });
    }
    // The condition is evaluated once more at the end, so one that turns true on the last step
    // still counts.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
        for (double t = 0; t < seconds && !done(); t += 0.1) Run(0.1);
        return done();
    }
};

TEST_F(ProviderFlowTest, TheProviderFollowsTheLocalConfigurationAndARemoteTagOverridesIt) {
    // The last row shows that the attribution tag follows the mediation setting and not the
    // provider in use: the store build runs Huawei while MP is reported. With no setting at all,
    // IS is reported.
    const struct {
        const char* name;
        std::map<std::string, std::string> local;
        std::optional<std::string> remoteTag;
        const char* provider;
        const char* attributionTag;
    } cases[] = {
        {"no tag", {{"package_identifier", "com.test.app"}}, std::nullopt, "IronSource", "IS"},
        {"local MP", {{"ads_mediation", "MP"}}, std::nullopt, "MoPub", "MP"},
        {"remote MP over local IS", {{"ads_mediation", "IS"}}, "MP", "MoPub", "MP"},
        {"remote IS over local MP", {{"ads_mediation", "MP"}}, "IS", "IronSource", "IS"},
        {"store build", {{"ads_mediation", "MP"}, {"package_identifier", "com.test.app.huawei"}}, std::nullopt,
         "Huawei", "MP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(c.local, c.remoteTag);
        // Start only begins the work; the provider is chosen during the time that follows, so the
        // name is still empty here.
        EXPECT_EQ(Kavlo::ActiveAdsProvider(), "");
        ASSERT_TRUE(RunUntil([] { return Kavlo::InitializationComplete(); }));
        EXPECT_EQ(Kavlo::ActiveAdsProvider(), c.provider);
        EXPECT_EQ(StepLine("adsStartup")["provider"], c.provider);
        const auto data = Calls("attribution", "setAdditionalData");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0]["data"]["mediation"], c.attributionTag);
        ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("x3"); }));
        EXPECT_TRUE(errors.empty()) << errors.front();
        Stop();
        EXPECT_EQ(Kavlo::ActiveAdsProvider(), "");
    }
}

// The complete screen's ads with each provider: three rewarded videos that pay, an interstitial
// before collecting, the banner; impressions reach the server at the provider's path (the store
// build reports none).
TEST_F(ProviderFlowTest, TheGamesAdFlowWorksWithEachProvider) {
    const struct {
        const char* provider;
        std::map<std::string, std::string> local;
        const char* impressionPath;
    } cases[] = {
        {"MoPub", {{"ads_mediation", "MP"}}, "/send-data/v1"},
        {"IronSource", {{"ads_mediation", "IS"}}, "/send-data/ironsource/v1"},
        {"Huawei", {{"package_identifier", "com.test.app.huawei"}}, nullptr},
    };
    std::size_t impressionsBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        outcomes.clear();
        StartWith(c.local);
        ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("x3") && Kavlo::IsInterstitialReady("collect"); }));
        EXPECT_EQ(Kavlo::ActiveAdsProvider(), c.provider);

        Kavlo::ShowBanner();
        ASSERT_TRUE(RunUntil([] { return TestAdsNetwork::IsBannerVisible(); }));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(RunUntil([] { return Kavlo::IsRewardedReady("x3"); })) << "video " << i;
            Kavlo::ShowRewarded("x3");
            ASSERT_TRUE(RunUntil([&] { return outcomes.size() == static_cast<std::size_t>(i + 1); })) << "video " << i;
            EXPECT_EQ(outcomes.back(), "success");
            // The store build's plug-in rewards at the video's end, before the player closes it.
            ASSERT_TRUE(RunUntil([] { return !TestAdsNetwork::IsShowing(); }));
        }
        ASSERT_TRUE(RunUntil([] { return Kavlo::IsInterstitialReady("collect"); }));
        Kavlo::ShowInterstitial("collect");
        ASSERT_TRUE(RunUntil([&] { return outcomes.back() == "closed"; })) << testing::PrintToString(outcomes);
        EXPECT_EQ(outcomes, (std::vector<std::string>{"success", "success", "success", "interstitial", "closed"}));
        ASSERT_TRUE(RunUntil([] { return TestAdsNetwork::IsBannerVisible(); }));  // back after the ads
        ASSERT_NE(BannerMechanism::Instance(), nullptr);
        EXPECT_TRUE(BannerMechanism::Instance()->bannerOnScreen);

        if (c.impressionPath) {
            // Four full-screen ads and at least one banner, all at this provider's address.
            ASSERT_TRUE(RunUntil([&] { return server.Impressions(c.provider).size() >= 5; }));
            for (const auto& record : server.Impressions(c.provider)) {
                EXPECT_EQ(record["path"], c.impressionPath);
                EXPECT_EQ(record["ad_mediation"], c.provider);
            }
        }
        // The server keeps its records across the runs, so the growth of the total must equal this
        // provider's own records, and an impression filed under another name is caught. If MoPub
        // left 5 and IronSource adds 6, the total must be 11.
        EXPECT_EQ(server.Impressions().size(), impressionsBefore + server.Impressions(c.provider).size());
        impressionsBefore = server.Impressions().size();
        EXPECT_TRUE(errors.empty()) << errors.front();
        Stop();
    }
    EXPECT_EQ(server.ResentImpressions(), 0u);
    // The server lists them per provider.
    httplib::Client client("127.0.0.1", server.port());
    for (const char* provider : {"MoPub", "IronSource", "Huawei"}) {
        auto answer = client.Get(std::string("/impressions?provider=") + provider);
        ASSERT_TRUE(answer);
        const auto listed = nlohmann::json::parse(answer->body);
        EXPECT_EQ(listed.size(), server.Impressions(provider).size()) << provider;
        // Comparing the two truth values requires an empty list for Huawei and a filled one for
        // the other two.
        EXPECT_EQ(listed.empty(), std::string(provider) == "Huawei") << provider;
        for (const auto& record : listed) EXPECT_EQ(record["provider"], provider);
    }
}

}  // namespace
}  // namespace facadetest
