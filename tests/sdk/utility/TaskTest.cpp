/*
 * Tests coroutine tasks driven by hand: a TaskCompletionSource supplies the awaited task, and
 * completing it resumes the waiting coroutine inside that same call, so no threads or waits are
 * needed. The helper coroutines record their progress or count their live frames.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/utility/Task.h"

using Lumenor::Utility::Task;
using Lumenor::Utility::TaskCompletionSource;

namespace {

// The parts are taken by value so that the coroutine frame owns them while suspended; the log must
// outlive the frame.
Task<int> Sum(std::vector<Task<int>> parts, std::vector<std::string>* log) {
    int sum = 0;
    for (auto& part : parts) {
        log->push_back("wait");
        sum += co_await std::move(part);
    }
    log->push_back("done");
    co_return sum;
}

Task<void> Throws(Task<int> first) {
    co_await std::move(first);
    throw std::runtime_error("broken");
}

// Counts live frames: a wait that can never end must not outlive what it waits on.
struct Tracker {
    int* live;
    explicit Tracker(int* l) : live(l) { ++*live; }
    Tracker(const Tracker&) = delete;
    ~Tracker() { --*live; }
};
// The tracker lives in the coroutine frame, so the count drops when the frame is destroyed.
Task<int> Holds(int* live, Task<int> inner) {
    Tracker t(live);
    co_return co_await std::move(inner);
}

TEST(TaskTest, CoroutinesResumeInOrderWhenTheirTasksComplete) {
    TaskCompletionSource<int> a, b;
    std::vector<std::string> log;
    auto sum = Sum({a.GetTask(), Task<int>::FromResult(10), b.GetTask()}, &log);
    EXPECT_EQ(log, (std::vector<std::string>{"wait"})) << "runs up to its first unfinished wait";
    EXPECT_FALSE(sum.IsCompleted());
    // Sum is still suspended on the first part, so this result is kept until its turn. Completing
    // a then runs the rest at once: 1 + 10 + 100 = 111.
    b.TrySetResult(100);
    EXPECT_FALSE(sum.IsCompleted()) << "still waiting for the first part";
    a.TrySetResult(1);
    ASSERT_TRUE(sum.IsCompleted());
    EXPECT_EQ(sum.Result(), 111);
    EXPECT_EQ(log.back(), "done");
    EXPECT_FALSE(a.TrySetResult(2)) << "a task completes once";
}

TEST(TaskTest, ErrorsFaultTheTaskAndReachWaiters) {
    TaskCompletionSource<int> source;
    auto task = Throws(source.GetTask());
    std::string seen;
    task.ContinueWith([&](const Task<void>& t) {
        try {
            t.Result();
        } catch (const std::exception& e) {
            seen = e.what();
        }
    });
    source.TrySetResult(1);
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(seen, "broken");

    int live = 0;
    TaskCompletionSource<int> failing;
    auto waiting = Holds(&live, failing.GetTask());
    failing.TrySetException(std::make_exception_ptr(std::logic_error("no")));
    EXPECT_TRUE(waiting.IsFaulted());
    EXPECT_THROW(waiting.Result(), std::logic_error);
    // The frame is gone once the coroutine has faulted, even though the task still holds the
    // error.
    EXPECT_EQ(live, 0);
}

TEST(TaskTest, AWaitNobodyCanEndIsFreedWithItsSource) {
    int live = 0;
    Task<int> outer;
    {
        TaskCompletionSource<int> source;
        // The outer task outlives the source, which shows that holding a task does not keep the
        // suspended frame alive.
        outer = Holds(&live, source.GetTask());
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0) << "the waiting frame went with the only source that could resume it";
    EXPECT_FALSE(outer.IsCompleted());

    TaskCompletionSource<int> kept;
    auto done = Holds(&live, kept.GetTask());
    kept.TrySetResult(5);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(done.Result(), 5);
    EXPECT_THROW(Task<int>().Result(), std::logic_error)
        << "reading an unfinished task is a programming error";
}

}  // namespace
