/*
 * Exercises ThreadUtility's two halves: handing callbacks to the main thread, and running methods
 * on worker threads. On the main thread a callback runs at once; from another thread it waits in a
 * queue until the main thread calls InvokeAwaitingCallbacks. Workers are judged mostly by the
 * lines they log, a start, an optional error and a result, read after Join. The dispatcher's state
 * outlives a single test, so the fixture resets it and registers the current thread as the main
 * one before each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "engine/core/Runtime.h"
#include "sdk/utility/ThreadUtility.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

using Lumenor::Utility::AsyncThreadMethod;
using Lumenor::Utility::TaskCanceledException;
using Lumenor::Utility::ThreadAbortException;
using Lumenor::Utility::ThreadMethod;
using Lumenor::Utility::ThreadUtility;

namespace {

class ThreadUtilityTest : public ::testing::Test {
protected:
    // The thread id is set after the reset, so the reset cannot undo it. The test body runs on
    // this same thread and therefore counts as the main thread.
    void SetUp() override {
        { engine::Runtime fresh; }  // tearing a runtime down resets the dispatcher
        ThreadUtility::SetMainThreadId();
    }
    // As a member it is constructed before SetUp runs. Take also empties the capture, so each call
    // returns just the lines logged since the previous one.
    logtest::EngineLogCapture log;
};

TEST_F(ThreadUtilityTest, MainThreadRunsAtOnceAndWarnsUntilTheFirstDispatch) {
    int ran = 0;
    ThreadUtility::ExecuteOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "ran before ExecuteOnMainThread returned";
    ThreadUtility::ExecuteOnMainThread([&] { ++ran; });
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 2u) << "one warning per call before the first dispatch";
    EXPECT_EQ(lines[0].type, engine::LogType::Warning);
    EXPECT_NE(lines[0].text.find("ThreadUtility.InvokeAwaitingCallbacks"), std::string::npos);

    // One dispatch, even with nothing queued, is enough to end the warnings.
    ThreadUtility::InvokeAwaitingCallbacks();
    ThreadUtility::ExecuteOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 3);
    EXPECT_TRUE(log.Take().empty());
    // A null callback must be accepted quietly; the test passes if this call simply returns.
    ThreadUtility::ExecuteOnMainThread(nullptr);
}

TEST_F(ThreadUtilityTest, QueuedCallbacksRunAtTheNextDispatchInQueueOrderAndNoneIsLost) {
    ThreadUtility::InvokeAwaitingCallbacks();
    constexpr int kThreads = 4, kPerThread = 500;
    // Needs no lock: the callbacks that fill it run inside InvokeAwaitingCallbacks on this thread,
    // not on the producers.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> started{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            EXPECT_FALSE(ThreadUtility::IsMainThread());
            ++started;
            // The callback takes t and i by value because it may run after this loop has moved on
            // or its thread has ended.
            for (int i = 0; i < kPerThread; ++i)
                ThreadUtility::ExecuteOnMainThread([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    // Dispatch while the producers are still queueing.
    while (started < kThreads) std::this_thread::yield();
    for (int i = 0; i < 50; ++i) ThreadUtility::InvokeAwaitingCallbacks();
    for (auto& p : producers) p.join();
    // With the producers joined nothing more can be queued, so this one dispatch has to deliver
    // all that is left.
    ThreadUtility::InvokeAwaitingCallbacks();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
        // Order is checked within one producer only; how the producers interleave is left open.
        EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
    }

    std::vector<std::string> order;
    // A separate thread is needed here, since on the main thread the callbacks would run at once
    // instead of queueing.
    std::thread([&] {
        ThreadUtility::ExecuteOnMainThread([&] { order.push_back("first"); });
        // Placed between two good callbacks to show that a throw neither stops the dispatch nor
        // escapes from it.
        ThreadUtility::ExecuteOnMainThread([&] { throw std::runtime_error("boom"); });
        ThreadUtility::ExecuteOnMainThread([&] { order.push_back("after a failing one"); });
    }).join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the dispatch";
    ThreadUtility::InvokeAwaitingCallbacks();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "after a failing one"}));
}

TEST_F(ThreadUtilityTest, WorkerThreadsLogHowTheyEnded) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* result;
        const char* error;  // expected error line, or null
    };
    const Case cases[] = {
        {"Fine", [] {}, "Success", nullptr},
        {"Abort", [] { throw ThreadAbortException(); }, "Aborted", "Thread aborted while executing Abort"},
        {"Nested",
         [] {
             try {
                 throw ThreadAbortException();
             } catch (...) {
                 // Thrown inside the handler, so the abort being handled travels along as the
                 // nested exception of "outer".
                 std::throw_with_nested(std::runtime_error("outer"));
             }
         },
         "Aborted with nested exception", "Thread aborted with nested exception while executing Nested"},
        {"Broken", [] { throw std::logic_error("bad state"); }, "Unexpected error",
         "Exception while executing thread:\nstd.logic_error: bad state"},
    };
    for (const Case& c : cases) {
        std::atomic<bool> calledBack{false};
        // A plain variable is enough, because the worker writes it before ending and this thread
        // reads it only after Join.
        std::thread::id callbackThread;
        auto worker = ThreadUtility::RunMethodInThread(ThreadMethod(c.name, c.body), [&] {
            callbackThread = std::this_thread::get_id();
            calledBack = true;
        });
        worker->Join();
        EXPECT_FALSE(worker->IsAlive());
        EXPECT_TRUE(calledBack) << c.name;
        // A default id would differ from this thread's too, so it is the calledBack check that
        // proves the callback ran.
        EXPECT_NE(callbackThread, std::this_thread::get_id()) << "the callback runs on the worker";
        std::vector<std::string> texts;
        for (auto& l : log.Take()) texts.push_back(l.text);
        // "Fine" expects two lines, start and result; the failing cases expect three, with the
        // error between them.
        std::vector<std::string> expected{std::string("[Thread / ") + c.name + "] Started"};
        if (c.error) expected.push_back(c.error);
        expected.push_back(std::string("[Thread / ") + c.name + "] Result: " + c.result);
        EXPECT_EQ(texts, expected) << c.name;
    }

    // No target is a failure too: it is reported, the thread still ends with its result line
    // and whoever waits for the callback is not left waiting.
    for (bool async : {false, true}) {
        std::atomic<bool> calledBack{false};
        auto none = async ? ThreadUtility::RunMethodInThreadAsync(nullptr, [&] { calledBack = true; })
                          : ThreadUtility::RunMethodInThread(nullptr, [&] { calledBack = true; });
        none->Join();
        EXPECT_TRUE(calledBack) << "async " << async;
        std::vector<std::string> texts;
        for (auto& l : log.Take()) texts.push_back(l.text);
        // With no target there is no start line, and both the name and the result stay blank.
        EXPECT_EQ(texts, (std::vector<std::string>{"Target method passed to the thread is null",
                                                   "[Thread / ] Result: "}))
            << "async " << async;
    }
}

TEST_F(ThreadUtilityTest, AsyncWorkersWaitForTheirTask) {
    auto cancelled = ThreadUtility::RunMethodInThreadAsync(AsyncThreadMethod("Cancel", [] {
        // The exception is stored before the promise goes away, so the returned future is already
        // complete and rethrows the cancellation when waited on.
        std::promise<void> p;
        p.set_exception(std::make_exception_ptr(TaskCanceledException()));
        return p.get_future();
    }));
    cancelled->Join();
    std::vector<std::string> texts;
    for (auto& l : log.Take()) texts.push_back(l.text);
    // Cancellation shows only in the result line, without an error line of its own.
    EXPECT_EQ(texts, (std::vector<std::string>{"[Thread / Cancel] Started",
                                               "[Thread / Cancel] Result: Async task cancelled."}));

    std::atomic<int> done{0};
    auto ok = ThreadUtility::RunMethodInThreadAsync(
        AsyncThreadMethod("Work", [&] { return std::async(std::launch::async, [&] { ++done; }); }),
        [&] { ++done; });
    ok->Join();
    // One increment comes from the task and one from the callback, so 2 after Join means that both
    // had finished by then.
    EXPECT_EQ(done, 2);
    EXPECT_EQ(log.Take().back().text, "[Thread / Work] Result: Success");
}

}  // namespace
