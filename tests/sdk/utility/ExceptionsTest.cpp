/*
 * Checks how the throwExceptions value of the diagnostics node decides what Exceptions::Throw
 * does: raise its argument, or log an error line and notify the WouldThrow subscribers. The choice
 * is static state shared by both tests, so they call Initialize before relying on it and finish
 * with Deinitialize, which also ends the following of configuration reloads.
 */
#include <gtest/gtest.h>

#include "sdk/core/SdkConfiguration.h"
#include "sdk/utility/Exceptions.h"
#include "tests/sdk/logging/LogCapture.h"

using Lumenor::Exceptions;
using Lumenor::Configuration::SdkConfiguration;

namespace {

TEST(ExceptionsTest, DiagnosticsSettingDecidesBetweenRaisingAndReporting) {
    logtest::EngineLogCapture log;
    struct Case {
        const char* json;
        bool raises;
    };
    // Letter case does not matter, and a JSON boolean works like the string. The value "yes" and a
    // missing key both mean reporting, whereas a missing node means raising, as the next test
    // shows.
    const Case cases[] = {
        {R"({"diagnostics": {"throwExceptions": "TRUE"}})", true},
        {R"({"diagnostics": {"throwExceptions": "true"}})", true},
        {R"({"diagnostics": {"throwExceptions": true}})", true},
        {R"({"diagnostics": {"throwExceptions": "false"}})", false},
        {R"({"diagnostics": {"throwExceptions": "yes"}})", false},
        {R"({"diagnostics": {}})", false},
    };
    for (const Case& c : cases) {
        auto config = SdkConfiguration::FromText(c.json);
        Exceptions::Initialize(config->GetNode("diagnostics").get());
        int heard = 0;
        auto sub = Exceptions::WouldThrow().Add([&](const std::exception& e) {
            EXPECT_STREQ(e.what(), "broken");
            ++heard;
        });
        if (c.raises) {
            EXPECT_THROW(Exceptions::Throw(std::invalid_argument("broken")), std::invalid_argument) << c.json;
            EXPECT_TRUE(log.Take().empty());
            EXPECT_EQ(heard, 0);
        } else {
            EXPECT_NO_THROW(Exceptions::Throw(std::invalid_argument("broken"))) << c.json;
            auto lines = log.Take();
            ASSERT_EQ(lines.size(), 1u) << c.json;
            EXPECT_EQ(lines[0].type, engine::LogType::Error);
            EXPECT_EQ(lines[0].text, "Exception has not been thrown! broken");
            EXPECT_EQ(heard, 1);
        }
        // The handler holds a reference to heard, which dies with this iteration, so it is removed
        // before the next case throws.
        Exceptions::WouldThrow().Remove(sub);
        Exceptions::Deinitialize();
    }
}

TEST(ExceptionsTest, WithoutDiagnosticsNodeErrorsAreRaisedAndAWatchedChangeApplies) {
    Exceptions::Initialize(nullptr);
    EXPECT_TRUE(Exceptions::throwExceptions());

    auto config = SdkConfiguration::FromText(R"({"diagnostics": {"throwExceptions": "false"}})");
    Exceptions::Initialize(config->GetNode("diagnostics").get());
    EXPECT_FALSE(Exceptions::throwExceptions());
    ASSERT_TRUE(config->ReloadFromText(R"({"diagnostics": {"throwExceptions": "True"}})"));
    EXPECT_TRUE(Exceptions::throwExceptions());
    Exceptions::Deinitialize();
    // The value stays at the True of the previous reload although the text now says false.
    ASSERT_TRUE(config->ReloadFromText(R"({"diagnostics": {"throwExceptions": "false"}})"));
    EXPECT_TRUE(Exceptions::throwExceptions()) << "no longer watched after Deinitialize";
}

}  // namespace
