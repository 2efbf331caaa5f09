/*
 * Checks how the "logger" node of the SDK configuration decides where log lines go and which of
 * them pass. The first two tests work on a bare LoggerOutputConfig, looking at its defaults, at
 * what Validate rewrites and at the combined category list. The LoaderTest cases make a
 * configuration current from JSON text, then build a Logger around a
 * LoggerConfiguratorOutputLoader and log lines of different severities. What arrives is read back
 * from OutputA's recorded lines or from the engine log capture. The last case reloads the
 * configuration under a living Logger.
 */
#include <gtest/gtest.h>

#include "sdk/core/SdkConfiguration.h"
#include "sdk/logging/ConsoleOutput.h"
#include "sdk/logging/EngineLogOutput.h"
#include "sdk/logging/Logger.h"
#include "sdk/logging/LoggerConfiguratorOutputLoader.h"
#include "sdk/logging/LoggerConfiguratorService.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

using namespace Lumenor::FilteredLoggerConfigurator;
using logtest::OutputA;
using Lumenor::Configuration::SdkConfiguration;
using Lumenor::FilteredLogger::Logger;
using Lumenor::FilteredLogger::Severity;
using Lumenor::Utility::Type;

// The JSON in the loader tests names its output by this string, so the registration has to exist
// before a loader turns the text into a type.
static const Lumenor::Utility::ClassRegistration<OutputA, Lumenor::FilteredLogger::ILoggerOutput> outputA{
    "Tests.RecordingOutputA"};

namespace {

// Leaves the other fields at their defaults, so that rules can be told apart by name alone in the
// order checks.
CategoryConfig Rule(std::string name) {
    CategoryConfig c;
    c.category = std::move(name);
    return c;
}

TEST(LoggerConfigNodeTest, DefaultsValidationAndOutputClass) {
    LoggerOutputConfig node;
    EXPECT_EQ(node.Key(), "logger") << "also for a node that was not read from the file";
    EXPECT_EQ(node.releaseBuildFilterSettings.outputType, "Lumenor.FilteredLogger.Output.EngineLogOutput");
    EXPECT_EQ(node.OutputProviderType(), &Type::Of<Lumenor::FilteredLogger::Output::EngineLogOutput>());
    EXPECT_TRUE(node.DisableBuiltInOutput());
    EXPECT_TRUE(node.releaseBuildFilterSettings.autogenerateCategories);
    EXPECT_EQ(node.predefinedCategories.name, "Predefined Categories");
    EXPECT_TRUE(node.predefinedCategories.DisableNameChanges());
    EXPECT_TRUE(node.predefinedCategories.DisableCategoriesChanges());
    EXPECT_EQ(CategoryGroup().name, "New Group");
    EXPECT_FALSE(CategoryGroup().DisableNameChanges());
    EXPECT_TRUE(CategoryGroup("x").DisableNameChanges());
    EXPECT_FALSE(CategoryGroup("x").DisableCategoriesChanges());

    // Validate puts the "Lumenor." prefix on the short EngineLogOutput name, in the release and
    // the dev settings alike, while the unrelated "Other.Output" passes through unchanged.
    node.releaseBuildFilterSettings.outputType = "FilteredLogger.Output.EngineLogOutput";
    node.devBuildFilterSettings.outputType = "FilteredLogger.Output.EngineLogOutput";
    node.editorFilterSettings.outputType = "Other.Output";
    node.Validate();
    EXPECT_EQ(node.releaseBuildFilterSettings.outputType, "Lumenor.FilteredLogger.Output.EngineLogOutput");
    EXPECT_EQ(node.devBuildFilterSettings.outputType, "Lumenor.FilteredLogger.Output.EngineLogOutput");
    EXPECT_EQ(node.editorFilterSettings.outputType, "Other.Output");

    node.releaseBuildFilterSettings.SetOutputProviderType(
        Type::Of<Lumenor::FilteredLogger::Output::ConsoleOutput>());
    EXPECT_EQ(node.releaseBuildFilterSettings.outputType, "Lumenor.FilteredLogger.Output.ConsoleOutput");
    // A name that resolves to no registered type gives a null type and no fallback, so callers of
    // OutputProviderType have to check for it.
    node.releaseBuildFilterSettings.outputType = "No.Such.Output";
    EXPECT_EQ(node.OutputProviderType(), nullptr);
}

TEST(LoggerConfigNodeTest, CategoriesCombineInOrderAndAreBuiltOnce) {
    LoggerOutputConfig node;
    node.predefinedCategories.categories = {Rule("A")};
    node.customCategories = {Rule("B")};
    CategoryGroup g1("G1"), g2("G2");
    g1.categories = {Rule("C")};
    g2.categories = {Rule("D")};
    node.groupedCategories = {g1, g2};
    // The list is predefined rules, then custom ones, then the groups in their own order, which
    // makes A, B, C, D. It is built on the first call and kept: after E is pushed the node holds
    // five rules, but the same pointer with four entries comes back.
    const auto* first = node.Categories();
    ASSERT_EQ(first->size(), 4u);
    EXPECT_EQ((*first)[0].category, "A");
    EXPECT_EQ((*first)[1].category, "B");
    EXPECT_EQ((*first)[2].category, "C");
    EXPECT_EQ((*first)[3].category, "D");
    node.customCategories.push_back(Rule("E"));
    EXPECT_EQ(node.Categories(), first);
    EXPECT_EQ(node.Categories()->size(), 4u) << "kept until the node reads new data";
}

class LoaderTest : public ::testing::Test {
protected:
    // OutputA keeps its lines in static state, so what an earlier test recorded would otherwise be
    // counted here.
    void SetUp() override { OutputA::Clear(); }
    // The current configuration is global too; resetting it keeps one test's node out of the next.
    void TearDown() override { SdkConfiguration::SetCurrent(nullptr); }
    // Makes the parsed text current, which has to happen before the test builds its Logger. The
    // configuration is also returned so that a test can reload it later.
    std::shared_ptr<SdkConfiguration> Use(const std::string& text) {
        auto config = SdkConfiguration::FromText(text);
        SdkConfiguration::SetCurrent(config);
        return config;
    }
    logtest::EngineLogCapture engineLog;
};

TEST_F(LoaderTest, TheNodeReplacesTheBuiltInOutputWithItsFilter) {
    // Of the three lines logged below, typeFilter 4 lets just the Error through. The reload test
    // uses 2, which passes Warning and stops Info.
    Use(R"({"logger": {"releaseBuildFilterSettings": {"outputType": "Tests.RecordingOutputA", "typeFilter": 4,
                                                      "autogenerateCategories": false}}})");
    auto loader = std::make_shared<LoggerConfiguratorOutputLoader>();
    Logger logger(std::vector<Logger::LoaderPtr>{loader});
    EXPECT_FALSE(logger.AutogenerateCategories());
    auto list = logger.outputConfigurations();
    // The size of 1 together with the inequality below shows that the configured output takes the
    // built-in one's place and does not join it.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0], logger.builtInOutputConfiguration());
    EXPECT_EQ(list[0]->config, LoggerConfiguratorOutputLoader::LoggerOutputConfig());
    EXPECT_EQ(logger.DefaultOutputConfiguration(), list[0]);

    logger.Log("i", 0, Severity::Info);
    logger.Log("w", 0, Severity::Warning);
    logger.Log("e", 0, Severity::Error);
    auto lines = OutputA::Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "e");
    EXPECT_TRUE(engineLog.Take().empty());

    LoggerConfiguratorService service;
    EXPECT_EQ(service.LoggerOutputConfig(), LoggerConfiguratorOutputLoader::LoggerOutputConfig());
    bool initialized = false, deinitialized = false;
    // The flags are read right after these two calls, without running frames or waiting, so both
    // callbacks must have run by then.
    service.Initialize([&](bool ok) { initialized = ok; });
    service.Deinitialize([&] { deinitialized = true; });
    EXPECT_TRUE(initialized);
    EXPECT_TRUE(deinitialized);
}

TEST_F(LoaderTest, DefaultNodeSendsEverythingToTheEngineLogWithGeneratedCategories) {
    // An empty object still counts as a node, so the defaults apply: nothing is filtered by type
    // and categories are generated.
    Use(R"({"logger": {}})");
    Logger logger(std::vector<Logger::LoaderPtr>{std::make_shared<LoggerConfiguratorOutputLoader>()});
    EXPECT_TRUE(logger.AutogenerateCategories());
    logger.Log("i", 0, Severity::Info);
    logger.Log("w", 0, Severity::Warning);
    logger.Log("e", 0, Severity::Error);
    EXPECT_EQ(engineLog.Take().size(), 3u);
}

TEST_F(LoaderTest, WithoutANodeTheBuiltInOutputStays) {
    // The configuration is valid but has no "logger" key. Generated categories are then off,
    // unlike with the empty node above, where they are on.
    Use(R"({"diagnostics": {}})");
    Logger logger(std::vector<Logger::LoaderPtr>{std::make_shared<LoggerConfiguratorOutputLoader>()});
    ASSERT_EQ(logger.outputConfigurations().size(), 1u);
    EXPECT_EQ(logger.outputConfigurations()[0], logger.builtInOutputConfiguration());
    EXPECT_FALSE(logger.AutogenerateCategories());
}

TEST_F(LoaderTest, AnExternalUpdateReRegistersTheNodeWithItsNewRules) {
    auto config = Use(R"({"logger": {"releaseBuildFilterSettings": {"outputType": "Tests.RecordingOutputA"},
                                       "customCategories": [{"category": "Nothing", "logTypeFilter": 0}]}})");
    Logger logger(std::vector<Logger::LoaderPtr>{std::make_shared<LoggerConfiguratorOutputLoader>()});
    // Kept to compare with the entry that stands in the list after the reload.
    auto before = logger.outputConfigurations()[0];
    ASSERT_EQ(before->sortedCategories.size(), 1u);

    // The Logger is not rebuilt here. The change has to travel from the reloaded node through the
    // loader to the Logger that already exists.
    ASSERT_TRUE(config->ReloadFromText(
        R"({"logger": {"releaseBuildFilterSettings": {"outputType": "Tests.RecordingOutputA",
                                             "typeFilter": 2},
                                             "customCategories": [{"category": "A"}, {"category": "B.C"}]}})"));
    auto list = logger.outputConfigurations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NE(list[0], before);
    EXPECT_EQ(list[0]->config, before->config) << "the same node, registered again";
    ASSERT_EQ(list[0]->sortedCategories.size(), 2u);
    // The sorted list does not follow the order of the file: "B.C" is written second but comes
    // first.
    EXPECT_EQ(list[0]->sortedCategories[0].category, "B.C");
    logger.Log("i", 0, Severity::Info);
    logger.Log("w", 0, Severity::Warning);
    auto lines = OutputA::Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "w");
}

}  // namespace
