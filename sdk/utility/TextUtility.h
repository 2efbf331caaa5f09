#pragma once
// Text case conversion and right-to-left detection for UTF-8 text. A culture is named by its
// language tag ("tr-TR"); an empty name means the process's own culture (invariant rules, with
// the Turkish and Azeri dotted and dotless i where the tag asks for them).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Lumenor::Utility {

enum class TextCaseFormat : std::int32_t {
    Raw = 0,
    UpperCase = 1,
    LowerCase = 2,
    SentenceCase = 3,
    TitleCase = 4,
};

class TextUtility {
public:
    // Throws std::out_of_range ("format", "Unsupported TextCaseFormat") for other values.
    static std::string ToCase(std::string_view item, TextCaseFormat format, std::string_view culture = {});
    // "hello WORLD. second part." -> "Hello world. Second part."
    static std::string ToSentenceCase(std::string_view item, char delimiter = '.',
                                      std::string_view culture = {});
    // Every word starts in upper case, the rest is lower case: lowered in `culture`, the first
    // letters raised by the process's own culture.
    static std::string ToTitleCase(std::string_view item, std::string_view culture = {});
    static std::string ToUpper(std::string_view item, std::string_view culture = {});
    static std::string ToLower(std::string_view item, std::string_view culture = {});
    // `rightToLeft` has no effect: the text is only converted.
    static std::string GetNonWrappedVisualStringFromBdiString(std::string_view text, bool rightToLeft,
                                                              TextCaseFormat caseFormat,
                                                              std::string_view cultureInfo = {});

    // Whether any code point is of a right-to-left class. Text that is not valid UTF-8 is
    // reported through Exceptions::Throw and then answers false.
    static bool IsAnyCharacterRightToLeft(std::string_view text);
    // Whether the code point starting at byte `positionInText` is right-to-left. Throws
    // std::invalid_argument when no valid code point starts there.
    static bool IsCharacterRAndAlCat(std::string_view text, std::size_t positionInText);
    // The right-to-left test for one code point.
    static bool IsRightToLeft(char32_t codePoint);
};

}  // namespace Lumenor::Utility
