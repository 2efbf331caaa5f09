/*
 * Checks how SdkConfiguration reads its JSON, from the shipped file or from text, and how it
 * answers bad input. A document that cannot be used as a whole leaves no nodes, while a fault
 * inside one node leaves that node in place with its defaults; either way one error is logged. The
 * last test holds on to node and property objects across a reload, to show that they are updated
 * in place and that the listeners of changed nodes are told. Error counts come from an
 * EngineLogCapture, whose Take empties it, so each count covers what was logged since the previous
 * one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sdk/core/SdkConfiguration.h"
#include "sdk/logging/Log.h"
#include "sdk/logging/LoggerConfiguratorConfigNode.h"
#include "sdk/utility/Application.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

using Lumenor::Configuration::SdkConfiguration;
using Lumenor::FilteredLoggerConfigurator::LoggerConfiguratorConfigNode;

namespace {

// Builds depth objects inside one another around the number 1: Nested(2) gives {"a":{"a":1}}.
std::string Nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    for (int i = 0; i < depth; ++i) s += "}";
    return s;
}

TEST(SdkConfigurationTest, TheShippedFileHasTheLoggerAndDiagnosticsNodes) {
    logtest::EngineLogCapture log;
    auto config = SdkConfiguration::FromFile();
    EXPECT_TRUE(config->IsValid());
    auto logger = config->GetNode<LoggerConfiguratorConfigNode>("logger");
    ASSERT_TRUE(logger);
    // This is the largest signed 32-bit value, the filter a node has when none narrows it. The bad
    // input cases below expect the same number as the default.
    EXPECT_EQ(logger->TypeFilter(), 2147483647);
    EXPECT_EQ(config->GetNode("diagnostics")->GetProperty("throwExceptions")->Value(), "false");
    EXPECT_TRUE(log.Take().empty());
}

TEST(SdkConfigurationTest, BadInputGivesOneErrorAndDefaults) {
    // Fetches the logger before the capture starts, so that anything its first use might log is
    // not counted against the single line expected for each case.
    Lumenor::Log::GetLogger();
    logtest::EngineLogCapture log;
    struct Case {
        std::string text;
        const char* errorPart;
        bool loggerNodeKept;  // a "logger" node with defaults exists afterwards
    };
    // The first four texts fail as whole documents, so no "logger" node comes out of them. The
    // other four are proper JSON objects whose fault lies within the node, which therefore still
    // exists. In the last one, 99999999999 is a whole number but exceeds 2147483647, hence the
    // range message.
    const Case cases[] = {
        {"not json at all", "is not valid JSON", false},
        {"", "is not valid JSON", false},
        {Nested(200), "is nested deeper than 64 levels", false},
        {"[1, 2]", "must hold a JSON object", false},
        {R"({"logger": 5})", "node 'logger': must be a JSON object", true},
        {R"({"logger": {"releaseBuildFilterSettings": {"typeFilter": "all"}}})",
         "node 'logger': 'releaseBuildFilterSettings.typeFilter' must be a whole number", true},
        {R"({"logger": {"customCategories": [{"category": 3}]}})",
         "'customCategories[0].category' must be a string", true},
        {R"({"logger": {"releaseBuildFilterSettings": {"typeFilter": 99999999999}}})",
         "must be a whole number in range", true},
    };
    for (const Case& c : cases) {
        auto config = SdkConfiguration::FromText(c.text);
        auto lines = log.Take();
        ASSERT_EQ(lines.size(), 1u) << c.text.substr(0, 60);
        EXPECT_EQ(lines[0].type, engine::LogType::Error);
        EXPECT_NE(lines[0].text.find(c.errorPart), std::string::npos) << lines[0].text;
        auto node = config->GetNode<LoggerConfiguratorConfigNode>("logger");
        EXPECT_EQ(static_cast<bool>(node), c.loggerNodeKept) << c.text.substr(0, 60);
        if (node) {
            EXPECT_EQ(node->TypeFilter(), 2147483647) << "defaults kept";
        }
    }
    // Exactly at the limit is fine.
    auto deep = SdkConfiguration::FromText("{\"x\":" + Nested(63) + "}");
    // Nested(63) brings 63 levels and the object around it one more, which makes exactly 64.
    EXPECT_TRUE(deep->IsValid());
    EXPECT_TRUE(log.Take().empty());
}

TEST(SdkConfigurationTest, MissingFileIsReportedOnce) {
    Lumenor::Log::GetLogger();
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory. The directory does exist, so what is missing is the file.
    auto dir = std::filesystem::temp_directory_path() / ("sdkbase-nocfg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string saved = Lumenor::Engine::Application::StreamingAssetsPath();
    Lumenor::Engine::Application::SetStreamingAssetsPath(dir.string());
    logtest::EngineLogCapture log;
    auto config = SdkConfiguration::FromFile();
    // The path is global, so it is put back right after the read and before the assertions: a
    // failing ASSERT leaves the function at once and would skip a later restore.
    Lumenor::Engine::Application::SetStreamingAssetsPath(saved);
    std::filesystem::remove_all(dir);
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text,
              "SDK configuration 'Core/config.json' was not found in the streaming assets; the SDK uses its "
              "default "
              "settings.");
    // A missing file still yields a configuration object, one that is not valid and has no keys,
    // so callers can use it without a null check.
    EXPECT_FALSE(config->IsValid());
    EXPECT_TRUE(config->Keys().empty());
}

TEST(SdkConfigurationTest, ReloadUpdatesChangedNodesInPlaceAndAnnouncesIt) {
    auto config = SdkConfiguration::FromText(R"({"a": {"v": 1, "deep": {"w": "x"}}, "b": {"v": 1}})");
    auto a = config->GetNode("a");
    auto b = config->GetNode("b");
    // The slash walks into nested objects. This handle is kept over the reload to show that it
    // follows the new value.
    auto w = a->GetProperty("deep/w");
    EXPECT_EQ(w->Value(), "x");
    // A path that leads nowhere gives a property object that says it does not exist, not a null
    // pointer.
    EXPECT_FALSE(a->GetProperty("deep/none")->Exists());
    int aUpdates = 0, bUpdates = 0, wChanges = 0;
    a->UpdatedExternally().Add([&] { ++aUpdates; });
    b->UpdatedExternally().Add([&] { ++bUpdates; });
    w->ValueChanged().Add([&](const std::string&) { ++wChanges; });

    // Only deep/w differs for the nodes that were there before, from "x" to "y". So a is announced
    // once although its v stayed the same, b with equal content is not announced, and c is added.
    ASSERT_TRUE(config->ReloadFromText(R"({"a": {"v": 1, "deep": {"w": "y"}}, "b": {"v": 1}, "c": {}})"));
    EXPECT_EQ(config->GetNode("a"), a) << "the same node object";
    EXPECT_EQ(aUpdates, 1);
    EXPECT_EQ(bUpdates, 0);
    EXPECT_EQ(wChanges, 1);
    EXPECT_EQ(w->Value(), "y");
    EXPECT_TRUE(config->GetNode("c"));

    // The capture starts here, so the count of one covers the failed reload alone.
    logtest::EngineLogCapture log;
    EXPECT_FALSE(config->ReloadFromText("{broken"));
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_EQ(w->Value(), "y") << "a failed reload changes nothing";
}

}  // namespace
