// The creative downloader: how many run at once, which goes first, one download per address
// shared by every ad, no second try after a failure; and against the real assets service and a
// local server: slow, failing and garbage answers, and hostile addresses that must not write
// outside the cache.

#include <fstream>

#include "engine/core/GameObject.h"
#include "sdk/assets/IAssetsService.h"
#include "sdk/core/Core.h"
#include "tests/sdk/crosspromo/CrossPromoFixture.h"
#include "tools/devserver/AssetsHandlers.h"

namespace cptest {
namespace {

using Manager = AssetsDownloadManager;

// Drives the manager directly, with no service, network or cache. The hand-completed downloader
// decides when each download ends, so every step runs in a known order. Members are destroyed in
// reverse order, so the runtime declared first outlives the manager.
class DownloadsTest : public ::testing::Test {
protected:
    engine::Runtime rt;
    Manager manager;
    ManualDownloads downloads;
    void SetUp() override {
        engine::Debug::SetEcho(false);
        downloads.Install(manager);
    }
    std::shared_ptr<AdData> Ad() { return std::make_shared<AdData>(); }
};

TEST_F(DownloadsTest, AtMostTheLimitRunAndEachCompletionStartsTheNext) {
    // No limit is set here, so the manager's default applies: of five addresses, 0, 1 and 2 start
    // at once and 3 and 4 wait.
    for (int i = 0; i < 5; ++i) manager.QueueAssetDownload("http://cdn/" + std::to_string(i), true, Ad(), 2);
    EXPECT_EQ(downloads.started.size(), 3u);
    EXPECT_EQ(manager.ActiveDownloads(), 3);
    EXPECT_TRUE(manager.IsQueued("http://cdn/3"));
    EXPECT_FALSE(manager.IsQueued("http://cdn/0"));  // running
    downloads.Complete("http://cdn/1");
    EXPECT_EQ(downloads.started.size(), 4u);
    // A failure frees a slot just as a success does. Completing 1 let 3 start, and failing 0 now
    // lets 4 start, which gives the full list of five below.
    downloads.Fail("http://cdn/0");
    EXPECT_EQ(downloads.started, (std::vector<std::string>{"http://cdn/0", "http://cdn/1", "http://cdn/2",
                                                           "http://cdn/3", "http://cdn/4"}));
    downloads.CompleteAll();
    EXPECT_EQ(manager.ActiveDownloads(), 0);
}

TEST_F(DownloadsTest, OneDownloadPerAddressServesEveryAdThatWantsIt) {
    // Three separate ads want the same address: two while it is still loading and one after it has
    // arrived.
    auto first = Ad(), second = Ad(), later = Ad();
    manager.QueueAssetDownload("http://cdn/video", true, first, 2);
    manager.QueueAssetDownload("http://cdn/video", true, second, 2);
    EXPECT_EQ(downloads.started.size(), 1u);
    downloads.Complete("http://cdn/video");
    EXPECT_EQ(first->localContentAssetUrl, "/local/video");
    EXPECT_EQ(second->localContentAssetUrl, "/local/video");
    // Already downloaded: attached at once, nothing fetched.
    manager.QueueAssetDownload("http://cdn/video", true, later, 2);
    EXPECT_EQ(later->localContentAssetUrl, "/local/video");
    EXPECT_EQ(downloads.started.size(), 1u);
}

TEST_F(DownloadsTest, ACreativeWantedAgainWhileWaitingMovesForwardAndTiesGoInOrder) {
    // With a single slot, "busy" takes it and the other three have to wait, so the start order
    // shows the queue order.
    manager.SetMaximumActiveDownloads(1);
    for (const char* url : {"http://cdn/busy", "http://cdn/a", "http://cdn/b", "http://cdn/c"})
        manager.QueueAssetDownload(url, true, Ad(), 2);
    // Now c at 1 passes a and b, which both stay at 2 and so leave in the order they were queued.
    manager.QueueAssetDownload("http://cdn/c", true, Ad(), 2);  // 2 -> 1
    // Each completion starts the next waiting download, which adds a new pending entry while the
    // loop runs. The loop therefore ends only when the waiting queue is drained too.
    downloads.CompleteAll();
    EXPECT_EQ(downloads.started, (std::vector<std::string>{"http://cdn/busy", "http://cdn/c", "http://cdn/a",
                                                           "http://cdn/b"}));
}

TEST_F(DownloadsTest, AFailedAddressIsNotFetchedAgainAndStopEmptiesTheWaitingQueue) {
    // The capture must exist before the failure, or the log line counted below would be missed.
    logtest::EngineLogCapture log;
    manager.SetMaximumActiveDownloads(1);
    auto ad = Ad();
    manager.QueueAssetDownload("http://cdn/broken", false, ad, 2);
    manager.QueueAssetDownload("http://cdn/waiting", false, Ad(), 2);
    // Stopping drops "waiting" but leaves "broken", which already runs, to finish; its failure is
    // still reported and logged.
    manager.StopAllDownloads();
    downloads.Fail("http://cdn/broken");
    EXPECT_EQ(Count(log.Take(), "[CP] Could not download asset http://cdn/broken"), 1u);
    manager.QueueAssetDownload("http://cdn/broken", false, ad, 2);
    // One start in the whole test proves two things: the stopped address did not start when the
    // slot came free, and the failed one was not tried again.
    EXPECT_EQ(downloads.started, std::vector<std::string>{"http://cdn/broken"});
    EXPECT_TRUE(ad->localHostAssetUrl.empty());
    EXPECT_EQ(manager.ActiveDownloads(), 0);
}

// The same manager over the real assets service, against a local server.
class AssetsServiceDownloadsTest : public CrossPromoFixture {
protected:
    // The base set-up comes first because it creates the root folder, the runtime and the data
    // directory that the server and the core services need. The server is listening before the
    // core starts.
    void SetUp() override {
        CrossPromoFixture::SetUp();
        serverRoot = root / "server";
        fs::create_directories(serverRoot);
        handlers = std::make_unique<devserver::AssetsHandlers>(serverRoot.string());
        server = std::make_unique<devserver::LocalServer>();
        handlers->Mount(server->server(), "/c");
        server->OnStop([h = handlers.get()] { h->Stop(); });
        ASSERT_TRUE(server->Start());
        auto config = Lumenor::Configuration::SdkConfiguration::FromText(
            R"({"diagnostics": {"throwExceptions": "false"}, "CoreAssets": {"timeout": 3000}})", "test.json");
        Lumenor::Configuration::SdkConfiguration::SetCurrent(config);
        bool done = false;
        // The callback may come in a later frame, so frames are run until it has set the flag.
        Lumenor::Core::Initialize([&](bool) { done = true; });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
    }
    void TearDown() override {
        // The core services stop while the server is still up, and the base class removes the
        // runtime and the folder last.
        Lumenor::Core::Deinitialize();
        server->Stop();
        CrossPromoFixture::TearDown();
    }
    std::string Url(const std::string& path) { return server->url() + "/c/" + path; }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a request can ask for it.
        std::ofstream(serverRoot / name, std::ios::binary) << bytes;
    }
    // Queues `url` for a new ad and runs frames until the download has ended.
    std::shared_ptr<AdData> Download(const std::string& url) {
        auto ad = std::make_shared<AdData>();
        manager.QueueAssetDownload(url, true, ad, 2);
        // A count of zero means the download ended, not that it succeeded; callers read the ad's
        // local path to tell which.
        EXPECT_TRUE(PumpUntil([&] { return manager.ActiveDownloads() == 0; }));
        return ad;
    }
    // Every file under the test's folder outside the data directory and the server's folder.
    std::vector<fs::path> StrayFiles() {
        std::vector<fs::path> stray;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            // Paths are compared relative to the root: data/x.png is left out, while escape.png
            // directly under the root is reported.
            const auto rel = fs::relative(e.path(), root).string();
            if (e.is_regular_file() && !rel.starts_with("data") && !rel.starts_with("server")) stray.push_back(e.path());
        }
        return stray;
    }

    fs::path serverRoot;
    std::unique_ptr<devserver::AssetsHandlers> handlers;
    std::unique_ptr<devserver::LocalServer> server;
    Manager manager;
};

TEST_F(AssetsServiceDownloadsTest, ACreativeArrivesInTheCacheAndAFailingOrGarbledOneLeavesTheAdNotReady) {
    // The explicit length of 21 takes in the 20 characters and the closing null byte. The bytes
    // only begin like a picture, and the download is still expected to succeed.
    Write("good.png", std::string("\x89PNG fake but served", 21));
    auto good = Download(Url("good.png"));
    ASSERT_FALSE(good->localContentAssetUrl.empty());
    EXPECT_TRUE(fs::exists(good->localContentAssetUrl));
    EXPECT_TRUE(good->localContentAssetUrl.starts_with((root / "data").string()));

    struct Case {
        const char* name;
        std::string path;
    };
    Write("cut.png", std::string(4096, 'x'));
    // Each address differs from the others and from the good one, if only in its query. The
    // manager remembers addresses that arrived or failed, so a repeated one would be answered
    // without a new request.
    const Case failing[] = {{"server error", "good.png?status=500"},
                            {"missing", "absent.png"},
                            {"dropped midway", "cut.png?dropAfter=100"},
                            {"announced longer than sent", "cut.png?extraLength=5000"}};
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        auto ad = Download(Url(c.path));
        EXPECT_TRUE(ad->localContentAssetUrl.empty());
    }
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(AssetsServiceDownloadsTest, HostileAddressesNeverWriteOutsideTheCache) {
    Write("x.png", "bytes");
    // The list mixes plain and percent-encoded parent steps, a climb from an existing file,
    // control characters, another scheme and another port. The length of 12 keeps the null byte
    // and the text after it, which a plain literal would lose.
    const std::string hostile[] = {Url("../../../../escape.png"), Url("%2e%2e/%2e%2e/escape.png"),
                                   Url("x.png/../../../../../tmp/escape"), Url("line\nbreak.png"),
                                   Url(std::string("nul\0byte.png", 12)), "file:///etc/passwd",
                                   "http://127.0.0.1:1/../../escape"};
    for (const auto& url : hostile) {
        SCOPED_TRACE(url);
        auto ad = Download(url);
        // Both outcomes are accepted: a refused address leaves the path empty, and a stored one
        // must lie under the data directory.
        if (!ad->localContentAssetUrl.empty()) {
            const auto cache = fs::weakly_canonical(root / "data");
            // Resolving the path first matters, because data/../escape begins with the right
            // folder as text but points outside it.
            const auto where = fs::weakly_canonical(ad->localContentAssetUrl);
            EXPECT_TRUE(where.string().starts_with(cache.string())) << where;
        }
    }
    // This also catches a file written by a download that left its ad without a path.
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(AssetsServiceDownloadsTest, ASlowCreativeArrivesLaterWhileFramesGoOn) {
    Write("slow.png", std::string(2000, 's'));
    auto ad = std::make_shared<AdData>();
    manager.QueueAssetDownload(Url("slow.png?rate=2000"), true, ad, 2);
    // The frames return while the answer is still coming in, so the ad has no path yet and the
    // download still counts as active.
    for (int i = 0; i < 3; ++i) runtime->Frame();
    EXPECT_TRUE(ad->localContentAssetUrl.empty());
    EXPECT_EQ(manager.ActiveDownloads(), 1);
    EXPECT_TRUE(PumpUntil([&] { return manager.ActiveDownloads() == 0; }));
    EXPECT_FALSE(ad->localContentAssetUrl.empty());
}

}  // namespace
}  // namespace cptest
