/*
 * Pins down when a call handed to Scheduler runs, in what order calls run and which of them Cancel
 * can reach. A new call becomes pending at the next update and runs at the first update where its
 * delay has passed in real time. Callbacks write to a shared log, where an entry such as a@61
 * gives the frame in which the call ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/core/Scheduler.h"

namespace {

class SchedulerTest : public ::testing::Test {
protected:
    engine::Runtime rt;
    std::vector<std::string> log;
    // The text is copied into the callback and the frame is read when it runs, not when it is
    // made. It also holds the fixture pointer, so it must not outlive the test.
    auto Note(std::string s) {
        return [this, s] { log.push_back(s + "@" + std::to_string(engine::Time::frameCount())); };
    }
};

// Runs a callback from its Update, to schedule from inside a frame.
class Caller : public engine::Behaviour {
public:
    std::function<void()> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

TEST_F(SchedulerTest, RunsAfterRealTimeEvenInSlowMotion) {
    rt.Frame();  // frame 1, real 1/60
    // At scale 0.2 one second of game time would take 300 frames of 1/60 s; the call is expected
    // after 60, which proves that the delay ignores the time scale.
    engine::Time::SetTimeScale(0.2f);
    Scheduler::Schedule(Note("a"), 1.f, "");
    rt.Frames(59);  // real time 1.0: one second has not passed yet
    EXPECT_TRUE(log.empty());
    rt.Frame();  // frame 61: 1 s after scheduling
    EXPECT_EQ(log, std::vector<std::string>{"a@61"});
    EXPECT_EQ(Scheduler::count(), 0);
}

TEST_F(SchedulerTest, ZeroDelayRunsInTheNextUpdateNeverInTheCaller) {
    rt.Frame();
    Scheduler::Schedule(Note("now"), 0.f, "");
    // A negative delay acts like zero and does not move the call ahead of the one scheduled before
    // it.
    Scheduler::Schedule(Note("negative"), -3.f, "");
    EXPECT_TRUE(log.empty());
    rt.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"now@2", "negative@2"}));
}

TEST_F(SchedulerTest, CallScheduledByACallWaitsForTheFollowingUpdate) {
    rt.Frame();
    Scheduler::Schedule(
        [&] {
            log.push_back("outer");
            Scheduler::Schedule(Note("inner"), 0.f, "");
        },
        0.f, "");
    // The inner call is due at once but is left for frame 3. If one update also ran what its own
    // calls add, a call that reschedules itself with zero delay would never let the update end.
    rt.Frame();
    EXPECT_EQ(log, std::vector<std::string>{"outer"});
    rt.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner@3"}));
}

TEST_F(SchedulerTest, CallScheduledInUpdateWithZeroDelayRunsNextFrame) {
    auto* caller = engine::GameObject::Create("caller")->AddComponent<Caller>();
    // Update runs in both frames, so the flag limits the test to a single scheduled call.
    bool once = false;
    caller->onUpdate = [&] {
        if (once) return;
        once = true;
        Scheduler::Schedule(Note("fromUpdate"), 0.f, "");
    };
    rt.Frame();
    EXPECT_TRUE(log.empty());
    rt.Frame();
    EXPECT_EQ(log, std::vector<std::string>{"fromUpdate@2"});
}

TEST_F(SchedulerTest, SameFrameCallsRunInSchedulingOrder) {
    rt.Frame();
    // Due at the same update although scheduled with different delays at different times.
    Scheduler::Schedule(Note("long"), 0.5f, "");
    rt.Frames(15);  // 0.25 s later
    // This is frame 16. A delay of 0.25 s is 15 frames, so "short" falls due in frame 31 together
    // with "long" (1 + 30), while 0.1 s is 6 frames and puts "shorter" in frame 22.
    Scheduler::Schedule(Note("short"), 0.25f, "");
    Scheduler::Schedule(Note("shorter"), 0.1f, "");
    rt.Frames(15);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "shorter@22");
    EXPECT_EQ(log[1], "long@31");
    EXPECT_EQ(log[2], "short@31");
}

TEST_F(SchedulerTest, CancelDropsTheFirstPendingCallWithTheTagOnly) {
    rt.Frame();
    Scheduler::Schedule(Note("x1"), 1.f, "X");
    Scheduler::Schedule(Note("y"), 1.f, "Y");
    // The tag is used twice so that Cancel has a choice: x1 was scheduled first and is dropped, x2
    // still runs.
    Scheduler::Schedule(Note("x2"), 1.f, "X");
    Scheduler::Schedule(Note("untagged"), 1.f, "");
    rt.Frame();  // now pending
    EXPECT_TRUE(Scheduler::Cancel("X"));
    EXPECT_FALSE(Scheduler::Cancel("Z"));
    rt.RunFor(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"y@61", "x2@61", "untagged@61"}));
    EXPECT_FALSE(Scheduler::Cancel("X"));  // nothing left
}

TEST_F(SchedulerTest, CallsScheduledSinceTheLastUpdateCannotBeCancelled) {
    rt.Frame();
    Scheduler::Schedule(Note("fresh"), 0.5f, "T");
    EXPECT_FALSE(Scheduler::Cancel("T"));
    rt.Frame();
    Scheduler::Schedule(Note("fresher"), 0.5f, "T");
    EXPECT_TRUE(Scheduler::Cancel("T"));   // drops "fresh", the only pending one
    EXPECT_FALSE(Scheduler::Cancel("T"));  // "fresher" is not pending yet
    rt.RunFor(1.0);
    // It was scheduled in frame 2, and 0.5 s is 30 frames, hence frame 32.
    EXPECT_EQ(log, std::vector<std::string>{"fresher@32"});
}

TEST_F(SchedulerTest, ARunningCallCanCancelALaterOneOfTheSameUpdate) {
    rt.Frame();
    Scheduler::Schedule(
        [&] {
            log.push_back("first");
            // Both calls became pending in this update, so the later one can still be found and
            // removed before its turn.
            EXPECT_TRUE(Scheduler::Cancel("later"));
        },
        0.f, "");
    Scheduler::Schedule(Note("second"), 0.f, "later");
    rt.Frame();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST_F(SchedulerTest, AFailingCallDoesNotStopTheOthers) {
    rt.Frame();
    // The exception must end inside the scheduler: it may neither leave Frame nor keep the next
    // call from running.
    Scheduler::Schedule([] { throw std::runtime_error("boom"); }, 0.f, "");
    Scheduler::Schedule(Note("after"), 0.f, "");
    rt.Frame();
    EXPECT_EQ(log, std::vector<std::string>{"after@2"});
}

TEST(SchedulerRuntime, AFreshRuntimeHasNothingPending) {
    int runs = 0;
    {
        engine::Runtime rt;
        Scheduler::Schedule([&] { ++runs; }, 0.5f, "");
        // The count includes a call that no update has taken up yet, although Cancel could not
        // reach it at this point.
        EXPECT_EQ(Scheduler::count(), 1);
    }
    engine::Runtime rt;
    EXPECT_EQ(Scheduler::count(), 0);
    rt.RunFor(1.0);
    EXPECT_EQ(runs, 0);
}

}  // namespace
