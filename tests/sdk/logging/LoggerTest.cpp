/*
 * Tests the filtered logger from configuration to recorded line. A typical test builds its own
 * Logger with an empty loader list, adds configurations with AddConfig, logs, and compares what
 * arrived. A message passes the type filter and the category rules of each registered
 * configuration and then lands in OutputA, OutputB or the engine log. The two recording outputs
 * are reached through static calls, so their recordings are shared by the tests and have to be
 * emptied between them. The last test goes through the process-wide facade instead of a Logger of
 * its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "sdk/logging/Log.h"
#include "sdk/logging/Logger.h"
#include "tests/sdk/logging/LogCapture.h"

using namespace Lumenor::FilteredLogger;
using logtest::EngineLogCapture;
using logtest::OutputA;
using logtest::OutputB;
using logtest::TestConfig;
using logtest::TestLoader;

static const Lumenor::Utility::ClassRegistration<OutputA, ILoggerOutput> outputA{"Tests.RecordingOutputA"};
static const Lumenor::Utility::ClassRegistration<OutputB, ILoggerOutput> outputB{"Tests.RecordingOutputB"};
// The name given here is what the logger prints in its warnings: the duplicate-category test
// expects 'Tests.TestConfig' word for word, so a new name has to be changed there as well.
static const Lumenor::Utility::ClassRegistration<TestConfig, ILoggerOutputConfig> testConfig{
    "Tests.TestConfig"};

// Callers in the namespaces the category rules name.
namespace Lumenor::Assets {
// Namespace and struct name are test data: the category generated for a message logged here is
// matched by the rules "Lumenor", "Lumenor.Assets" and "Lumenor.Assets.CacheProbe". Moving or
// renaming the struct changes which rule decides.
struct CacheProbe {
    static void Run(Logger& logger, Severity severity, std::uint32_t priority = 0) {
        logger.Log("from assets", priority, severity);
    }
};
}  // namespace Lumenor::Assets
namespace Lumenor::Privacy {
// Matched by the rule "Lumenor" but not by "Lumenor.Assets", which makes it the counterpart to
// CacheProbe when both rules are configured.
struct ConsentProbe {
    static void Run(Logger& logger, Severity severity) { logger.Log("from privacy", 0, severity); }
};
}  // namespace Lumenor::Privacy

namespace {

// Keeps the order of arrival and drops type and context, so one comparison checks both which
// messages came and in what sequence.
std::vector<std::string> Texts(const std::vector<logtest::Line>& lines) {
    std::vector<std::string> out;
    for (auto& l : lines) out.push_back(l.text);
    return out;
}

// The type filter is a bit mask: 2 takes warnings, 4 takes errors, 0 takes nothing. With
// disableBuiltIn set, the engine log no longer receives messages, which tests use when a second
// receiver would disturb their counts. Each call makes a new object, and several of them can be
// registered side by side. Unless a test sets outputType, messages go to OutputA.
std::shared_ptr<TestConfig> Config(std::int32_t typeFilter = EverySeverity, bool disableBuiltIn = false) {
    auto c = std::make_shared<TestConfig>();
    c->typeFilter = typeFilter;
    c->disableBuiltIn = disableBuiltIn;
    return c;
}

// With the defaults a rule matches its category and lets everything through. Such a rule still
// matters, because it can lose to a deeper one or remove later duplicates of its name.
CategoryConfig Rule(std::string name, std::int32_t filter = EverySeverity,
                    std::uint32_t minimumPriority = 0) {
    CategoryConfig c;
    c.category = std::move(name);
    c.logTypeFilter = filter;
    c.minimumPriority = minimumPriority;
    return c;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        OutputA::Clear();
        OutputB::Clear();
    }
    // Take empties the capture, so a later Take in the same test returns only what was logged
    // since. Tests rely on this to check one phase at a time.
    EngineLogCapture engineLog;
};

// An empty loader list leaves the built-in configuration as the single entry, which is then also
// the default one, and category generation stays on. Three calls giving exactly three lines shows
// that no message is delivered twice.
TEST_F(LoggerTest, WithoutLoadersEverythingReachesTheEngineLogOnce) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    EXPECT_TRUE(logger.AutogenerateCategories());
    ASSERT_EQ(logger.outputConfigurations().size(), 1u);
    EXPECT_EQ(logger.DefaultOutputConfiguration(), logger.builtInOutputConfiguration());

    logger.Log("i", 0, Severity::Info);
    logger.Log("w", 3, Severity::Warning);
    logger.Log("e", 0, Severity::Error);
    auto lines = engineLog.Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "i");
    EXPECT_EQ(lines[0].type, engine::LogType::Log);
    EXPECT_EQ(lines[1].type, engine::LogType::Warning);
    EXPECT_EQ(lines[2].type, engine::LogType::Error);
}

TEST_F(LoggerTest, TypeFilterOfTheOutputSelectsSeverities) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    logger.AddConfig(Config(2));
    logger.Log("i", 0, Severity::Info);
    logger.Log("w", 0, Severity::Warning);
    logger.Log("e", 0, Severity::Error);
    EXPECT_EQ(Texts(OutputA::Take()), std::vector<std::string>{"w"});
}

TEST_F(LoggerTest, MostSpecificMatchingRuleDecides) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    logger.SetAutogenerateCategories(true);
    // AddConfig builds the sorted rule list and reports duplicates, so the rules are filled in
    // before the configuration is registered.
    auto config = Config();
    // Configured shallow first: sorting must still let the deeper rule win.
    config->categories = std::vector{Rule("Lumenor"), Rule("Lumenor.Assets", 4)};
    logger.AddConfig(config);

    // Info from Assets meets both rules, and the deeper one, with filter 4, rejects it although
    // "Lumenor" would accept. Info from Privacy meets only "Lumenor" and passes. Error from Assets
    // passes filter 4. So "from privacy" is recorded before "from assets".
    Lumenor::Assets::CacheProbe::Run(logger, Severity::Info);
    Lumenor::Privacy::ConsentProbe::Run(logger, Severity::Info);
    Lumenor::Assets::CacheProbe::Run(logger, Severity::Error);
    EXPECT_EQ(Texts(OutputA::Take()), (std::vector<std::string>{"from privacy", "from assets"}));

    // Without generated categories the rules have nothing to match and everything passes.
    logger.SetAutogenerateCategories(false);
    Lumenor::Assets::CacheProbe::Run(logger, Severity::Info);
    EXPECT_EQ(OutputA::Take().size(), 1u);
}

TEST_F(LoggerTest, MinimumPriorityOfTheMatchingRule) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    logger.SetAutogenerateCategories(true);
    auto config = Config();
    config->categories = std::vector{Rule("Lumenor.Assets.CacheProbe", EverySeverity, 5)};
    logger.AddConfig(config);
    struct Case {
        std::uint32_t priority;
        bool accepted;
    };
    // The minimum is inclusive: with 5 configured, priority 4 is rejected and 5 is accepted. The
    // rule takes every severity, so priority alone decides, and Take after each message keeps the
    // counts apart.
    for (Case c : {Case{4, false}, Case{5, true}, Case{6, true}, Case{0, false}}) {
        Lumenor::Assets::CacheProbe::Run(logger, Severity::Warning, c.priority);
        EXPECT_EQ(OutputA::Take().size(), c.accepted ? 1u : 0u) << "priority " << c.priority;
    }
}

TEST_F(LoggerTest, ExplicitCategoriesAreUsedAndGeneratedOnesAppended) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    logger.SetAutogenerateCategories(true);
    auto config = Config();
    config->categories = std::vector{Rule("Special", 4)};
    logger.AddConfig(config);

    // Three kinds of argument are told apart. A list holding "Special" meets the rule with filter
    // 4, so Info is refused. A list that is present but empty matches no rule, so Info passes. An
    // absent list is filled in by the call itself.
    Categories given(std::vector<std::string>{"Special"});
    EXPECT_FALSE(logger.CanDisplayLog(config.get(), 0, Severity::Info, given));
    Categories none(std::vector<std::string>{});
    EXPECT_TRUE(logger.CanDisplayLog(config.get(), 0, Severity::Info, none));

    Categories absent;
    EXPECT_TRUE(logger.CanDisplayLog(config.get(), 0, Severity::Info, absent));
    ASSERT_TRUE(absent.present());
    // The expected text is the class name googletest forms from suite and test name, so renaming
    // this test means changing the string too.
    EXPECT_EQ(absent[0], "LoggerTest_ExplicitCategoriesAreUsedAndGeneratedOnesAppended_Test")
        << "categories are written back";
}

TEST_F(LoggerTest, DuplicateCategoriesKeepTheFirstAndWarnOnce) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    auto config = Config();
    // Of the two "A.B" rules the one with filter 1 stays and the one with filter 4 goes; of the
    // two "A" rules the one taking every severity stays and the one with filter 2 goes. Three
    // rules remain, with the deeper "A.B" in front.
    config->categories = std::vector{Rule("A.B", 1), Rule("A"), Rule("A.B", 4), Rule("A", 2), Rule("C")};
    logger.AddConfig(config);

    // The built-in entry was there first and AddConfig appends, so the last entry is the one just
    // registered.
    auto registered = logger.outputConfigurations().back();
    ASSERT_EQ(registered->sortedCategories.size(), 3u);
    EXPECT_EQ(registered->sortedCategories[0].category, "A.B");
    EXPECT_EQ(registered->sortedCategories[0].logTypeFilter, 1);
    EXPECT_EQ(registered->sortedCategories[1].category, "A");
    EXPECT_EQ(registered->sortedCategories[1].logTypeFilter, EverySeverity);
    EXPECT_EQ(registered->sortedCategories[2].category, "C");

    auto lines = engineLog.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, engine::LogType::Warning);
    EXPECT_EQ(lines[0].text,
              "Output config 'Tests.TestConfig' contains duplicate categories:\nA.B\nA\n"
              "First found category will be used and duplicates will be removed. Remove duplicates from "
              "config to get "
              "rid of this warning.");

    // The duplicated names are listed in the order the names first appear, not in the order
    // their repeats are met.
    auto repeated = Config();
    repeated->categories = std::vector{Rule("X"), Rule("Y"), Rule("Y"), Rule("X")};
    logger.AddConfig(repeated);
    lines = engineLog.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.substr(0, lines[0].text.find("First found")),
              "Output config 'Tests.TestConfig' contains duplicate categories:\nX\nY\n");
}

TEST_F(LoggerTest, SameConfigTwiceIsRegisteredOnceWithAWarning) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    auto config = Config();
    logger.AddConfig(config);
    logger.AddConfig(config);
    // Two entries are the built-in one and a single one for the configuration; a second
    // registration would make three and deliver each message to OutputA twice.
    EXPECT_EQ(logger.outputConfigurations().size(), 2u);
    auto lines = engineLog.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "You are trying to load already loaded config.");
    // The warning went through the logger to both outputs; a message still reaches each once.
    EXPECT_EQ(Texts(OutputA::Take()),
              std::vector<std::string>{"You are trying to load already loaded config."});
    logger.Log("x", 0, Severity::Info);
    EXPECT_EQ(OutputA::Take().size(), 1u);
}

// Acceptance reads the configuration's mask when the message comes, not when it was registered.
TEST_F(LoggerTest, AChangedTypeFilterAppliesToTheNextMessage) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    // The built-in output is switched off, so OutputA is the only receiver and the overload of
    // CanDisplayLog without a configuration depends on this one mask alone.
    auto config = Config(static_cast<std::int32_t>(Severity::Error), true);
    logger.AddConfig(config);
    Categories none;
    logger.Log("warning before", 0, Severity::Warning);
    EXPECT_FALSE(logger.CanDisplayLog(config.get(), 0, Severity::Warning, none));
    config->typeFilter = static_cast<std::int32_t>(Severity::Warning);
    EXPECT_TRUE(logger.CanDisplayLog(config.get(), 0, Severity::Warning, none));
    EXPECT_TRUE(logger.CanDisplayLog(0, Severity::Warning, none));
    logger.Log("warning after", 0, Severity::Warning);
    logger.Log("error after", 0, Severity::Error);
    EXPECT_EQ(Texts(OutputA::Take()), std::vector<std::string>{"warning after"});
}

// Configurations that announce their changes let most messages be rejected by one combined
// mask; an announced change applies from the next message, and a configuration that does not
// announce is still asked at every message, whatever the others do.
TEST_F(LoggerTest, AnnouncedMaskChangesApplyAtOnceAndSilentOnesAreStillAsked) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    auto announcing = Config(static_cast<std::int32_t>(Severity::Error), true);
    announcing->announces = true;
    logger.AddConfig(announcing);
    logger.Log("info rejected", 0, Severity::Info);
    logger.Log("error", 0, Severity::Error);
    // The announcement is a static call that names no configuration and carries no mask. The new
    // value therefore has to be in typeFilter before the call, or the combined mask would be made
    // from the old one.
    announcing->typeFilter = static_cast<std::int32_t>(Severity::Info);
    ILoggerOutputConfig::TypeFilterChanged();
    logger.Log("info accepted", 0, Severity::Info);
    logger.Log("error rejected", 0, Severity::Error);
    EXPECT_EQ(Texts(OutputA::Take()), (std::vector<std::string>{"error", "info accepted"}));

    // Starts with mask 0, so neither configuration takes the first warning. The mask then changes
    // without an announcement, and the second warning must still reach OutputB: rejecting it by a
    // mask combined earlier would lose it.
    auto silent = Config(0, true);
    silent->outputType = &Lumenor::Utility::Type::Of<OutputB>();
    logger.AddConfig(silent);
    logger.Log("warning nobody takes", 0, Severity::Warning);
    silent->typeFilter = static_cast<std::int32_t>(Severity::Warning);  // not announced
    logger.Log("warning for B", 0, Severity::Warning);
    EXPECT_TRUE(OutputA::Take().empty());
    EXPECT_EQ(Texts(OutputB::Take()), std::vector<std::string>{"warning for B"});

    // Once the silent one is gone, the combined mask is made from the announcing one alone.
    logger.RemoveConfig(silent);
    logger.Log("warning rejected", 0, Severity::Warning);
    logger.Log("info", 0, Severity::Info);
    EXPECT_EQ(Texts(OutputA::Take()), std::vector<std::string>{"info"});
    EXPECT_TRUE(OutputB::Take().empty());
}

// A configuration whose own switch changed while it was registered: removing it brings the
// engine-log output back once, as the configurations say at that moment.
TEST_F(LoggerTest, RemovingReadsTheConfigurationsSwitchAsItIsThen) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    auto config = Config(EverySeverity, false);
    logger.AddConfig(config);
    ASSERT_EQ(logger.outputConfigurations().size(), 2u);
    // The configuration was registered with the switch off, so the built-in entry is still listed
    // when the switch turns on. A removal that simply put the built-in entry back for every
    // disabling configuration would list it twice; the size of 1 below rules that out.
    config->disableBuiltIn = true;
    logger.RemoveConfig(config);
    auto list = logger.outputConfigurations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], logger.builtInOutputConfiguration());
}

// Counts living objects, constructions minus destructions. The counter is atomic because the last
// reference may be dropped on the logging thread, whose list of outputs can outlive the removal.
struct CountedConfig : TestConfig {
    static inline std::atomic<int> alive{0};
    CountedConfig() { ++alive; }
    ~CountedConfig() override { --alive; }
};

// Every list of outputs that was replaced is freed once nothing reads it, and with it the
// configurations removed from it: kept for the logger's life, 200,000 cycles cost 90 MB.
TEST_F(LoggerTest, RemovedConfigurationsAreReleasedWhileLoggingGoesOn) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    std::atomic<bool> stop{false};
    // Logs without pause so that lists are being read while they are replaced. The thread uses the
    // logger and the stop flag by reference, so it has to be joined before either goes out of
    // scope.
    std::thread reader([&] {
        while (!stop) logger.LogFormat(MessageArgs("m{0}", 1), 0, Severity::Info);
    });
    // A weak pointer watches the last of the 5000 configurations without keeping it alive; a
    // shared one would make the check for release fail by itself.
    std::weak_ptr<ILoggerOutputConfig> last;
    for (int i = 0; i < 5000; ++i) {
        auto config = std::make_shared<CountedConfig>();
        config->outputType = &Lumenor::Utility::Type::Of<OutputB>();
        last = config;
        logger.AddConfig(config);
        logger.RemoveConfig(config);
    }
    stop = true;
    reader.join();
    // The reader may have held the last replaced list during the last change; one more change
    // frees it.
    auto extra = Config();
    logger.AddConfig(extra);
    logger.RemoveConfig(extra);
    EXPECT_TRUE(last.expired());
    EXPECT_EQ(CountedConfig::alive.load(), 0);
    OutputB::Take();
}

TEST_F(LoggerTest, DisablingConfigReplacesTheBuiltInOutputUntilRemoved) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    auto plain = Config();
    auto first = Config(EverySeverity, true);
    auto second = Config(EverySeverity, true);
    second->outputType = &Lumenor::Utility::Type::Of<OutputB>();
    logger.AddConfig(plain);
    logger.AddConfig(first);
    logger.AddConfig(second);
    auto list = logger.outputConfigurations();
    ASSERT_EQ(list.size(), 3u);
    // Both disabling configurations push the built-in entry out, leaving plain, first and second.
    // The default is the first configuration that disables the built-in output, not the first in
    // the list, which is plain.
    EXPECT_NE(list[0], logger.builtInOutputConfiguration());
    EXPECT_EQ(logger.DefaultOutputConfiguration()->config, first);

    logger.Log("m", 0, Severity::Info);
    EXPECT_TRUE(engineLog.Take().empty());
    EXPECT_EQ(OutputA::Take().size(), 2u) << "plain and first share one OutputA instance, each delivers";
    EXPECT_EQ(OutputB::Take().size(), 1u);
    EXPECT_EQ(list[0]->output, list[1]->output);

    // With first gone, second becomes the default and still keeps the engine log off. Only when
    // second goes too does the built-in entry return, and it is appended behind plain, hence the
    // check on the last entry.
    logger.RemoveConfig(first);
    EXPECT_EQ(logger.DefaultOutputConfiguration()->config, second);
    EXPECT_EQ(logger.outputConfigurations().size(), 2u);
    logger.RemoveConfig(second);
    list = logger.outputConfigurations();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.back(), logger.builtInOutputConfiguration());
    EXPECT_EQ(logger.DefaultOutputConfiguration(), logger.builtInOutputConfiguration());
    logger.Log("back", 0, Severity::Info);
    EXPECT_EQ(engineLog.Take().size(), 1u);
}

TEST_F(LoggerTest, BuilderRunsOncePerAcceptingOutputAndNeverWhenNoneAccepts) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    // The engine log is switched off because it would accept these messages too and run the
    // builder one more time for each.
    logger.AddConfig(Config(EverySeverity, true));
    auto b = Config();
    b->outputType = &Lumenor::Utility::Type::Of<OutputB>();
    b->typeFilter = 4;
    logger.AddConfig(b);
    int calls = 0;
    auto builder = [&] {
        ++calls;
        return std::string("built");
    };
    // Error is accepted by OutputA and by OutputB with filter 4, giving two runs; the warning is
    // accepted by OutputA alone, giving the third. The strict logger refuses both of its messages,
    // with and without a context, so the count stays at 3.
    logger.Log(builder, 0, Severity::Error);
    EXPECT_EQ(calls, 2);
    logger.Log(builder, 0, Severity::Warning);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Texts(OutputB::Take()), std::vector<std::string>{"built"});

    Logger strict(std::vector<Logger::LoaderPtr>{});
    strict.AddConfig(Config(4, true));
    strict.Log(builder, 0, Severity::Info);
    strict.Log(builder, 0, Severity::Warning, nullptr);
    EXPECT_EQ(calls, 3);
}

TEST_F(LoggerTest, FormatArgumentsAreFilledOnlyForAcceptingOutputs) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    logger.AddConfig(Config(EverySeverity, true));
    logger.LogFormat(MessageArgs("{0} {1}", 12, "b"), 0, Severity::Info);
    // Without arguments the text is passed on as it stands: the placeholder remains and the
    // doubled braces are not reduced to single ones.
    logger.LogFormat(MessageArgs("{0} {{1}}"), 0, Severity::Info);
    const Lumenor::Utility::FormatArg many[] = {1, 2, 3, 4};
    logger.LogFormat(MessageArgs("{3}{2}{1}{0}", many), 0, Severity::Info);
    EXPECT_EQ(Texts(OutputA::Take()), (std::vector<std::string>{"12 b", "{0} {{1}}", "4321"}));
}

TEST_F(LoggerTest, ContextVariantsReachTheOutputsContextOperation) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    logger.AddConfig(Config(EverySeverity, true));
    logger.Log("no context", 0, Severity::Info);
    // The overload decides, not the value: a null context still goes to the output's context
    // operation.
    logger.Log("with null context", 0, Severity::Info, nullptr);
    auto lines = OutputA::Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].withContext);
    EXPECT_TRUE(lines[1].withContext);
}

TEST_F(LoggerTest, LoadersAreLoadedAndFollowed) {
    auto loaderA = std::make_shared<TestLoader>();
    auto loaderB = std::make_shared<TestLoader>();
    auto original = Config(EverySeverity, true);
    loaderA->config = original;
    loaderA->autogenerate = false;
    loaderB->autogenerate = true;  // returns nothing: does not count at start
    Logger logger(std::vector<Logger::LoaderPtr>{loaderA, loaderB});
    EXPECT_FALSE(logger.AutogenerateCategories());
    ASSERT_EQ(logger.outputConfigurations().size(), 1u);
    EXPECT_EQ(logger.outputConfigurations()[0]->config, original);

    auto replacement = Config(4, true);
    // The event passes the new configuration first and the old one second, and the logger swaps
    // them. loaderB's setting, ignored at the start because it returned no configuration, counts
    // from now on, so category generation turns on although loaderA still says false.
    loaderA->config = replacement;
    loaderA->changed.Invoke(replacement, original);
    ASSERT_EQ(logger.outputConfigurations().size(), 1u);
    EXPECT_EQ(logger.outputConfigurations()[0]->config, replacement);
    EXPECT_TRUE(logger.AutogenerateCategories()) << "after a change every loader counts";

    // A null new configuration only removes the old one, and the built-in entry comes back.
    // loaderA still holds the replacement here, so the outcome follows the event's arguments.
    loaderA->changed.Invoke(nullptr, replacement);
    ASSERT_EQ(logger.outputConfigurations().size(), 1u);
    EXPECT_EQ(logger.outputConfigurations()[0], logger.builtInOutputConfiguration());
}

TEST_F(LoggerTest, OutputClassThatCannotBeCreatedFallsBackToTheEngineLog) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    auto config = Config(EverySeverity, true);
    // The configuration asks for the engine log to be switched off but has no output to put in its
    // place. The logger warns once, naming the configuration, and messages go on reaching the
    // engine log once each.
    config->outputType = nullptr;
    logger.AddConfig(config);
    auto warnings = engineLog.Take();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find("Tests.TestConfig"), std::string::npos);
    logger.Log("kept", 0, Severity::Info);
    auto lines = engineLog.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "kept");
}

TEST_F(LoggerTest, ConcurrentLoggingWhileOutputsChange) {
    Logger logger(std::vector<Logger::LoaderPtr>{});
    logger.AddConfig(Config(EverySeverity, true));  // stays registered throughout
    constexpr int kThreads = 4, kMessages = 2000;
    // Holds the threads back until all of them exist, so that their logging overlaps the changes
    // below.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kMessages; ++i) logger.LogFormat(MessageArgs("m{0}", i), 0, Severity::Info);
        });
    }
    go = true;
    for (int i = 0; i < 200; ++i) {
        auto extra = Config();
        // The changing configurations use OutputB, which keeps OutputA's count exact: 4 threads
        // with 2000 messages each must give 8000, none lost or doubled while lists are replaced.
        // How many reach OutputB depends on timing and is not checked.
        extra->outputType = &Lumenor::Utility::Type::Of<OutputB>();
        logger.AddConfig(extra);
        logger.RemoveConfig(extra);
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(OutputA::Take().size(), static_cast<std::size_t>(kThreads * kMessages));
}

TEST_F(LoggerTest, FacadeForwardsEveryOverloadFamily) {
    // The process-wide logger; in this test program no configuration loader is registered
    // beyond the SDK's own, whose node routes everything to the engine log.
    engineLog.Take();
    Lumenor::Log::Info("plain");
    Lumenor::Log::Warning(std::string("text"), 3);
    Lumenor::Log::Error([] { return std::string("built"); }, nullptr);
    Lumenor::Log::Info(42, 0, nullptr);
    // In the format family a leading number is the priority and a leading null the context, and
    // neither shows up in the text: 7 is missing from "123", and 1 from "wx", which is made of
    // elements 3 and 0 of the array.
    Lumenor::Log::InfoFormat("{0} {1}", "a", 2.5);
    Lumenor::Log::WarningFormat(7, "{0}{1}{2}", 1, 2, 3);
    Lumenor::Log::ErrorFormat(nullptr, "{0}", true);
    const Lumenor::Utility::FormatArg arr[] = {"x", "y", "z", "w"};
    Lumenor::Log::InfoFormat(1, nullptr, "{3}{0}", std::span<const Lumenor::Utility::FormatArg>(arr));
    Lumenor::Log::InfoFormat("{0}{1}{2}{3}", 1, 2, 3, 4);
    // An absent text is an empty message, not a crash.
    const char* absent = nullptr;
    Lumenor::Log::Warning(absent, 2);
    Lumenor::Log::ErrorFormat(absent, 1);
    std::vector<std::string> texts;
    for (auto& l : engineLog.Take()) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"plain", "text", "built", "42", "a 2.5", "123", "True", "wx",
                                               "1234", "", ""}));
    EXPECT_TRUE(Lumenor::Log::IsCreated());
    EXPECT_TRUE(Lumenor::Log::CanDisplayLog(Severity::Error));
}

}  // namespace
