// House ads from end to end, with the SDK's core services started and the development
// server's handlers on a free loopback port: after the analytics answer the waterfalls are
// fetched, the creatives downloaded; the interstitial mechanism's house-ad turn shows one, its
// impression reaches the server once, and a click opens the store page through the URL opener.

#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/UrlOpener.h"
#include "sdk/ads/AdsServices.h"
#include "sdk/ads/InterstitialMechanism.h"
#include "sdk/core/Core.h"
#include "sdk/crosspromo/HttpWaterfallsSource.h"
#include "sdk/outside/crosspromo/WebViewAds.h"
#include "sdk/privacy/IConsentService.h"
#include "tests/sdk/crosspromo/CrossPromoFixture.h"
#include "tools/devserver/CrossPromoHandlers.h"
#include "tools/devserver/DevServer.h"

namespace cptest {
namespace {

namespace webview = Outside::CrossPromotion;
using Lumenor::Privacy::ConsentStatus;
using Lumenor::Privacy::ConsentType;

// The cross-promotion service comes from the core services here, not from StartService, so the
// base fixture's own service stays null and its tear-down skips it.
class EndToEndTest : public CrossPromoFixture {
protected:
    void SetUp() override {
        CrossPromoFixture::SetUp();
        // Port 0 asks the system for any free port. Start returns the one chosen, so a result
        // above 0 means the server is listening.
        server = std::make_unique<devserver::DevServer>(devserver::Options{.port = 0});
        handlers = std::make_unique<devserver::CrossPromoHandlers>(CRASHCAR_SOURCE_DIR "/content/remote/crosspromo");
        handlers->Mount(server->server());
        ASSERT_GT(server->Start(), 0);
        // Nothing is really opened: the launcher records the second argument, where the test
        // expects the address, and reports success.
        engine::UrlOpener::SetLauncher([this](const std::vector<std::string>& argv) {
            opened.push_back(argv.at(1));
            return true;
        });
    }
    void TearDown() override {
        // The ad services are unbound first, since their callbacks belong to the test. The core
        // then shuts down before the handlers and the server it talks to.
        Quarrow::HyperCasual::AdsServices::Bind({});
        Lumenor::Core::Deinitialize();
        handlers->Stop();
        server->Stop();
        CrossPromoFixture::TearDown();
    }
    // The shipped configuration (its consent node included), the cross-promotion node pointed
    // at the test's server.
    void StartSdk() {
        std::ifstream in(CRASHCAR_SOURCE_DIR "/content/Core/config.json");
        // This local JSON root hides the fixture's folder of the same name for the rest of the
        // method.
        auto root = nlohmann::json::parse(in);
        root["diagnostics"]["throwExceptions"] = "false";
        root["CrossPromo"]["waterfallsSource"] = "Lumenor.CrossPromo.HttpWaterfallsSource";
        root["CrossPromo"]["waterfallsUrl"] = server->Url("/crosspromo/waterfalls");
        // With an empty list, start-up has no configured resources to fetch, and the test does not
        // depend on the shipped ones.
        root["CoreAssets"]["resources"] = nlohmann::json::array();
        auto config = Lumenor::Configuration::SdkConfiguration::FromText(root.dump(), "test.json");
        Lumenor::Configuration::SdkConfiguration::SetCurrent(config);
        bool done = false;
        Lumenor::Core::Initialize([&](bool) { done = true; });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        crossPromo = Lumenor::Core::GetService<CrossPromoService>();
        ASSERT_NE(crossPromo, nullptr);
    }
    void AnswerAnalyticsConsent() {
        auto consent = Lumenor::Core::GetService<Lumenor::Privacy::IConsentService>();
        ASSERT_NE(consent, nullptr);
        // The status is stored before the event is raised, so a listener that reads it back
        // already finds Granted.
        consent->SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
        consent->ConsentStatusChanged().Invoke(ConsentType::Analytics, ConsentStatus::Granted);
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<devserver::CrossPromoHandlers> handlers;
    std::shared_ptr<CrossPromoService> crossPromo;
    std::vector<std::string> opened;
};

TEST_F(EndToEndTest, AnInterstitialTurnShowsAHouseAdWhoseImpressionArrivesOnceAndWhoseClickOpensTheStore) {
    StartSdk();
    // These frames give a premature request the chance to go out, so the zero count below means
    // something.
    for (int i = 0; i < 5; ++i) runtime->Frame();
    EXPECT_EQ(server->RequestCount("/crosspromo/waterfalls"), 0u);  // no request before the answer
    AnswerAnalyticsConsent();
    // This wait spans the waterfall request, its parsing and the creative downloads, since an ad
    // becomes available only after all of them.
    ASSERT_TRUE(PumpUntil([&] { return crossPromo->IsAdAvailable(AdUnit::Interstitial); }));

    Quarrow::HyperCasual::AdsServices services;
    // An interval of "1" makes the very first turn a house ad; other keys get an empty text.
    services.getParameter = [](std::string_view key) { return key == "VozoInterstitialInterval" ? "1" : ""; };
    services.sendEvent = [](const std::string&, const nlohmann::json&) {};
    // The services are bound before the mechanism is created and initialized, so it can read the
    // interval from the start.
    Quarrow::HyperCasual::AdsServices::Bind(std::move(services));
    auto* mechanism = engine::GameObject::Create("Mechanism")->AddComponent<Quarrow::HyperCasual::InterstitialMechanism>();
    mechanism->Initialize();
    int displayed = 0, clicked = 0, closed = 0;
    mechanism->InterstitialDisplayEvent.Add([&](std::string) { ++displayed; });
    mechanism->InterstitialClickEvent.Add([&] { ++clicked; });
    mechanism->InterstitialCloseEvent.Add([&] { ++closed; });
    ASSERT_TRUE(mechanism->IsInterstitialReady("level_end"));
    mechanism->ShowInterstitial("level_end");
    // The display event and the impression arrive separately, the second over HTTP, so the wait
    // covers both before the click.
    ASSERT_TRUE(PumpUntil([&] { return displayed == 1 && handlers->Impressions().size() == 1; }));
    EXPECT_TRUE(webview::WebViewUser::FullscreenShowing());

    webview::WebViewUser::Click();
    ASSERT_TRUE(PumpUntil([&] { return clicked == 1; }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "market://details?id=com.crashcar.promo.towerstack&referrer=crashcar");
    webview::WebViewUser::Close();
    ASSERT_TRUE(PumpUntil([&] { return closed == 1; }));
    // Extra frames and an idle HTTP client give a repeated impression time to arrive; counting
    // straight after closing could miss it.
    for (int i = 0; i < 30; ++i) runtime->Frame();
    EXPECT_TRUE(engine::net::HttpClient::WaitIdle(10));
    const auto impressions = handlers->Impressions();
    ASSERT_EQ(impressions.size(), 1u);
    EXPECT_EQ(impressions[0]["app"], "com.crashcar.promo.towerstack");
    EXPECT_EQ(impressions[0]["unit"], "Interstitial");
    EXPECT_EQ(handlers->Clicks().size(), 1u);

    // The next turn promotes the next app of the waterfall.
    ASSERT_TRUE(PumpUntil([&] { return crossPromo->IsAdAvailable(AdUnit::Interstitial); }));
    // The first turn used up towerstack, so the queue now offers jellyjump. Getting the ad is
    // enough to see whom it promotes; it is not shown.
    auto next = crossPromo->GetAd<Interstitial>();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->CurrentlyDisplayedAdInfo().promotedAppId, "com.crashcar.promo.jellyjump");
}

TEST_F(EndToEndTest, ARefusedOrFailingWaterfallAnswerLeavesEveryUnitWithoutAds) {
    struct Case {
        const char* name;
        std::string answer;  // empty: the server answers 500
    };
    // The answers fail at different depths: the first is not JSON, the second is 100 brackets that
    // never close, and the third parses but names a local file as its creative.
    for (const Case& c : {Case{"garbage", "<html>not json"}, Case{"nested", std::string(100, '[')},
                          Case{"a hostile entry", R"({"waterfalls": {"Interstitial": [{"internalId": "x",
                               "contentAssetsUrl": {"video": "file:///etc/passwd"}}]}})"}}) {
        SCOPED_TRACE(c.name);
        // The answer is set before the SDK starts, so the first waterfall request of this round
        // already receives it.
        handlers->SetRawWaterfalls(c.answer);
        StartSdk();
        AnswerAnalyticsConsent();
        ASSERT_TRUE(PumpUntil([&] { return server->RequestCount("/crosspromo/waterfalls") >= 1; }));
        EXPECT_TRUE(engine::net::HttpClient::WaitIdle(10));
        // Once HTTP is idle, these frames let the answer be handled on the main thread, so the
        // null ads below are the result of the answer and not of checking too early.
        for (int i = 0; i < 10; ++i) runtime->Frame();
        for (AdUnit unit : {AdUnit::EmbeddedSquare, AdUnit::Banner, AdUnit::Interstitial, AdUnit::Rewarded})
            EXPECT_EQ(crossPromo->GetAd(unit), nullptr);
        // The test's own reference is dropped before the core shuts down, so it does not keep this
        // round's service alive into the next start.
        crossPromo.reset();
        Lumenor::Core::Deinitialize();
    }
}

}  // namespace
}  // namespace cptest
