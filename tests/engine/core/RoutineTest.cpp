#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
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
    // 0.5 game s at scale 0.5 = 1 real s = frame 61; 0.5 real s = frame 31.
    EXPECT_EQ(h->log, (V{"realtime@31", "seconds@61"}));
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
