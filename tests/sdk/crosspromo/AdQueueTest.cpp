// The placement queues: serving order (round-robin, not-ready ads skipped and caught up first
// once ready, filtered ads never served), how impressions move the turn, and which creatives
// are downloaded ahead of display.

#include "tests/sdk/crosspromo/CrossPromoFixture.h"

namespace cptest {
namespace {

// Drives the interstitial queue through its controller. Next asks without using up the turn and
// Impression moves it, so a test can separate what is answered from what advances the order.
class AdQueueTest : public CrossPromoFixture {
protected:
    // Interstitial waterfall of the given apps; `ready` apps get their creatives at once.
    void Waterfall(const std::vector<std::string>& apps, const std::vector<std::string>& ready) {
        std::vector<WaterfallEntry> entries;
        for (const auto& id : apps) entries.push_back(Entry(id));
        // Setting the waterfall is what asks for the creatives, so it must come before MakeReady,
        // which completes downloads already asked for.
        Controller(AdUnit::Interstitial).SetWaterfallsData(entries);
        for (const auto& id : ready) MakeReady(id);
    }
    // An interstitial needs both its video and its host page, so completing one of the two would
    // leave the ad not ready.
    void MakeReady(const std::string& id) {
        downloads.Complete("http://cdn/" + id + ".video");
        downloads.Complete("http://cdn/" + id + ".host");
    }
    // The app served next without an impression (empty when none).
    std::string Next() {
        // No ready ad means a null element, turned into "" here so that the tables can expect it
        // like a name.
        auto ad = Queue(AdUnit::Interstitial)->GetNextReadyQueueElement(true, true);
        return ad ? ad->internalIdentifier : "";
    }
    void Impression() { Controller(AdUnit::Interstitial).AdvanceQueue("default"); }
};

TEST_F(AdQueueTest, ServingOrderFollowsTheRules) {
    struct Step {
        const char* action;  // "next", "impress", "ready:<app>", "install:<app>"
        const char* expected;  // for "next"
    };
    struct Case {
        const char* name;
        std::vector<std::string> apps, ready;
        std::vector<Step> steps;
    };
    // Two cases need a closer look. With only B ready, B is served; A then arrives and goes first,
    // still answers after an impression, and gives way to C as soon as C is ready. In the case
    // past the end, four impressions on three ads lead to A: the turn restarts at the first ad
    // once it has run past the last, where counting modulo three would give B.
    const Case cases[] = {
        {"round-robin over ready ads", {"A", "B", "C"}, {"A", "B", "C"},
         {{"next", "A"}, {"next", "A"}, {"impress", ""}, {"next", "B"}, {"impress", ""}, {"next", "C"},
          {"impress", ""}, {"next", "A"}}},
        {"not-ready ads are skipped and served first once ready", {"A", "B", "C"}, {"B"},
         {{"next", "B"}, {"ready:A", ""}, {"next", "A"}, {"impress", ""}, {"next", "A"}, {"ready:C", ""},
          {"next", "C"}}},
        {"no ad ever ready answers nothing, then the first that is", {"A", "B"}, {},
         {{"next", ""}, {"next", ""}, {"ready:B", ""}, {"next", "B"}}},
        {"filtered ads are never served", {"A", "B", "C"}, {"A", "B", "C"},
         {{"install:B", ""}, {"next", "A"}, {"impress", ""}, {"next", "C"}, {"impress", ""}, {"next", "A"}}},
        {"every ad filtered answers nothing", {"A"}, {"A"}, {{"install:A", ""}, {"next", ""}}},
        {"a turn past the end starts over at the first ad", {"A", "B", "C"}, {"A", "B", "C"},
         {{"impress", ""}, {"impress", ""}, {"impress", ""}, {"impress", ""}, {"next", "A"}}},
        {"two requests without an impression answer the same ad", {"A", "B"}, {"A", "B"},
         {{"impress", ""}, {"next", "B"}, {"next", "B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every creative is asked for at once, so the test decides which arrive.
        StartService(R"({"waterfallsSource": "Lumenor.CrossPromo.DummyWaterfallsSource", "maximumConcurrentDownloads": 50,
                         "interstitialConfiguration": {"adsDownloadedInAdvance": 10}})");
        Waterfall(c.apps, c.ready);
        for (const auto& step : c.steps) {
            // The app name is cut out by the length of the prefix, 6 characters for "ready:" and 8
            // for "install:", so "install:B" gives "B".
            const std::string action = step.action;
            if (action == "next")
                EXPECT_EQ(Next(), step.expected) << action;
            else if (action == "impress")
                Impression();
            else if (action.starts_with("ready:"))
                MakeReady(action.substr(6));
            else if (action.starts_with("install:"))
                filter->installed.push_back(action.substr(8));
        }
        // All cases share one fixture, so the service and the recorded downloads are dropped
        // before the next one. The installed list is not cleared here, yet later cases serve an A
        // that an earlier one installed, so they rely on StartService beginning with an empty
        // list.
        service->Deinitialize();
        service.reset();
        downloads = {};
    }
}

TEST_F(AdQueueTest, AnEmbeddedSquareNeedsOnlyItsVideoButWebViewUnitsNeedAHostPage) {
    StartService();
    // The false leaves the host page out of the entry, so its video is all there is to download.
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("nohost", "default", false)});
    downloads.CompleteAll();
    // Being available for a placement does not promise an ad. The queue has an entry, so this is
    // true, but that entry never gets a host page and the request answers null; callers must check
    // the result.
    EXPECT_TRUE(Controller(AdUnit::Interstitial).IsAdAvailableForPlacement("default"));
    EXPECT_EQ(Controller(AdUnit::Interstitial).GetAdForPlacement("default"), nullptr);
    Controller(AdUnit::EmbeddedSquare).SetWaterfallsData({Entry("nohost", "default", false)});
    downloads.CompleteAll();
    EXPECT_NE(Controller(AdUnit::EmbeddedSquare).GetAdForPlacement("default"), nullptr);
}

TEST_F(AdQueueTest, PrewarmDownloadsTheCreativesOfTheFirstAdsThatNeedThem) {
    struct Case {
        int inAdvance;
        std::vector<std::string> apps;
        std::vector<std::string> installed;
        std::vector<std::string> started;
    };
    // With two in advance, five apps start four downloads, for A and B. When A is installed it
    // takes up no place in that count, so B and C are fetched instead.
    const Case cases[] = {
        {2, {"A", "B", "C", "D", "E"}, {}, {"http://cdn/A.video", "http://cdn/A.host", "http://cdn/B.video", "http://cdn/B.host"}},
        {2, {"A"}, {}, {"http://cdn/A.video", "http://cdn/A.host"}},
        {2, {"A", "B", "C"}, {"A"}, {"http://cdn/B.video", "http://cdn/B.host", "http://cdn/C.video", "http://cdn/C.host"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inAdvance << " of " << c.apps.size());
        StartService(R"({"waterfallsSource": "Lumenor.CrossPromo.DummyWaterfallsSource",
                         "interstitialConfiguration": {"adsDownloadedInAdvance": )" +
                     std::to_string(c.inAdvance) + "}}");
        // The filter must be filled after the service starts and before the waterfall is set,
        // since setting the waterfall already picks the ads to download.
        filter->installed = c.installed;
        std::vector<WaterfallEntry> entries;
        for (const auto& id : c.apps) entries.push_back(Entry(id));
        Controller(AdUnit::Interstitial).SetWaterfallsData(entries);
        // With three downloads at a time, what waits in the queue starts as others finish.
        downloads.CompleteAll();
        // Compares the order as well as the set: each ad's video starts before its host page, and
        // the first ad comes before the second.
        EXPECT_EQ(downloads.started, c.started);
        service->Deinitialize();
        service.reset();
        downloads = {};
    }
}

TEST_F(AdQueueTest, EachImpressionQueuesTheNextAdsCreatives) {
    // Without a node of its own, the test runs on the default settings, under which one
    // interstitial is fetched ahead: two downloads before the impression and four after it.
    StartService();
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A"), Entry("B"), Entry("C")});
    downloads.CompleteAll();
    EXPECT_EQ(downloads.started.size(), 2u);  // A's two creatives
    Impression();
    downloads.CompleteAll();
    EXPECT_EQ(downloads.started.size(), 4u);  // then B's
    EXPECT_EQ(downloads.started[2], "http://cdn/B.video");
}

TEST_F(AdQueueTest, ANewWaterfallReplacesEveryQueueAndTheControllerStaysUnavailableUntilTheFirst) {
    StartService();
    EXPECT_FALSE(Controller(AdUnit::Banner).IsAvailable());
    EXPECT_FALSE(Controller(AdUnit::Banner).IsAdAvailableForPlacement("default"));
    // The second argument of Entry is the placement, so this waterfall makes two queues, "default"
    // and "menu".
    Controller(AdUnit::Banner).SetWaterfallsData({Entry("A"), Entry("B", "menu")});
    EXPECT_TRUE(Controller(AdUnit::Banner).IsAvailable());
    ASSERT_NE(Queue(AdUnit::Banner, "menu"), nullptr);
    // This waterfall has no "menu" entry, so that queue disappears. The default queue holds one ad
    // and not two, which shows that the old entries are replaced, not added to.
    Controller(AdUnit::Banner).SetWaterfallsData({Entry("C")});
    EXPECT_EQ(Queue(AdUnit::Banner, "menu"), nullptr);
    EXPECT_EQ(Queue(AdUnit::Banner)->Size(), 1u);
}

TEST_F(AdQueueTest, AnEntryWithoutAVideoCreativeIsSkippedAndTheRestStand) {
    logtest::EngineLogCapture log;
    StartService();
    WaterfallEntry broken = Entry("broken");
    // The video is found through this list, so clearing it makes an entry without one. The entry
    // is dropped with one log line and A is still queued.
    broken.contentAssetsUrl.clear();
    Controller(AdUnit::Interstitial).SetWaterfallsData({broken, Entry("A")});
    EXPECT_EQ(Queue(AdUnit::Interstitial)->Size(), 1u);
    EXPECT_EQ(Count(log.Take(), "has no video creative"), 1u);
}

TEST_F(AdQueueTest, AdvancingAnEmptyPlacementIsAnArgumentError) {
    StartService();
    // An empty name is a mistake of the caller and throws. A name that has no queue is tolerated,
    // even though no waterfall has been set at all.
    EXPECT_THROW(Controller(AdUnit::Rewarded).AdvanceQueue(""), std::invalid_argument);
    EXPECT_NO_THROW(Controller(AdUnit::Rewarded).AdvanceQueue("unknown"));
}

}  // namespace
}  // namespace cptest
