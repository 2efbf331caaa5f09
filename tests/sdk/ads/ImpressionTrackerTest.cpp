// Impression reporting: what a record carries and where it goes, the lifetime-revenue events,
// and delivery against a local server that is down, fails, is slow or accepts, across a
// killed process, and never without consent.

#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/net/DeliveryQueue.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "sdk/ads/mopub/AdImpressionTracker.h"
#include "tests/engine/net/ChildProcess.h"
#include "tests/sdk/ads/AdsTestSupport.h"
#include "tests/sdk/ads/ImpressionServer.h"

using namespace Quarrow::HyperCasual;
using ads_test::ImpressionServer;
using engine::net::DeliveryQueue;
using engine::net::HttpClient;

namespace {

// Checks the impression tracker end to end against a loopback HTTP server: a tracked impression
// becomes a record in the shared delivery queue, and the queue posts it as frames run. SetUp
// supplies the server's address, Make creates the tracker with a given consent, and Run or
// RunUntilDrained advance virtual time while real requests finish in between. The server fills its
// maps on its own threads, so tests read them under its mutex. The kill test uses child processes
// sharing a data directory instead of the fixture.
nlohmann::json Impression(int n) {
    return {{"id", "imp-" + std::to_string(n)}, {"adunit_format", "Rewarded Video"}, {"publisher_revenue", 0.01}};
}

struct TrackerFixture : ::testing::Test {
    ImpressionServer server;
    ads_test::FakeServices services;
    engine::Runtime rt;
    AdImpressionTracker* tracker = nullptr;

    void SetUp() override {
        server.http.Start();
        services.local[AdImpressionTracker::kServerSetting] = server.Base();
        services.local["appId"] = "crashcar-test";
    }
    // Binds the services before the component exists and sets consent before Initialize. Settings
    // put into services.local before this call therefore apply, which is how the fault test gives
    // each round its own server address.
    void Make(bool consent = true) {
        services.Bind();
        tracker = engine::GameObject::Create("AdImpressionTracker")->AddComponent<AdImpressionTracker>();
        tracker->SetConsent(consent);
        tracker->Initialize();
    }
    std::size_t Queued() { return DeliveryQueue::Shared().Count(AdImpressionTracker::kChannel); }
    // Runs frames of `step` virtual seconds, letting each frame's requests finish.
    void Run(double seconds, double step = 0.5) {
        // The step sets the number of frames: Run(20) makes 40 frames of 0.5 s. WaitIdle waits in
        // real time, so a request begun in one frame can finish before virtual time moves on.
        for (double t = 0; t < seconds; t += step) {
            rt.Frame(step);
            HttpClient::WaitIdle(10);
        }
    }
    void RunUntilDrained(double maxSeconds = 600) {
        // The limit keeps a queue that never empties from hanging the test. The loop then just
        // ends, so callers must check the queue or the server afterwards.
        for (double t = 0; t < maxSeconds && Queued() > 0; t += 1) Run(1, 1);
    }
};

TEST_F(TrackerFixture, ARecordCarriesItsFieldsAndGoesToItsMediationsPath) {
    Make();
    tracker->TrackImpression(Impression(1), "MoPub", 0.01);
    tracker->TrackImpression(Impression(2), "IronSource", 0.01);
    RunUntilDrained();
    std::lock_guard lock(server.mutex);
    ASSERT_EQ(server.records.size(), 2u);
    const auto& r = server.records[0];
    EXPECT_EQ(r["id"], "imp-1");
    EXPECT_EQ(r["ad_mediation"], "MoPub");
    EXPECT_EQ(r["app_id"], "crashcar-test");
    EXPECT_EQ(r["appsflyer_id"], "device-1");
    EXPECT_EQ(r["server_version"], "v1");
    EXPECT_FALSE(r["event_timestamp"].get<std::string>().empty());
    EXPECT_FALSE(r["request_timestamp"].get<std::string>().empty());
    EXPECT_EQ(server.paths, (std::vector<std::string>{"/send-data/v1", "/send-data/ironsource/v1"}));
    // A record that names no mediation gets the IronSource path, so that path is the default.
    EXPECT_EQ(AdImpressionTracker::EndpointFor(nlohmann::json::object()), server.Base() + "/send-data/ironsource/v1");
}

TEST_F(TrackerFixture, LifetimeRevenueAnnouncesEachThresholdOnceAndEndsAtTheLast) {
    Make();
    // One call can cross several thresholds: 0.35 passes 0.1, 0.2 and 0.3 but not 0.4. The total
    // grows by the argument, not by the 0.01 in the record's publisher_revenue field.
    tracker->TrackImpression(Impression(1), "MoPub", 0.35);
    EXPECT_EQ(services.events, (std::vector<std::string>{"once:ad_revenue_over_0_1", "once:ad_revenue_over_0_2",
                                                         "once:ad_revenue_over_0_3"}));
    services.events.clear();
    tracker->TrackImpression(Impression(2), "MoPub", 5);  // past every threshold
    tracker->TrackImpression(Impression(3), "MoPub", 5);
    EXPECT_EQ(services.events, (std::vector<std::string>{"once:ad_revenue_over_0_4", "once:ad_revenue_over_0_5",
                                                         "once:ad_revenue_over_1", "once:ad_revenue_over_2"}));
    EXPECT_EQ(engine::Settings::GetString("HC_LIFETIME_REVENUE"), "10.35");
    tracker->TrackImpression(Impression(4), "MoPub");  // no revenue given: nothing added
    EXPECT_DOUBLE_EQ(tracker->GetLifetimeRevenue(), 10.35);

    auto* again = engine::GameObject::Create("Again")->AddComponent<AdImpressionTracker>();
    again->Initialize();  // the next start reads it back
    EXPECT_DOUBLE_EQ(again->GetLifetimeRevenue(), 10.35);
    // With a comma the stored text is not a valid number, and the total restarts at 0 instead of
    // keeping the leading 1.
    engine::Settings::SetString("HC_LIFETIME_REVENUE", "1,5");
    again->Initialize();
    EXPECT_DOUBLE_EQ(again->GetLifetimeRevenue(), 0);
}

TEST_F(TrackerFixture, NothingIsLostOrDuplicatedWhenTheServerIsDownFailsOrIsSlow) {
    enum class Fault { Down, Fail500, Slow, None };
    for (Fault fault : {Fault::Down, Fault::Fail500, Fault::Slow, Fault::None}) {
        SCOPED_TRACE(static_cast<int>(fault));
        ImpressionServer s;
        s.http.Start();
        // The port is saved while the server still runs, because the Down round must later reopen
        // the same address: the tracker was set up with it.
        const int port = s.http.port();
        services.local[AdImpressionTracker::kServerSetting] = s.Base();
        Make();
        if (fault == Fault::Down) s.http.Stop();
        if (fault == Fault::Fail500) s.mode = ImpressionServer::Mode::Fail500;
        if (fault == Fault::Slow) s.mode = ImpressionServer::Mode::Slow;
        for (int i = 0; i < 3; ++i) tracker->TrackImpression(Impression(i), "MoPub", 0.01);
        // Twenty virtual seconds give the queue time to try and fail. The slow and healthy servers
        // may already have taken records by then, so the next check covers just the two refusing
        // faults.
        Run(20);
        if (fault == Fault::Down || fault == Fault::Fail500) {
            EXPECT_EQ(Queued(), 3u);  // kept while the server cannot take them
            EXPECT_EQ(s.AcceptedCount(), 0u);
        }
        ImpressionServer* target = &s;
        ImpressionServer revived;
        if (fault == Fault::Down) {  // the server comes back on the same address
            revived.http.server().bind_to_port("127.0.0.1", port);
            std::thread([&] { revived.http.server().listen_after_bind(); }).detach();
            while (!revived.http.server().is_running()) std::this_thread::yield();
            target = &revived;
        }
        // The failing server recovers here, but the slow one stays slow, so its records must drain
        // although each answer takes 300 ms.
        target->mode = fault == Fault::Slow ? ImpressionServer::Mode::Slow : ImpressionServer::Mode::Accept;
        RunUntilDrained();
        EXPECT_EQ(Queued(), 0u);
        std::lock_guard lock(target->mutex);
        EXPECT_EQ(target->acceptedImpressionIds.size(), 3u);
        for (auto& [id, copies] : target->acceptedImpressionIds) EXPECT_EQ(copies, 1) << id;
        if (fault == Fault::Fail500) {  // refused records come again under their identities
            int resent = 0;
            for (auto& [identity, n] : target->timesSeen) resent += n > 1;
            EXPECT_GE(resent, 1);
            // Three identities for three records: a retry that made up a new identity would raise
            // this number, and the server could no longer recognise the resend.
            EXPECT_EQ(target->timesSeen.size(), 3u);
        }
        if (fault == Fault::Down) revived.http.server().stop();
        // The queue is shared between rounds, so each round ends with it empty and its tracker
        // destroyed before the next Make.
        engine::Object::DestroyImmediate(tracker->gameObject());
    }
}

TEST_F(TrackerFixture, WithoutConsentNothingIsSentUntilItIsGiven) {
    Make(false);
    tracker->TrackImpression(Impression(1), "MoPub", 0.01);
    Run(30);
    {
        std::lock_guard lock(server.mutex);
        // The server counts an identity before it decides how to answer, so an empty map means
        // that no post arrived at all, not merely that none was accepted.
        EXPECT_TRUE(server.timesSeen.empty());
    }
    EXPECT_EQ(Queued(), 1u);
    tracker->SetConsent(true);
    RunUntilDrained();
    EXPECT_EQ(server.AcceptedCount(), 1u);
}

TEST_F(TrackerFixture, RecordsLeftInTheOldStoredListMoveToTheQueue) {
    nlohmann::json mopub = Impression(7);
    mopub["ad_mediation"] = "MoPub";
    // The first entry names MoPub and the second names no mediation, so the two must leave by
    // different paths.
    engine::Settings::SetString("MP_IMP_LIST", nlohmann::json::array({mopub, Impression(8)}).dump());
    Make();
    EXPECT_FALSE(engine::Settings::HasKey("MP_IMP_LIST"));
    RunUntilDrained();
    std::lock_guard lock(server.mutex);
    EXPECT_EQ(server.paths, (std::vector<std::string>{"/send-data/v1", "/send-data/ironsource/v1"}));

    // Text cut off in the middle cannot be parsed. The key must still go away, or each start would
    // meet the same broken list.
    engine::Settings::SetString("MP_IMP_LIST", "[{\"broken\"");
    tracker->Initialize();
    EXPECT_FALSE(engine::Settings::HasKey("MP_IMP_LIST"));
}

using net_test::StartChild;
using net_test::WaitChild;

TEST(ImpressionKillTest, AProcessKilledMidSendLosesNothingAndTheServerSeesNoDuplicate) {
    ImpressionServer server;
    server.http.Start();
    // The process id keeps parallel runs apart, and remove_all clears what an earlier run with the
    // same id may have left.
    const auto dir = std::filesystem::temp_directory_path() / ("crashcar-impressions-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::mutex m;
    std::condition_variable cv;
    bool arrived = false, killed = false;
    // The first impression is recorded, then the sender dies before it hears the answer.
    server.onAccept = [&] {
        std::unique_lock lock(m);
        if (arrived) return;
        arrived = true;
        cv.notify_all();
        // The answer is held back here, after the server has recorded the impression, so the child
        // cannot learn of the success. The 20 s limit frees the server thread if the test stops
        // early.
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return killed; });
    };
    const pid_t child = StartChild({IMPRESSION_CHILD, dir.string(), server.Base(), "0", "6"});
    ASSERT_GT(child, 0);
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return arrived; }));
    }
    // SIGKILL cannot be caught, so the child gets no chance to save anything; what survives was
    // already in the data directory.
    kill(child, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(WaitChild(child)));
    {
        std::lock_guard lock(m);
        killed = true;
    }
    cv.notify_all();

    // The second child adds impressions 6 and 7 and inherits the leftovers through the directory.
    // It exits with 0 only when the whole queue is empty, so 6 + 2 = 8 ids must have arrived.
    const pid_t second = StartChild({IMPRESSION_CHILD, dir.string(), server.Base(), "6", "2"});

    ASSERT_GT(second, 0);
    const int status = WaitChild(second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::lock_guard lock(server.mutex);
    ASSERT_EQ(server.acceptedImpressionIds.size(), 8u);
    for (auto& [id, copies] : server.acceptedImpressionIds) EXPECT_EQ(copies, 1) << id;
    // The unconfirmed first one came again under the identity it had.
    int resent = 0;
    for (auto& [identity, times] : server.timesSeen) resent += times > 1;
    // Only the record whose answer was held may arrive twice. A higher number would mean that
    // confirmed records were sent again.
    EXPECT_EQ(resent, 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
