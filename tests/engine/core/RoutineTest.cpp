#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
struct Host : Behaviour {
    std::vector<std::string> log;
    bool flag = false;
    int fixedSeen = 0;
    void FixedUpdate() override { ++fixedSeen; }

    void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount())); }

    Routine Frames() {
        Mark("start");
        co_await NextFrame();
        Mark("next");
        co_await NextFrame();
        Mark("next");
    }
    Routine Seconds(double s) {
        co_await WaitForSeconds(s);
        Mark("seconds");
    }
    Routine Realtime(double s) {
        co_await WaitForSecondsRealtime(s);
        Mark("realtime");
    }
    Routine Until() {
        co_await WaitUntil([this] { return flag; });
        Mark("until");
    }
    Routine EndOfFrame() {
        co_await WaitForEndOfFrame();
        Mark("eof");
    }
    Routine Fixed() {
        co_await WaitForFixedUpdate();
        log.push_back("fixed after " + std::to_string(fixedSeen));
    }
    Routine Child() {
        Mark("child-start");
        co_await NextFrame();
        Mark("child-end");
    }
    Routine Parent() {
        Mark("parent-start");
        co_await Child();
        Mark("parent-end");
    }
    Routine Forever() {
        for (;;) {
            co_await NextFrame();
            Mark("tick");
        }
    }
};

Host* MakeHost() { return GameObject::Create("host")->AddComponent<Host>(); }
using V = std::vector<std::string>;
}  // namespace

TEST(Routines, BodyRunsToFirstWaitAtStartThenOncePerFrame) {
    Runtime rt;
    auto* h = MakeHost();
    h->StartCoroutine(h->Frames());
    EXPECT_EQ(h->log, (V{"start@0"}));
    rt.Frames(3);
    EXPECT_EQ(h->log, (V{"start@0", "next@1", "next@2"}));
}

TEST(Routines, WaitForSecondsIsScaledAndRealtimeIsNot) {
    Runtime rt;
    auto* h = MakeHost();
    rt.Frame();
    Time::SetTimeScale(0.5f);
    h->StartCoroutine(h->Seconds(0.5));
    h->StartCoroutine(h->Realtime(0.5));
    rt.RunFor(2.0);
    // 0.5 game s at scale 0.5 = 1 real s, counted from the end of frame 1 = frame 62;
    // 0.5 real s from the request = frame 31.
    EXPECT_EQ(h->log, (V{"realtime@31", "seconds@62"}));
}

TEST(Routines, ZeroSecondsResumesNextFrameAndScaleZeroNever) {
    Runtime rt;
    auto* h = MakeHost();
    rt.Frame();
    h->StartCoroutine(h->Seconds(0));
    rt.Frame();
    EXPECT_EQ(h->log, (V{"seconds@2"}));
    Time::SetTimeScale(0.f);
    h->StartCoroutine(h->Seconds(0.1));
    rt.Frames(100);
    EXPECT_EQ(h->log.size(), 1u);
}

TEST(Routines, UntilEndOfFrameFixedAndNested) {
    Runtime rt;
    auto* h = MakeHost();
    h->StartCoroutine(h->Until());
    h->StartCoroutine(h->EndOfFrame());
    h->StartCoroutine(h->Parent());
    rt.Frame();
    EXPECT_EQ(h->log, (V{"parent-start@0", "child-start@0", "child-end@1", "parent-end@1", "eof@1"}));
    h->flag = true;
    rt.Frame();
    EXPECT_EQ(h->log.back(), "until@2");
    h->log.clear();
    h->StartCoroutine(h->Fixed());
    int seenAtStart = h->fixedSeen;
    rt.Frames(3);
    ASSERT_EQ(h->log.size(), 1u);
    EXPECT_EQ(h->log[0], "fixed after " + std::to_string(seenAtStart + 1));
}

TEST(Routines, DeactivationAndDestructionStopRoutinesButDisablingDoesNot) {
    Runtime rt;
    auto* h = MakeHost();
    h->StartCoroutine(h->Forever());
    rt.Frames(2);
    h->SetEnabled(false);
    rt.Frames(2);
    EXPECT_EQ(h->log.size(), 4u);  // still ticking while disabled
    h->gameObject()->SetActive(false);
    rt.Frames(2);
    EXPECT_EQ(h->log.size(), 4u);
    h->gameObject()->SetActive(true);
    rt.Frames(2);
    EXPECT_EQ(h->log.size(), 4u);  // not restarted
    h->StartCoroutine(h->Forever());
    rt.Frame();
    EXPECT_EQ(h->log.size(), 5u);
    Object::Destroy(h->gameObject());
    rt.Frames(3);  // the frame after destruction must not resume into freed memory
}

TEST(Routines, StopCoroutineAndStartOnInactiveObject) {
    Runtime rt;
    auto* h = MakeHost();
    Coroutine c = h->StartCoroutine(h->Forever());
    EXPECT_TRUE(c.isRunning());
    rt.Frame();
    h->StopCoroutine(c);
    EXPECT_FALSE(c.isRunning());
    rt.Frames(3);
    EXPECT_EQ(h->log.size(), 1u);
    h->gameObject()->SetActive(false);
    Coroutine none = h->StartCoroutine(h->Forever());
    EXPECT_FALSE(none.isRunning());
}

TEST(Routines, RoutineMayStopItsOwnObject) {
    Runtime rt;
    auto* h = MakeHost();
    struct Self : Behaviour {
        int after = 0;
        Routine Run() {
            co_await NextFrame();
            gameObject()->SetActive(false);  // stops this very routine while it runs
            ++after;
            co_await NextFrame();
            ++after;
        }
    };
    auto* s = h->gameObject()->AddComponent<Self>();
    s->StartCoroutine(s->Run());
    rt.Frames(4);
    EXPECT_EQ(s->after, 1);
}

// A routine that stops another one listed before it must not make the runtime skip the
// routine listed after it.
TEST(Routines, StoppingAnEarlierRoutineSkipsNoOther) {
    enum class How { StopCoroutine, Deactivate, DestroyImmediate };
    for (How how : {How::StopCoroutine, How::Deactivate, How::DestroyImmediate}) {
        Runtime rt;
        auto* victim = MakeHost();
        auto* killer = MakeHost();
        auto* bystander = MakeHost();
        Coroutine victimRun = victim->StartCoroutine(victim->Forever());
        struct Killer : Behaviour {
            std::function<void()> act;
            Routine Run() {
                co_await NextFrame();
                act();
            }
        };
        auto* k = killer->gameObject()->AddComponent<Killer>();
        k->act = [&] {
            if (how == How::StopCoroutine)
                victim->StopCoroutine(victimRun);
            else if (how == How::Deactivate)
                victim->gameObject()->SetActive(false);
            else
                Object::DestroyImmediate(victim->gameObject());
        };
        k->StartCoroutine(k->Run());
        bystander->StartCoroutine(bystander->Forever());
        rt.Frames(3);
        EXPECT_EQ(bystander->log, (V{"tick@1", "tick@2", "tick@3"})) << static_cast<int>(how);
    }
}

// WaitForSeconds counts from the end of the frame it was asked in: a long frame right after
// the request does not eat into the wait.
TEST(Routines, WaitForSecondsCountsFromTheEndOfTheFrame) {
    struct Case {
        double nextFrameLength;  // real seconds between the request's frame and the next one
        double wait;
        int expectedFrame;
    } cases[] = {
        {1.0 / 60.0, 0.0, 2},   // zero: the next frame
        {1.0 / 60.0, 0.5, 32},  // 30 frames counted from frame 2
        {0.25, 0.5, 32},        // the long frame 2 is not part of the wait
        {0.25, 0.2, 14},        // a wait shorter than the long frame still counts from its end
    };
    for (const Case& c : cases) {
        Runtime rt;
        auto* h = MakeHost();
        rt.Frame();
        h->StartCoroutine(h->Seconds(c.wait));
        rt.Frame(c.nextFrameLength);
        rt.Frames(40);
        EXPECT_EQ(h->log, (V{"seconds@" + std::to_string(c.expectedFrame)}))
            << "after " << c.nextFrameLength << " s, wait " << c.wait;
    }
}

// A routine's body runs when it is started, not when it is made: a routine that is refused
// (inactive object) never runs, and one started later runs from then on.
TEST(Routines, BodyRunsOnlyOnceStarted) {
    Runtime rt;
    auto* h = MakeHost();
    Routine later = h->Frames();
    EXPECT_TRUE(h->log.empty());
    rt.Frame();
    h->StartCoroutine(std::move(later));
    rt.Frame();
    EXPECT_EQ(h->log, (V{"start@1", "next@2"}));
    h->log.clear();
    h->gameObject()->SetActive(false);
    Debug::SetEcho(false);
    Coroutine refused = h->StartCoroutine(h->Frames());
    Debug::SetEcho(true);
    EXPECT_FALSE(refused.isRunning());
    h->gameObject()->SetActive(true);
    rt.Frames(2);
    EXPECT_TRUE(h->log.empty());
}

// A nested routine that ends without waiting lets its parent go on in the same step.
TEST(Routines, NestedRoutineThatEndsAtOnce) {
    Runtime rt;
    struct Nest : Behaviour {
        std::vector<std::string> log;
        Routine Inner() {
            log.push_back("inner");
            co_return;
        }
        Routine Outer() {
            log.push_back("outer-start");
            co_await Inner();
            log.push_back("outer-after@" + std::to_string(Time::frameCount()));
            co_await NextFrame();
            co_await Inner();
            log.push_back("outer-end@" + std::to_string(Time::frameCount()));
        }
    };
    auto* n = GameObject::Create("n")->AddComponent<Nest>();
    Coroutine c = n->StartCoroutine(n->Outer());
    EXPECT_EQ(n->log, (V{"outer-start", "inner", "outer-after@0"}));
    rt.Frames(2);
    EXPECT_EQ(n->log, (V{"outer-start", "inner", "outer-after@0", "inner", "outer-end@1"}));
    EXPECT_FALSE(c.isRunning());
}

// A condition that throws ends its routine with a logged error; the frame and the other
// routines go on.
TEST(Routines, ThrowingConditionEndsOnlyItsRoutine) {
    Runtime rt;
    auto* h = MakeHost();
    struct Bad : Behaviour {
        bool after = false;
        Routine Run() {
            co_await WaitUntil([]() -> bool { throw std::runtime_error("bad condition"); });
            after = true;
        }
    };
    auto* b = h->gameObject()->AddComponent<Bad>();
    std::vector<std::string> errors;
    auto token = Debug::logMessageReceived().Add([&](LogType t, const std::string& m) {
        if (t == LogType::Error) errors.push_back(m);
    });
    Debug::SetEcho(false);
    Coroutine bad = b->StartCoroutine(b->Run());
    h->StartCoroutine(h->Forever());
    rt.Frames(3);
    Debug::SetEcho(true);
    Debug::logMessageReceived().Remove(token);
    EXPECT_FALSE(b->after);
    EXPECT_FALSE(bad.isRunning());
    EXPECT_EQ(h->log, (V{"tick@1", "tick@2", "tick@3"}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad condition"), std::string::npos);
}

namespace {
struct Invoker : Behaviour {
    std::vector<int> calls;
    void Ping() { calls.push_back(Time::frameCount()); }
};
ENGINE_COMPONENT(Invoker, Behaviour) {
    type.Method("Ping", &Invoker::Ping);
}
}  // namespace

// Invoke counts its delay in game seconds from the request; CancelInvoke drops what is due.
TEST(Routines, InvokeRunsAfterTheDelayAndCancelDropsIt) {
    Runtime rt;
    auto* inv = GameObject::Create("i")->AddComponent<Invoker>();
    rt.Frame();
    inv->Invoke("Ping", 0.5f);  // time 1/60: due at 31/60, frame 31
    inv->Invoke("Ping", 0.f);   // the next frame
    rt.Frames(40);
    EXPECT_EQ(inv->calls, (std::vector<int>{2, 31}));
    inv->calls.clear();
    inv->Invoke("Ping", 0.1f);
    rt.Frame();
    inv->CancelInvoke();
    rt.Frames(20);
    EXPECT_TRUE(inv->calls.empty());
}
