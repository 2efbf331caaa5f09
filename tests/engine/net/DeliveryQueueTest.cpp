/*
 * Tests the delivery queue end to end, against a real HTTP server on this machine and a queue file
 * in a temporary directory. A round of delivery has three steps: Pump starts requests, WaitIdle
 * lets the HTTP work finish, and a runtime frame lets the queue act on the answers and moves the
 * clock that retries wait for. The server records what it accepts by identity, so the tests can
 * tell a resend from a second copy. The last test runs the sender as a separate process and kills
 * it between the server's recording of a batch and its answer.
 */
#include "engine/net/DeliveryQueue.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/net/HttpClient.h"
#include "tests/engine/net/DeliveryTestChannel.h"
#include "tests/engine/net/ChildProcess.h"
#include "tests/engine/net/LoopbackServer.h"

namespace {

using engine::net::DeliveryQueue;
using engine::net::HttpClient;

// A server that remembers what it accepted by identity, as a real report endpoint does.
struct RecordingServer {
    // Guards the records and settings below, which the request handlers use on the server's
    // threads.
    std::mutex mutex;
    std::map<std::string, int> accepted;      // identity -> event number
    std::map<std::string, int> timesSeen;     // identity -> deliveries, resends included
    std::vector<std::string> idempotencyKeys;  // of single-item posts
    // Both endpoints count this down; a refused request leaves no trace in the records.
    int failNext = 0;                         // answer 500 to this many requests
    std::function<void()> onBatch;            // runs after recording, before answering
    // Declared last so that it is destroyed first, while the mutex and maps its handlers use still
    // exist.
    net_test::LoopbackServer http;

    // Registers both endpoints before the server starts. The handlers capture this, so the object
    // has to stay where it was built.
    RecordingServer() {
        http.server().Post("/batch", [this](const httplib::Request& req, httplib::Response& res) {
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex);
                if (failNext > 0) {
                    --failNext;
                    res.status = 500;
                    return;
                }
                const auto batch = nlohmann::json::parse(req.body);
                for (const auto& e : batch["events"]) {
                    const std::string id = e["id"];
                    ++timesSeen[id];
                    // emplace leaves an existing entry alone, so a resend raises timesSeen but
                    // adds nothing to accepted.
                    accepted.emplace(id, e["event"]["n"].get<int>());
                }
                // Copied under the lock and called after it is released. The kill test's hook
                // blocks until the test has read accepted under this same mutex, so calling it
                // with the lock held would stall both sides until the hook times out.
                hook = onBatch;
            }
            if (hook) hook();
            res.set_content("{}", "application/json");
        });
        http.server().Post("/one", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            if (failNext > 0) {
                --failNext;
                res.status = 503;
                return;
            }
            // A single item carries its identity in this header, while a batch carries one per
            // event in the body.
            idempotencyKeys.push_back(req.get_header_value("Idempotency-Key"));
            res.set_content("{}", "application/json");
        });
        http.Start();
    }
};

class DeliveryQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, which is why the string is not const and
        // is read again afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "crashcar-delivery-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir = pattern;
    }
    void TearDown() override {
        // Ends the runtime before its files go; a queue local to the test body has already been
        // destroyed by then.
        runtime.reset();
        std::filesystem::remove_all(dir);
    }
    // Pumps and runs frames of `step` seconds until the channel is empty or `frames` ran.
    void Drain(DeliveryQueue& queue, std::string_view channel, int frames = 50, double step = 1.0 / 60) {
        // May return with items left, so callers check Count themselves. The default 50 frames of
        // 1/60 s cover about 0.83 s, less than the first back-off of 1 s, so tests that expect
        // retries pass a larger step.
        for (int i = 0; i < frames && queue.Count(channel) > 0; ++i) {
            queue.Pump();
            HttpClient::WaitIdle(20);
            runtime->Frame(step);
        }
    }
    std::string QueueFile() const { return (dir / "queue.sqlite").string(); }

    std::filesystem::path dir;
    // Optional so that TearDown can end it early; in_place builds it along with the fixture.
    std::optional<engine::Runtime> runtime{std::in_place};
    RecordingServer server;
};

TEST_F(DeliveryQueueTest, AnItemStaysUntilA2xxAnswerAndIsResentWithTheSameIdentity) {
    DeliveryQueue queue(QueueFile());
    ASSERT_TRUE(queue.persistent());
    queue.DefineChannel({.name = "one"});
    const std::string id = queue.Enqueue("one", server.http.Url("/one"), R"({"impression":1})");
    ASSERT_FALSE(id.empty());
    // Two refusals, then success: the item has to live through two failed attempts.
    server.failNext = 2;

    queue.Pump();
    HttpClient::WaitIdle(20);
    runtime->Frame();
    EXPECT_EQ(queue.Count("one"), 1u);  // 503: kept
    // The retry waits for its back-off (1 s after the first failure) on the runtime's clock.
    queue.Pump();
    // No frame has run since the failure was handled, so the clock stands still and nothing may be
    // sent.
    EXPECT_EQ(queue.InFlight(), 0u);
    Drain(queue, "one", 50, 0.5);
    EXPECT_EQ(queue.Count("one"), 0u);
    // Refused requests record no key, so one entry means one accepted delivery, and its key must
    // be the identity Enqueue returned.
    ASSERT_EQ(server.idempotencyKeys.size(), 1u);
    EXPECT_EQ(server.idempotencyKeys[0], id);
}

TEST_F(DeliveryQueueTest, HeldChannelsWaitAndPurgedItemsAreNeverSent) {
    DeliveryQueue queue(QueueFile());
    auto channel = delivery_test::BatchChannel(3);
    channel.held = true;
    queue.DefineChannel(channel);
    for (int i = 0; i < 7; ++i) queue.Enqueue("events", server.http.Url("/batch"), delivery_test::Event(i));
    // Items remain, so this runs the full 20 frames and gives a held channel every chance to send
    // by mistake.
    Drain(queue, "events", 20);
    EXPECT_EQ(queue.Count("events"), 7u);
    EXPECT_TRUE(server.accepted.empty());

    queue.SetHeld("events", false);
    Drain(queue, "events", 20);
    EXPECT_EQ(queue.Count("events"), 0u);
    EXPECT_EQ(server.accepted.size(), 7u);

    queue.Enqueue("events", server.http.Url("/batch"), delivery_test::Event(99));
    // Purged before any Pump, so event 99 has had no chance to leave.
    queue.Purge("events");
    Drain(queue, "events", 5);
    EXPECT_EQ(server.accepted.size(), 7u);
    // A channel that was not defined refuses the item, and an empty identity tells the caller so.
    EXPECT_EQ(queue.Enqueue("nochannel", server.http.Url("/batch"), "{}"), "");
}

TEST_F(DeliveryQueueTest, ItemsSurviveReopeningAndAnUnusableFileFallsBackToMemory) {
    {
        // The inner scopes close one queue before the next opens the same file, as a restart
        // would.
        DeliveryQueue queue(QueueFile());
        queue.DefineChannel(delivery_test::BatchChannel());
        queue.Enqueue("events", server.http.Url("/batch"), delivery_test::Event(1));
        queue.Enqueue("events", server.http.Url("/batch"), delivery_test::Event(2));
    }
    {
        DeliveryQueue queue(QueueFile());
        queue.DefineChannel(delivery_test::BatchChannel());
        const auto items = queue.Items("events");
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[1].body, delivery_test::Event(2));
    }
    std::filesystem::create_directories(dir / "garbage");
    {
        std::FILE* f = std::fopen((dir / "garbage" / "q").c_str(), "w");
        std::fputs("this is not a database, not at all, not even a little bit", f);
        std::fclose(f);
    }
    DeliveryQueue broken((dir / "garbage" / "q").string());
    // The file cannot be used as a database, yet the queue still accepts and counts items;
    // persistent() is how a caller learns they will not outlive the process.
    EXPECT_FALSE(broken.persistent());
    broken.DefineChannel(delivery_test::BatchChannel());
    EXPECT_FALSE(broken.Enqueue("events", server.http.Url("/batch"), delivery_test::Event(3)).empty());
    EXPECT_EQ(broken.Count("events"), 1u);
}

// A server that never answers 2xx must not let a channel grow without bound: beyond its cap
// the oldest items go, counted, with one warning and one trace line however many follow; the
// cap holds across a restart with a smaller cap, and what is left is sent as usual.
TEST_F(DeliveryQueueTest, AFullChannelDropsItsOldestItemsCountedAndReportedOnce) {
    engine::Trace::StartCapture();
    int warnings = 0;
    // Counts the warnings that mention a full channel. The handler refers to a local variable, so
    // it is removed before the test ends.
    auto counting = engine::Debug::logMessageReceived().Add([&](engine::LogType type, const std::string& text) {
        warnings += type == engine::LogType::Warning && text.find("is full") != std::string::npos;
    });
    auto bodies = [](const std::vector<engine::net::DeliveryItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.body);
        return out;
    };
    {
        DeliveryQueue queue(QueueFile());
        auto channel = delivery_test::BatchChannel(3);
        channel.maxItems = 5;
        queue.DefineChannel(channel);
        queue.DefineChannel({.name = "other", .held = true});  // another channel keeps its own
        queue.Enqueue("other", server.http.Url("/one"), "{}");
        // Far more failures than the loop can use up, so items leave the channel by being dropped
        // and not by being delivered.
        server.failNext = 1000;
        for (int i = 0; i < 12; ++i) {
            queue.Enqueue("events", server.http.Url("/batch"), delivery_test::Event(i));
            queue.Pump();
            HttpClient::WaitIdle(20);
            runtime->Frame(0.5);
        }
        // Twelve items against a cap of five: events 0 to 6 are dropped and 7 to 11 stay, oldest
        // first.
        EXPECT_EQ(queue.Count("events"), 5u);
        EXPECT_EQ(queue.Dropped("events"), 7u);
        EXPECT_EQ(queue.Count("other"), 1u);
        EXPECT_EQ(queue.Dropped("other"), 0u);
        EXPECT_EQ(bodies(queue.Items("events")),
                  (std::vector<std::string>{delivery_test::Event(7), delivery_test::Event(8), delivery_test::Event(9),
                                            delivery_test::Event(10), delivery_test::Event(11)}));
    }
    {
        DeliveryQueue queue(QueueFile());
        auto channel = delivery_test::BatchChannel(3);
        channel.maxItems = 2;
        queue.DefineChannel(channel);  // a smaller cap trims what the file kept
        // The count starts afresh with each queue object: trimming five items to two gives 3,
        // without the 7 dropped before.
        EXPECT_EQ(queue.Dropped("events"), 3u);
        EXPECT_EQ(bodies(queue.Items("events")),
                  (std::vector<std::string>{delivery_test::Event(10), delivery_test::Event(11)}));
        server.failNext = 0;
        Drain(queue, "events", 400, 0.5);
        EXPECT_EQ(queue.Count("events"), 0u);
    }
    std::set<int> accepted;
    for (auto& [id, n] : server.accepted) accepted.insert(n);
    EXPECT_EQ(accepted, (std::set<int>{10, 11}));
    int dropLines = 0;
    for (const auto& line : engine::Trace::captured())
        if (line["type"] == "delivery" && line["event"] == "dropped") ++dropLines;
    EXPECT_EQ(dropLines, 2);  // once per channel and queue, not once per dropped item
    // Two queue objects each dropped items from this channel, so each warned once.
    EXPECT_EQ(warnings, 2);
    engine::Debug::logMessageReceived().Remove(counting);
    engine::Trace::StopCapture();
}

using net_test::StartChild;
using net_test::WaitChild;

TEST_F(DeliveryQueueTest, AProcessKilledMidSendLosesNothingAndResendsTheSameIdentities) {
    const std::string url = server.http.Url("/batch");
    std::mutex m;
    std::condition_variable cv;
    bool batchArrived = false, childKilled = false;
    // The first batch is recorded by the server, then the sender is killed before it can
    // hear the answer: the worst moment for a queue.
    server.onBatch = [&] {
        // Runs on a server thread. The first batch waits here, leaving the child without an
        // answer; later batches return at once because batchArrived stays set. The 20 second limit
        // frees the thread if the test stops early.
        std::unique_lock lock(m);
        if (batchArrived) return;
        batchArrived = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(20), [&] { return childKilled; });
    };
    // The child puts events 0 to 9 into the same queue file the second run will open.
    const pid_t child = StartChild({DELIVERY_CHILD, QueueFile(), url, "0", "10"});
    ASSERT_GT(child, 0);
    {
        std::unique_lock lock(m);
        // Testing the flag covers a batch that arrives before this wait begins.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return batchArrived; }));
    }
    // SIGKILL cannot be caught, so the child gets no chance to save or clean up.
    kill(child, SIGKILL);
    // Waits until the process is really gone, so the two runs do not have the file open together.
    const int status = WaitChild(child);
    EXPECT_TRUE(WIFSIGNALED(status));
    std::map<std::string, int> firstBatch;
    {
        std::lock_guard lock(server.mutex);
        firstBatch = server.accepted;
    }
    {
        std::lock_guard lock(m);
        // Set under the lock the hook waits with, so the wake-up cannot slip in between its check
        // and its sleep.
        childKilled = true;
    }
    cv.notify_all();
    // One batch of four was recorded; the other six events had not been accepted when the child
    // died.
    ASSERT_EQ(firstBatch.size(), 4u);

    // A second run finds the ten events (the first batch still unconfirmed), sends them and
    // adds five of its own.
    const pid_t second = StartChild({DELIVERY_CHILD, QueueFile(), url, "10", "5"});
    ASSERT_GT(second, 0);
    const int secondStatus = WaitChild(second);
    ASSERT_TRUE(WIFEXITED(secondStatus));
    // The child returns 0 when its channel is empty, so this also shows that nothing was left
    // behind.
    EXPECT_EQ(WEXITSTATUS(secondStatus), 0);

    std::lock_guard lock(server.mutex);
    std::map<int, int> copiesOfEvent;
    // Counts identities per event number. An event resent under a new identity would show 2 here,
    // and a lost one would be missing from the 15.
    for (const auto& [id, n] : server.accepted) ++copiesOfEvent[n];
    ASSERT_EQ(copiesOfEvent.size(), 15u);
    for (const auto& [n, copies] : copiesOfEvent) EXPECT_EQ(copies, 1) << "event " << n;
    // The unconfirmed batch came again under the identities it had.
    for (const auto& [id, n] : firstBatch) EXPECT_EQ(server.timesSeen[id], 2) << "event " << n;
}

}  // namespace
