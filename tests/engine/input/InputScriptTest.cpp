/*
 * Drives input from small JSON-lines scripts and checks which frame each pointer action lands in.
 * A typical test parses the text, hands the script to a Runtime as a system, steps frames and
 * reads the static Input state after each one. Lines start either at a time or on a traced event,
 * so the event tests write to Trace between frames. Captured trace records serve as evidence where
 * the script is expected to log something.
 */
#include <gtest/gtest.h>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"

using namespace engine;

// Each text holds one faulty line, and the message must name that line. Blank lines count too: the
// text that opens with two of them reports s.txt:3.
TEST(InputScript, BadLinesAreRefusedWithFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"at\":1,\"do\":\"tap\",\"x\":0.5,\"y\":0.5}\nnot json", "s.txt:2: not a JSON object"},
        {"{\"do\":\"tap\",\"x\":0.5,\"y\":0.5}", "s.txt:1: give exactly one of \"at\" and \"on\""},
        {"{\"at\":1,\"on\":\"x\",\"do\":\"tap\",\"x\":0,\"y\":0}", "s.txt:1: give exactly one of \"at\" and \"on\""},
        {"{\"at\":-1,\"do\":\"tap\",\"x\":0,\"y\":0}", "s.txt:1: \"at\" must be a time in seconds"},
        {"{\"at\":1,\"do\":\"swipe\",\"x\":0,\"y\":0}", "s.txt:1: unknown action \"swipe\""},
        {"{\"at\":1,\"do\":\"tap\"}", "s.txt:1: needs \"x\" and \"y\" (0..1) or a \"target\""},
        {"{\"at\":1,\"do\":\"drag\",\"from\":[0,0]}", "s.txt:1: a drag needs \"from\" and \"to\" as [x, y]"},
        {"\n\n{\"on\":\"a\",\"times\":0,\"do\":\"tap\",\"x\":0,\"y\":0}", "s.txt:3: \"times\" must be a count"},
        {"{\"on\":\"a\",\"skip\":-1,\"do\":\"tap\",\"x\":0,\"y\":0}", "s.txt:1: \"skip\" must be a count"},
        {"{\"on\":\"a\",\"skip\":0.5,\"do\":\"tap\",\"x\":0,\"y\":0}", "s.txt:1: \"skip\" must be a count"},
        {"{\"at\":1,\"skip\":1,\"do\":\"tap\",\"x\":0,\"y\":0}", "s.txt:1: \"skip\" counts events: it needs \"on\""},
    };
    for (const Case& c : cases) {
        // A new runtime and script for each case keep one refused text from influencing the next.
        Runtime rt;
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, "s.txt", &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(InputScript, TapAtTimePressesThenReleasesOnTheNextFrame) {
    Runtime rt;
    auto script = std::make_unique<InputScript>();
    // Script coordinates are fractions of the screen: on 200 by 100, (0.25, 0.5) becomes the pixel
    // (50, 50).
    InputScript::SetScreenSize([] { return Vector2(200, 100); });
    std::string error;
    ASSERT_TRUE(script->Parse("{\"at\":0.5,\"do\":\"tap\",\"x\":0.25,\"y\":0.5}", "s", &error)) << error;
    // Parsing has to come first, because script gives up its ownership here.
    rt.AddSystem(std::move(script));
    int downFrame = -1, upFrame = -1;
    // A frame advances time by 1/60 s, so 0.5 s falls on frame 30 and sixty frames leave ample
    // room for the release.
    for (int i = 0; i < 60; ++i) {
        rt.Frame();
        if (Input::GetMouseButtonDown(0)) {
            downFrame = Time::frameCount();
            EXPECT_FLOAT_EQ(Input::mousePosition().x, 50);
            EXPECT_FLOAT_EQ(Input::mousePosition().y, 50);
        }
        if (Input::GetMouseButtonUp(0)) upFrame = Time::frameCount();
    }
    EXPECT_EQ(downFrame, 30);  // first frame whose real time reaches 0.5 s
    EXPECT_EQ(upFrame, 31);
}

TEST(InputScript, DragMovesFromStartToEndOverItsDuration) {
    Runtime rt;
    auto script = std::make_unique<InputScript>();
    InputScript::SetScreenSize([] { return Vector2(100, 100); });
    std::string error;
    ASSERT_TRUE(script->Parse(R"({"at":0,"do":"drag","from":[0.1,0.5],"to":[0.9,0.5],"duration":0.5})", "s", &error));
    rt.AddSystem(std::move(script));
    std::vector<float> xs;
    bool released = false;
    for (int i = 0; i < 60 && !released; ++i) {
        rt.Frame();
        // The release frame is sampled as well: the button no longer counts as held there, yet
        // that sample carries the end point, 0.9 x 100 = 90.
        if (Input::GetMouseButton(0) || Input::GetMouseButtonUp(0)) xs.push_back(Input::mousePosition().x);
        released = Input::GetMouseButtonUp(0);
    }
    ASSERT_TRUE(released);
    EXPECT_FLOAT_EQ(xs.front(), 10);
    EXPECT_FLOAT_EQ(xs.back(), 90);
    // Neighbouring samples may be equal, but the pointer must not move backwards on its way.
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i], xs[i - 1]);
    EXPECT_GE(xs.size(), 30u);  // about 0.5 s of frames
}

TEST(InputScript, OnEventTapsAfterTheDelayAndHonoursTimes) {
    Runtime rt;
    auto script = std::make_unique<InputScript>();
    std::string error;
    ASSERT_TRUE(script->Parse(R"({"on":"onBombReady","delay":0.1,"times":1,"do":"tap","x":0.5,"y":0.5})", "s", &error));
    rt.AddSystem(std::move(script));
    rt.Frames(10);
    Trace::Write("hub", {{"event", "onBombReady"}});
    int downs = 0, firstDown = -1;
    for (int i = 0; i < 40; ++i) {
        // The first tap shows at i = 5 (frame 16), so this second event comes well after it. The
        // 20 frames left are more than the 6 that the delay takes, so a tap beyond the limit would
        // be seen.
        if (i == 20) Trace::Write("hub", {{"event", "onBombReady"}});  // over the limit
        rt.Frame();
        if (Input::GetMouseButtonDown(0)) {
            ++downs;
            if (firstDown < 0) firstDown = Time::frameCount();
        }
    }
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(firstDown, 16);  // raised at 10/60 s; 0.1 s later is frame 16
}

// Two lines on the same event: the first acts on its first occurrence only, the second lets
// two pass and then acts once, at its own point.
TEST(InputScript, SkipLetsTheFirstEventsPassBeforeALineActs) {
    Runtime rt;
    auto script = std::make_unique<InputScript>();
    InputScript::SetScreenSize([] { return Vector2(100, 100); });
    std::string error;
    // The two lines tap at different x positions, 10 and 90 pixels, so the recorded position tells
    // which line acted.
    ASSERT_TRUE(script->Parse("{\"on\":\"shown\",\"times\":1,\"do\":\"tap\",\"x\":0.1,\"y\":0.5}\n"
                              "{\"on\":\"shown\",\"skip\":2,\"times\":1,\"do\":\"tap\",\"x\":0.9,\"y\":0.5}",
                              "s", &error))
        << error;
    rt.AddSystem(std::move(script));
    std::vector<std::pair<int, float>> downs;  // frame, x
    for (int i = 1; i <= 40; ++i) {
        // The event is written before the frame runs and the lines have no delay, so a tap shows
        // in the same frame: the event at i = 5 is seen as frame 5.
        if (i == 5 || i == 15 || i == 25 || i == 35) Trace::Write("screen", {{"event", "shown"}});
        rt.Frame();
        if (Input::GetMouseButtonDown(0)) downs.emplace_back(Time::frameCount(), Input::mousePosition().x);
    }
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0], std::make_pair(5, 10.f));   // the first event
    EXPECT_EQ(downs[1], std::make_pair(25, 90.f));  // the third, once two have passed; not the fourth
}

namespace {
// Counts captured records of type "log" whose serialised JSON contains the given text anywhere.
// The callers below pass a piece of the message, not a level. A record without a type falls back
// to an empty one and is not counted.
int CountLogLines(const std::string& level) {
    int n = 0;
    for (const auto& line : Trace::captured()) {
        if (line.value("type", "") == "log" && line.dump().find(level) != std::string::npos) ++n;
    }
    return n;
}
}  // namespace

// Each line's missing target is warned about, and the warning is itself a "log" event: the
// script's own doing must not set off its lines again, or they double every frame.
TEST(InputScript, WhatAnActionTracesDoesNotSetOffTheScriptAgain) {
    Runtime rt;
    Trace::StartCapture();
    auto script = std::make_unique<InputScript>();
    std::string error;
    ASSERT_TRUE(script->Parse("{\"on\":\"log\",\"do\":\"tap\",\"target\":\"A\"}\n"
                              "{\"on\":\"log\",\"do\":\"tap\",\"target\":\"B\"}",
                              "s", &error))
        << error;
    rt.AddSystem(std::move(script));
    // This single warning sets off both lines, and each warns once about its missing target, which
    // makes 2. The sixteen frames give any repetition time to show up in the count.
    Debug::LogWarning("from the game");
    rt.Frames(16);
    EXPECT_EQ(CountLogLines("no target named"), 2);
    // Capture is static state, so it is switched off again before the next test.
    Trace::StopCapture();
}

TEST(InputScript, EventsThatKeepSettingOffActionsAreRefusedWithOneError) {
    Runtime rt;
    Trace::StartCapture();
    auto script = std::make_unique<InputScript>();
    std::string error;
    // The 100 s delay is far longer than the four frames below, so triggered taps stay pending and
    // can only pile up.
    ASSERT_TRUE(script->Parse(R"({"on":"ping","delay":100,"do":"tap","x":0.5,"y":0.5})", "s", &error));
    rt.AddSystem(std::move(script));
    for (int frame = 0; frame < 4; ++frame) {
        // Every frame writes as many events as the limit allows pending, so four frames offer four
        // times the limit. The error must still appear once, not once per refused event or per
        // frame.
        for (std::size_t i = 0; i < InputScript::kMaxTriggeredPending; ++i) Trace::Write("hub", {{"event", "ping"}});
        rt.Frame();
    }
    EXPECT_EQ(CountLogLines("further events are ignored"), 1);
    Trace::StopCapture();
}

// Many taps due at once are pressed on the first frame and released on the next, and the frames
// after cost nothing: a frame's work is what is due, not what the script holds (taken one by one
// from the middle of a list, 200,000 finished actions took minutes).
TEST(InputScript, ManyActionsDueAtOnceAllHappenInTheirFrames) {
    Runtime rt;
    constexpr int kTaps = 200000;
    std::string text;
    for (int i = 0; i < kTaps; ++i) text += "{\"at\":0,\"do\":\"tap\",\"x\":0.5,\"y\":0.5}\n";
    // This tap is not due within the ten frames, so the script still holds an unfinished action
    // while the later frames are sampled.
    text += R"({"at":1000,"do":"tap","x":0.5,"y":0.5})";
    auto script = std::make_unique<InputScript>();
    std::string error;
    ASSERT_TRUE(script->Parse(text, "s", &error)) << error;
    rt.AddSystem(std::move(script));
    std::vector<std::string> frames;
    for (int i = 0; i < 10; ++i) {
        rt.Frame();
        // The order of the tests matters: a press frame also counts as held, so the edges are
        // asked for first and "held" is left for a frame with neither.
        frames.push_back(Input::GetMouseButtonDown(0) ? "down" : Input::GetMouseButtonUp(0) ? "up" : Input::GetMouseButton(0) ? "held" : "-");
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"down", "up", "-", "-", "-", "-", "-", "-", "-", "-"}));
}

// Load must fail with a distinct message for a directory, an endless device and a missing path.
// /dev/zero delivers bytes without end and has no useful file size, so the limit has to hold for
// what is actually read; an unlimited read would not finish.
TEST(InputScript, FilesThatAreNotScriptsAreRefused) {
    Runtime rt;
    const std::string dir = ::testing::TempDir();
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {dir, "cannot read input script '" + dir + "' (it is a directory)"},
        {"/dev/zero", "cannot read input script '/dev/zero' (larger than 64 MB)"},
        {dir + "/no-such-script.jsonl", "cannot read input script '" + dir + "/no-such-script.jsonl'"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(script.Load(c.path, &error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
}
