/*
 * Checks how TextUtility changes case, finds right-to-left characters and reacts to malformed
 * UTF-8. The case and detection tests only compare return values and need no preparation. The last
 * test also drives the exception settings shared by the whole process: it turns throwing off,
 * reads the single log line that results, then initialises with null and expects a throw. Its
 * calls must keep that order and end with Deinitialize, or the settings would carry over into
 * later tests.
 */
#include <gtest/gtest.h>

#include "sdk/core/SdkConfiguration.h"
#include "sdk/utility/Exceptions.h"
#include "sdk/utility/TextUtility.h"
#include "tests/sdk/logging/LogCapture.h"

using Lumenor::Utility::TextCaseFormat;
using Lumenor::Utility::TextUtility;

namespace {

TEST(TextUtilityTest, CaseConversions) {
    struct Case {
        const char* in;
        TextCaseFormat format;
        const char* out;
    };
    // Sentence case trims the ends but keeps inner runs of spaces, and a full stop starts a new
    // sentence even with no space after it, so "a.b" gives "A.B".
    const Case cases[] = {
        {"hello WORLD. second part.", TextCaseFormat::SentenceCase, "Hello world. Second part."},
        {"  ", TextCaseFormat::SentenceCase, ""},
        {"", TextCaseFormat::SentenceCase, ""},
        {"x", TextCaseFormat::SentenceCase, "X"},
        {"one. two", TextCaseFormat::SentenceCase, "One. Two"},
        {"a.b", TextCaseFormat::SentenceCase, "A.B"},
        {"first..  third. ", TextCaseFormat::SentenceCase, "First..  Third."},
        {"ÉCOLE. été", TextCaseFormat::SentenceCase, "École. Été"},
        {"the QUICK brown-fox don't", TextCaseFormat::TitleCase, "The Quick Brown-Fox Don't"},
        {"straße Ärger", TextCaseFormat::UpperCase, "STRAßE ÄRGER"},  // one character maps to one
        {"ÄRGER Ωmega", TextCaseFormat::LowerCase, "ärger ωmega"},
        {"MiXeD", TextCaseFormat::Raw, "MiXeD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextUtility::ToCase(c.in, c.format), c.out) << c.in;
    }
    // Turkish pairs i with İ and ı with I, and the bare language "tr" must select those rules just
    // as "tr-TR" does.
    EXPECT_EQ(TextUtility::ToCase("istanbul", TextCaseFormat::UpperCase, "tr-TR"), "İSTANBUL");
    EXPECT_EQ(TextUtility::ToCase("ISPARTA", TextCaseFormat::LowerCase, "tr"), "ısparta");
    // Title case lowers in the given culture but capitalises with the process's own rules.
    EXPECT_EQ(TextUtility::ToCase("istanbul ISPARTA", TextCaseFormat::TitleCase, "tr-TR"),
              "Istanbul Isparta");
    EXPECT_EQ(TextUtility::GetNonWrappedVisualStringFromBdiString("abc", true, TextCaseFormat::UpperCase),
              "ABC");
    EXPECT_THROW(TextUtility::ToCase("a", static_cast<TextCaseFormat>(9)), std::out_of_range);
}

TEST(TextUtilityTest, RightToLeftDetection) {
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("\u200F"));
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("abc \u05D0"));
    // U+10800 lies above U+FFFF and takes four bytes in UTF-8, so this covers the longest
    // sequences.
    EXPECT_TRUE(TextUtility::IsAnyCharacterRightToLeft("x\U00010800"));
    EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("Plain latin text"));
    EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft(""));
    EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("\u05BF"));  // a gap between ranges
    std::string mixed = "a\u0627";
    // The index counts bytes: 'a' is byte 0 and U+0627 fills bytes 1 and 2, so index 2 lands on a
    // continuation byte.
    EXPECT_FALSE(TextUtility::IsCharacterRAndAlCat(mixed, 0));
    EXPECT_TRUE(TextUtility::IsCharacterRAndAlCat(mixed, 1));
    EXPECT_THROW(TextUtility::IsCharacterRAndAlCat(mixed, 2), std::invalid_argument) << "inside a sequence";
}

TEST(TextUtilityTest, BrokenTextIsReportedWithAHexDump) {
    auto config =
        Lumenor::Configuration::SdkConfiguration::FromText(R"({"diagnostics":{"throwExceptions":"false"}})");
    Lumenor::Exceptions::Initialize(config->GetNode("diagnostics").get());
    logtest::EngineLogCapture log;
    EXPECT_FALSE(TextUtility::IsAnyCharacterRightToLeft("ab\xFF"));
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that leaves the inner exception's wording open.
    EXPECT_EQ(
        lines[0].text.rfind("Exception has not been thrown! Exception in Right-To-Left text validation.\n"
                            "Original string:\nab\xFF\nHex string dump:\n61 62 FF\nInner exception:\n",
                            0),
        0u)
        << lines[0].text;

    Lumenor::Exceptions::Initialize(nullptr);
    // 0xC3 opens a two-byte sequence that the string ends without completing.
    EXPECT_THROW(TextUtility::IsAnyCharacterRightToLeft("\xC3"), std::runtime_error);
    Lumenor::Exceptions::Deinitialize();
}

}  // namespace
