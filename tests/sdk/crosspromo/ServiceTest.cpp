// The service's start-up (the waterfall source by class name and its errors), its look-ups and
// argument errors, and what it answers before any waterfall; the waterfall answer's reader.

#include "engine/storage/Settings.h"
#include "sdk/crosspromo/EmbeddedSquare.h"
#include "sdk/crosspromo/HttpWaterfallsSource.h"
#include "sdk/crosspromo/WaterfallsAnswer.h"
#include "tests/sdk/crosspromo/CrossPromoFixture.h"

namespace cptest {
namespace {

using ServiceTest = CrossPromoFixture;

// Drives the cross-promotion service through the fixture, mostly without a network: tests hand
// waterfall entries straight to an ad unit's controller, complete the pending downloads by hand
// and then ask the service for ads. An ad is expected only once both steps are done, so their
// order matters. Start-up is checked with several configuration nodes, the device filters are
// called directly, and the parser of waterfall answers is tested on plain text without any
// service.
TEST_F(ServiceTest, TheWaterfallSourceComesFromTheConfiguredClassName) {
    struct Case {
        const char* name;
        std::string node;
        bool initialized;
        std::string error;
    };
    // An empty class name and a name that gives no waterfall source lead to different messages. A
    // name that matches nothing and a real class of the wrong kind share the same one.
    const Case cases[] = {
        {"no node: the program's own source", "{}", true, ""},
        {"the dummy source", R"({"waterfallsSource": "Lumenor.CrossPromo.DummyWaterfallsSource"})", true, ""},
        {"the HTTP source", R"({"waterfallsSource": "Lumenor.CrossPromo.HttpWaterfallsSource"})", true, ""},
        {"an empty name", R"({"waterfallsSource": ""})", false,
         "Could not initialize Cross Promo service. The waterfall source is not set!"},
        {"a class that is no waterfall source", R"({"waterfallsSource": "Lumenor.CrossPromo.LocalAdFilterNope"})",
         false,
         "Could not initialize Cross Promo service. The waterfall source instance type is not assignable to "
         "IWaterfallsSource!"},
        {"a class of another kind", R"({"waterfallsSource": "Lumenor.CrossPromo.DefaultClickTarget"})", false,
         "Could not initialize Cross Promo service. The waterfall source instance type is not assignable to "
         "IWaterfallsSource!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture starts before the service does, because the expected errors are logged
        // during start-up.
        logtest::EngineLogCapture log;
        StartService(c.node);
        EXPECT_EQ(service->IsInitialized(), c.initialized);
        const auto lines = log.Take();
        // A failed start must leave nothing half set up: no impression targets and no interstitial
        // controller.
        if (!c.error.empty()) {
            EXPECT_EQ(Count(lines, c.error), 1u);
            EXPECT_TRUE(service->ImpressionTargets().empty());
            EXPECT_EQ(InterstitialController::Controller(), nullptr);
        } else {
            EXPECT_NE(service->WaterfallsSource(), nullptr);
            EXPECT_EQ(InterstitialController::Controller(), &Controller(AdUnit::Interstitial));
        }
        EXPECT_EQ(service->GetAd(AdUnit::Interstitial), nullptr);
        // Deinitialize also runs after a failed start and must cope with that. The interstitial
        // controller is reached through a static accessor, so it has to be null again before the
        // next case starts its own service.
        service->Deinitialize();
        EXPECT_FALSE(service->IsInitialized());
        EXPECT_EQ(InterstitialController::Controller(), nullptr);
        service.reset();
    }
}

TEST_F(ServiceTest, NothingIsAvailableBeforeAWaterfallAndAnEmptyPlacementNeverIs) {
    StartService();
    for (AdUnit unit : {AdUnit::EmbeddedSquare, AdUnit::Banner, AdUnit::Interstitial, AdUnit::Rewarded}) {
        EXPECT_FALSE(service->IsAdAvailable(unit));
        EXPECT_EQ(service->GetAd(unit), nullptr);
    }
    // The downloads are completed as well, so a missing creative cannot be the reason for the
    // refusal; the empty placement name alone is.
    Controller(AdUnit::Banner).SetWaterfallsData({Entry("A", "")});  // a placement named ""
    downloads.CompleteAll();
    EXPECT_FALSE(service->IsAdAvailable(AdUnit::Banner, ""));
}

TEST_F(ServiceTest, AdsOfTheDefaultPlacementAndTheTypedLookUps) {
    // With this default, look-ups that name no placement mean "level_end", so the ad fetched below
    // without a placement must be A and not B from "menu".
    StartService(R"({"interstitialConfiguration": {"defaultPlacementIdentifier": "level_end"}})");
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A", "level_end"), Entry("B", "menu")});
    downloads.CompleteAll();
    EXPECT_TRUE(service->IsAdAvailable(AdUnit::Interstitial));
    EXPECT_TRUE(service->IsAdAvailable<Interstitial>());
    EXPECT_TRUE(service->IsAdAvailable<Interstitial>("menu"));  // each placement's first ad is downloaded ahead
    EXPECT_FALSE(service->IsAdAvailable<Interstitial>("nowhere"));
    auto ad = service->GetAd<Interstitial>();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->CurrentlyDisplayedAdInfo().promotedAppId, "A");
    EXPECT_EQ(ad->CurrentlyDisplayedAdInfo().placementIdentifier, "level_end");
    EXPECT_EQ(ad->CurrentlyDisplayedAdInfo().impressionTrackingUrl, "http://track/impression/A");
    // Only the interstitial unit received a waterfall. The typed look-up must stay within its own
    // unit, even when the placement name exists in another one.
    EXPECT_EQ(service->GetAd<Rewarded>(), nullptr);
    EXPECT_EQ(service->GetAd<Banner>("level_end"), nullptr);
}

TEST_F(ServiceTest, ImpressionsMoveTheTurnSoConsecutiveAdsPromoteDifferentApps) {
    // Two ads are downloaded ahead so that B is ready as soon as the turn passes to it.
    StartService(R"({"interstitialConfiguration": {"adsDownloadedInAdvance": 2}})");
    // Without targets no impression request goes out, and the turn must still move on when nobody
    // handles the impression.
    service->SetTargets({}, {});
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A"), Entry("B")});
    downloads.CompleteAll();
    auto first = service->GetAd<Interstitial>();
    // Fetching an ad does not use up the turn: both calls give A, and only the impression reported
    // below makes the next call give B.
    auto again = service->GetAd<Interstitial>();
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->CurrentlyDisplayedAdInfo().promotedAppId, "A");
    service->ExecuteImpression(AdUnit::Interstitial, first->CurrentlyDisplayedAdInfo());
    auto second = service->GetAd<Interstitial>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->CurrentlyDisplayedAdInfo().promotedAppId, "B");
}

TEST_F(ServiceTest, ArgumentErrorsNameWhatIsWrong) {
    StartService();
    // A value outside the units the service knows, made by a cast to reach the range checks.
    const auto bad = static_cast<AdUnit>(7);
    try {
        service->GetAdUnitController(bad);
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("adUnit"), std::string::npos);
    }
    EXPECT_THROW(service->GetAdUnitConfiguration(bad), std::out_of_range);
    // ADD_FAILURE inside the try catches the case where nothing is thrown. The message is compared
    // in full, including the dotted class name.
    try {
        CrossPromoService::ConvertTypeToAdUnit<LocalAdFilter>();
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Unsupported ad type: Lumenor.CrossPromo.LocalAdFilter");
    }
    EXPECT_THROW(service->GetAd<LocalAdFilter>(), std::invalid_argument);
    EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<EmbeddedSquare>(), AdUnit::EmbeddedSquare);
    EXPECT_EQ(service->GetAdUnitConfiguration(AdUnit::EmbeddedSquare).adsDownloadedInAdvance, 2);
}

TEST_F(ServiceTest, TheInstalledAppsFilterRejectsWhatTheDeviceHas) {
    // The setting holds package names separated by commas and is written before the filter is
    // created.
    engine::Settings::SetString("platform.installed_packages", "com.other,com.example.installed");
    LocalAdFilter local;
    EXPECT_FALSE(local.CanShowAd({.bundleId = "com.example.installed"}));
    EXPECT_TRUE(local.CanShowAd({.bundleId = "com.example.new"}));
    // Names must match as a whole: "com.example" is only the beginning of the installed
    // "com.example.installed", so its ad may be shown.
    EXPECT_TRUE(local.CanShowAd({.bundleId = "com.example"}));
    // The editor's filter lets the same app through although the setting lists it as installed.
    EXPECT_TRUE(EditorAdFilter().CanShowAd({.bundleId = "com.example.installed"}));
}

TEST(WaterfallsAnswerTest, AnswersAreReadOrRefusedAsAWholeAndBadEntriesDropped) {
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        std::size_t interstitials, dropped;
    };
    // The entry names no placement on purpose; the end of the test expects it to land in
    // "default".
    const std::string good =
        R"({"internalId": "com.a", "hostAssetUrl": "http://h/x.html", "contentAssetsUrl": {"video": "https://c/v.png"},
            "impressionUrl": "http://t/i", "clickUrl": "http://t/c", "displayName": "A"})";
    // Faults in the overall structure refuse the whole answer, while a fault inside one entry
    // drops just that entry. With one entry lacking a package name and one good entry, the answer
    // is accepted with one interstitial and one dropped.
    const Case cases[] = {
        {"a good answer", R"({"waterfalls": {"Interstitial": [)" + good + "," + good + "]}}", true, 2, 0},
        {"unknown units and members are ignored", R"({"waterfalls": {"Popup": [1], "Interstitial": []}, "x": 1})", true,
         0, 0},
        {"not JSON", "{\"waterfalls\": ", false, 0, 0},
        {"not an object", "[1,2]", false, 0, 0},
        {"no waterfalls", R"({"other": {}})", false, 0, 0},
        {"a unit that is no list", R"({"waterfalls": {"Banner": {}}})", false, 0, 0},
        {"nested too deeply", std::string(40, '[') + std::string(40, ']'), false, 0, 0},
        {"an entry without package name",
         R"({"waterfalls": {"Interstitial": [{"displayName": "x"}, )" + good + "]}}", true, 1, 1},
        {"an address of another scheme",
         R"({"waterfalls": {"Interstitial": [{"internalId": "a", "clickUrl": "javascript:void"}]}})", true, 0, 1},
        {"a creative on the file system",
         R"({"waterfalls": {"Interstitial": [{"internalId": "a", "contentAssetsUrl": {"video": "file:///etc/passwd"}}]}})",
         true, 0, 1},
        {"control characters", R"({"waterfalls": {"Interstitial": [{"internalId": "a\nb"}]}})", true, 0, 1},
        {"a text where an object belongs",
         R"({"waterfalls": {"Interstitial": [{"internalId": "a", "contentAssetsUrl": "http://x"}]}})", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaterfallsAnswer answer;
        std::string error;
        EXPECT_EQ(WaterfallsAnswer::Parse(c.text, answer, error), c.accepted) << error;
        // The error text is set exactly when the answer is refused. Dropped entries are counted in
        // the answer and leave it empty.
        EXPECT_EQ(c.accepted, error.empty()) << error;
        // A refused answer must hold nothing usable either, so its cases expect zero for both
        // counts.
        EXPECT_EQ(answer.waterfalls[AdUnit::Interstitial].size(), c.interstitials);
        EXPECT_EQ(answer.dropped.size(), c.dropped);
    }
    WaterfallsAnswer answer;
    std::string error;
    ASSERT_TRUE(WaterfallsAnswer::Parse(R"({"waterfalls": {"Interstitial": [)" + good + "]}}", answer, error));
    const auto& e = answer.waterfalls[AdUnit::Interstitial].at(0);
    EXPECT_EQ(e.targetPlacement, "default");
    EXPECT_EQ(e.contentAssetsUrl.at("video"), "https://c/v.png");
    EXPECT_EQ(e.clickUrl, "http://t/c");
}

}  // namespace
}  // namespace cptest
