/*
 * Checks the game clock by running frames of known length and comparing what a counting behaviour
 * saw inside its hooks with what Time reports between frames. A frame lasts 1/60 real second
 * unless a length is passed to it.
 */
#include <gtest/gtest.h>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {
// Copies the clock inside the hooks because deltaTime reads differently there: the step length in
// FixedUpdate, the frame length after the frame.
struct StepCounter : Behaviour {
    int fixedSteps = 0;
    int updates = 0;
    float lastFixedDelta = 0, lastFixedTime = 0, lastUpdateTime = 0;
    void FixedUpdate() override {
        ++fixedSteps;
        lastFixedDelta = Time::deltaTime();
        lastFixedTime = Time::time();
    }
    void Update() override {
        ++updates;
        lastUpdateTime = Time::time();
    }
};

StepCounter* MakeCounter() { return GameObject::Create("counter")->AddComponent<StepCounter>(); }
}  // namespace

// Steps per real second are timeScale / fixedDelta: 0.2 / 0.004 = 50, but 0.2 / 0.02 = 10.
TEST(Time, FixedStepsPerRealSecond) {
    struct Case {
        float timeScale, fixedDelta;
        int expectedPerSecond;
    } cases[] = {
        {1.f, 0.02f, 50},
        {0.2f, 0.004f, 50},  // slow motion scales the step with it: still 50 per real second
        {0.2f, 0.02f, 10},
        {1.f, 0.01f, 100},
        {0.f, 0.02f, 0},
    };
    for (const Case& c : cases) {
        Runtime rt;
        auto* counter = MakeCounter();
        Time::SetTimeScale(c.timeScale);
        Time::SetFixedDeltaTime(c.fixedDelta);
        rt.Frame();  // the scale takes effect from this frame on
        int before = counter->fixedSteps;
        rt.RunFor(3.0);
        int per = (counter->fixedSteps - before) / 3;
        // The tolerance of 1 covers a step falling just outside the measured window and the
        // integer division above.
        EXPECT_NEAR(per, c.expectedPerSecond, 1) << "scale " << c.timeScale << " step " << c.fixedDelta;
    }
}

TEST(Time, ValuesInsideAndOutsideFixedStep) {
    Runtime rt;
    auto* counter = MakeCounter();
    rt.Frames(6);  // 0.1 s
    EXPECT_FLOAT_EQ(counter->lastFixedDelta, 0.02f);
    EXPECT_NEAR(counter->lastUpdateTime, 0.1f, 1e-5);
    EXPECT_NEAR(counter->lastFixedTime, 0.1f, 1e-5);
    // 6 / 60 = 0.1 s holds five steps of 0.02 s, the last one at 0.1.
    EXPECT_EQ(counter->fixedSteps, 5);
    EXPECT_NEAR(Time::deltaTime(), 1.f / 60.f, 1e-6);
    EXPECT_EQ(Time::frameCount(), 6);
}

TEST(Time, ScaleZeroStopsGameTimeButNotUpdates) {
    Runtime rt;
    auto* counter = MakeCounter();
    rt.Frames(3);
    Time::SetTimeScale(0.f);
    float t0 = Time::time();
    int fixed0 = counter->fixedSteps;
    rt.Frames(30);
    EXPECT_FLOAT_EQ(Time::time(), t0);
    EXPECT_EQ(Time::deltaTime(), 0.f);
    EXPECT_EQ(counter->fixedSteps, fixed0);
    // 3 frames before the stop and 30 after it; the unscaled clocks below cover all 33, or 0.55 s.
    EXPECT_EQ(counter->updates, 33);
    EXPECT_NEAR(Time::unscaledTime(), 33.f / 60.f, 1e-4);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 33.f / 60.f, 1e-4);
}

TEST(Time, NegativeScaleIgnoredAndDeltaCapped) {
    Runtime rt;
    Time::SetTimeScale(-1.f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    auto* counter = MakeCounter();
    rt.Frame(2.0);  // a long hitch: game time advances at most maximumDeltaTime
    EXPECT_NEAR(Time::deltaTime(), Time::maximumDeltaTime(), 1e-6);
    // The cast rounds down, so one extra step is allowed at the boundary.
    EXPECT_LE(counter->fixedSteps, static_cast<int>(Time::maximumDeltaTime() / 0.02f) + 1);
}
