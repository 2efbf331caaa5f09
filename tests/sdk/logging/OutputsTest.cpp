/*
 * Tests the two outputs directly, with no Logger in front: ConsoleOutput through captured standard
 * output, EngineLogOutput through a captured engine log. In both, a value that is not exactly one
 * severity produces nothing.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "sdk/logging/ConsoleOutput.h"
#include "sdk/logging/EngineLogOutput.h"
#include "tests/sdk/logging/LogCapture.h"

using namespace Lumenor::FilteredLogger;
using Lumenor::FilteredLogger::Output::ConsoleOutput;
using Lumenor::FilteredLogger::Output::EngineLogOutput;

namespace {

TEST(ConsoleOutputTest, WritesOneLineForExactlyOneSeverity) {
    ConsoleOutput output;
    struct Case {
        std::int32_t severity;
        bool written;
    };
    // The combined values 3 and 7 are refused just like 0. An accepted severity gives two lines,
    // because the calls with and without a context both print the bare text, and priority 9 leaves
    // no trace.
    for (Case c :
         {Case{1, true}, Case{2, true}, Case{4, true}, Case{0, false}, Case{7, false}, Case{3, false}}) {
        testing::internal::CaptureStdout();
        output.Log("hello", 0, static_cast<Severity>(c.severity));
        output.Log("ctx", 9, static_cast<Severity>(c.severity), nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.written ? "hello\nctx\n" : "") << "severity " << c.severity;
    }
}

TEST(EngineLogOutputTest, MapsSeveritiesToEngineLevelsOneEntryEach) {
    engine::Runtime runtime;
    logtest::EngineLogCapture capture;
    EngineLogOutput output;
    auto* object = engine::GameObject::Create("Target");
    output.Log("info", 0, Severity::Info);
    output.Log("warn", 0, Severity::Warning, nullptr);
    output.Log("error", 0, Severity::Error, object);
    // All and None correspond to no single engine level, so both overloads drop them and the count
    // stays at three.
    output.Log("dropped", 0, Severity::All);
    output.Log("dropped", 0, Severity::None, object);
    auto lines = capture.Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].type, engine::LogType::Log);
    EXPECT_EQ(lines[1].type, engine::LogType::Warning);
    EXPECT_EQ(lines[1].text, "warn");
    EXPECT_EQ(lines[2].type, engine::LogType::Error);
    EXPECT_EQ(lines[2].text, "error");
}

}  // namespace
