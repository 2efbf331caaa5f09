/*
 * Covers four small helpers: MD5 text digests, font coverage with its fallback, keyed time
 * measurement and the lookup of a preferred sheet's guid. Misuse of the font and timing helpers
 * shows up as log lines, which the tests capture and compare.
 */
#include <gtest/gtest.h>

#include "sdk/utility/CryptographyUtility.h"
#include "sdk/utility/FontUtility.h"
#include "sdk/utility/GoogleSheetsCache.h"
#include "sdk/utility/Performance.h"
#include "tests/sdk/TestContent.h"
#include "tests/sdk/logging/LogCapture.h"

using Lumenor::Utility::CryptographyUtility;
using Lumenor::Utility::FontUtility;

namespace {

TEST(CryptographyUtilityTest, Md5OfKnownInputs) {
    EXPECT_EQ(CryptographyUtility::MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CryptographyUtility::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The byte overload must give the same digest as the text overload for the same three bytes.
    const std::uint8_t bytes[] = {'a', 'b', 'c'};
    EXPECT_EQ(CryptographyUtility::MD5(std::span<const std::uint8_t>(bytes)),
              CryptographyUtility::MD5("abc"));
}

TEST(FontUtilityTest, CoverageAndFallbackToTheDefaultFont) {
    auto font = FontUtility::DefaultFont();
    ASSERT_TRUE(font) << "the built-in font is installed with the program's dependencies";
    // These characters count as covered even without a font, so they cannot trigger the fallback.
    for (char32_t always : {U'\t', U'\n', U'\r', char32_t(127), char32_t(160), char32_t(8217)})
        EXPECT_TRUE(FontUtility::FontHasCharacter(nullptr, always));
    EXPECT_TRUE(FontUtility::FontHasCharacter(font.get(), U'A'));
    EXPECT_FALSE(FontUtility::FontHasCharacter(nullptr, U'A'));
    EXPECT_FALSE(FontUtility::FontHasCharacter(font.get(), U'\uE000')) << "private use area";

    logtest::EngineLogCapture log;
    EXPECT_EQ(FontUtility::ValidateText(font, "Plain text"), font);
    EXPECT_TRUE(log.Take().empty());
    // Neither letter is covered without a font, but one line is logged: the check stops at the
    // first, "o", whose code is 111.
    EXPECT_EQ(FontUtility::ValidateText(nullptr, "ok"), font)
        << "no font covers nothing: the default is used";
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Unsupported character o (111) in text \"ok\"");
}

TEST(PerformanceTest, UnknownAndRepeatedKeysAreOnlyLogged) {
    using Lumenor::Diagnostics::Performance;
    logtest::EngineLogCapture log;
    Performance::EndExecution("never");
    Performance::StartExecution("load");
    // The second start is ignored, so one entry remains and a single end clears it.
    Performance::StartExecution("load");
    EXPECT_EQ(Performance::RegisteredExecutions().size(), 1u);
    Performance::EndExecution("load");
    EXPECT_TRUE(Performance::RegisteredExecutions().empty());
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "The key never already not being currently measured. ignoring");
    EXPECT_EQ(lines[1].text, "The key load already is measured. ignoring");
    // The measured time varies between runs, so just the fixed start and the frame unit are
    // compared.
    EXPECT_EQ(lines[2].text.rfind("Execution of load ended. Measured time: ", 0), 0u);
    EXPECT_NE(lines[2].text.find(" 60FPS frames"), std::string::npos);
}

TEST(GoogleSheetsCacheTest, PreferredSheetGuid) {
    Lumenor::GoogleSheetsCache cache;
    EXPECT_EQ(cache.PreferredSheetGuid(), "");
    // Names and guids are matched by position. The name "b" occurs at positions 1 and 2, and the
    // first one wins, giving "2".
    cache.sheetsNames = std::vector<std::string>{"a", "b", "b"};
    cache.sheetsGuids = std::vector<std::string>{"1", "2", "3"};
    cache.preferredSheet = "b";
    EXPECT_EQ(cache.PreferredSheetGuid(), "2");
    cache.preferredSheet = "c";
    EXPECT_EQ(cache.PreferredSheetGuid(), "");
}

}  // namespace
