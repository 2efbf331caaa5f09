/*
 * Changes the case of UTF-8 text by culture and tells whether text holds right-to-left characters.
 * Both work on code points that Decode reads from the bytes, but they treat broken input
 * differently: case mapping passes invalid bytes through, while the direction test reports them
 * with a dump of the text. Title case lowers the whole text and then raises the first letter of
 * each word; sentence case works piece by piece between delimiters.
 */
#include "sdk/utility/TextUtility.h"

#include "sdk/utility/Utf8.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "sdk/utility/Exceptions.h"

namespace Lumenor::Utility {
namespace {

// Decodes one code point at `i`; false on an invalid or cut-off sequence.
bool Decode(std::string_view s, std::size_t i, char32_t& cp, std::size_t& length) {
    // `i` must lie inside `s`, because the first byte is read before any length check. On false
    // `length` is left untouched, so callers choose their own step, one byte.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        length = 1;
        return true;
    }
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || c > 0xF4 || i + n > s.size()) return false;
    // Keeps the payload bits of the lead byte. For E2 82 AC, n is 3 and the mask 0x0F, so cp goes
    // from 2 to 0x82 to 0x20AC.
    cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 for zero), values past the Unicode range and surrogate halves,
    // so a code point has just one accepted spelling.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    length = n;
    return true;
}


locale_t UnicodeLocale() {
    static locale_t loc = [] {
        // A locale of its own keeps the results independent of the one the process has set. If
        // "C.UTF-8" cannot be had, the plain "C" locale steps in.
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

// Only the part before the first '-' or '_' counts, and only in lower case: "tr-TR" gives "tr" and
// is Turkic, an empty culture is not.
bool IsTurkic(std::string_view culture) {
    auto lang = culture.substr(0, culture.find_first_of("-_"));
    return lang == "tr" || lang == "az";
}

// Turkic text pairs i with U+0130 and U+0131 with I, so both are settled before the general
// mapping. That mapping is one code point to one, so a letter never expands into two.
char32_t Upper(char32_t c, bool turkic) {
    if (turkic && c == U'i') return U'\u0130';
    if (turkic && c == U'\u0131') return U'I';
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), UnicodeLocale()));
}
char32_t Lower(char32_t c, bool turkic) {
    if (turkic && c == U'I') return U'\u0131';
    if (turkic && c == U'\u0130') return U'i';
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), UnicodeLocale()));
}
// The no-break space is tested separately because iswspace commonly leaves it out.
bool IsSpace(char32_t c) {
    return iswspace_l(static_cast<wint_t>(c), UnicodeLocale()) || c == 0xA0;
}
bool IsLetter(char32_t c) {
    return iswalpha_l(static_cast<wint_t>(c), UnicodeLocale());
}

// Maps every code point; invalid bytes are kept as they are.
template <class F>
std::string Map(std::string_view s, F&& f) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        std::size_t n;
        if (!Decode(s, i, cp, n)) {
            out += s[i++];
            continue;
        }
        AppendUtf8(out, f(cp));
        i += n;
    }
    return out;
}

// Both ends belong to the range. The table below must stay sorted and free of overlaps, as
// IsRightToLeft does a binary search on it.
struct Range {
    char32_t first, last;
};
// Code points of the right-to-left (R) and right-to-left Arabic (AL) bidirectional classes.
constexpr Range kRightToLeft[] = {
    {0x05BE, 0x05BE},   {0x05C0, 0x05C0},   {0x05C3, 0x05C3},   {0x05C6, 0x05C6},   {0x05D0, 0x05EA},
    {0x05F0, 0x05F4},   {0x0608, 0x0608},   {0x060B, 0x060B},   {0x060D, 0x060D},   {0x061B, 0x061B},
    {0x061E, 0x064A},   {0x066D, 0x066F},   {0x0671, 0x06D5},   {0x06E5, 0x06E6},   {0x06EE, 0x06EF},
    {0x06FA, 0x070D},   {0x0710, 0x0710},   {0x0712, 0x072F},   {0x074D, 0x07A5},   {0x07B1, 0x07B1},
    {0x07C0, 0x07EA},   {0x07F4, 0x07F5},   {0x07FA, 0x07FA},   {0x0800, 0x0815},   {0x081A, 0x081A},
    {0x0824, 0x0824},   {0x0828, 0x0828},   {0x0830, 0x083E},   {0x0840, 0x0858},   {0x085E, 0x085E},
    {0x200F, 0x200F},   {0xFB1D, 0xFB1D},   {0xFB1F, 0xFB28},   {0xFB2A, 0xFB36},   {0xFB38, 0xFB3C},
    {0xFB3E, 0xFB3E},   {0xFB40, 0xFB41},   {0xFB43, 0xFB44},   {0xFB46, 0xFBC1},   {0xFBD3, 0xFD3D},
    {0xFD50, 0xFD8F},   {0xFD92, 0xFDC7},   {0xFDF0, 0xFDFC},   {0xFE70, 0xFE74},   {0xFE76, 0xFEFC},
    {0x10800, 0x10805}, {0x10808, 0x10808}, {0x1080A, 0x10835}, {0x10837, 0x10838}, {0x1083C, 0x1083C},
    {0x1083F, 0x10855}, {0x10857, 0x1085F}, {0x10900, 0x1091B}, {0x10920, 0x10939}, {0x1093F, 0x1093F},
    {0x10A00, 0x10A00}, {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A33}, {0x10A40, 0x10A47},
    {0x10A50, 0x10A58}, {0x10A60, 0x10A7F}, {0x10B00, 0x10B35}, {0x10B40, 0x10B55}, {0x10B58, 0x10B72},
    {0x10B78, 0x10B7F},
};

// The text's UTF-16 units in upper-case hexadecimal; bytes that are not UTF-8 appear as their
// own values.
std::string HexDump(std::string_view text) {
    std::string out;
    auto unit = [&](unsigned v) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%X", v);
        if (!out.empty()) out += ' ';
        out += buf;
    };
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n;
        if (!Decode(text, i, cp, n)) {
            unit(static_cast<unsigned char>(text[i++]));
            continue;
        }
        // Above U+FFFF a surrogate pair is written: U+1F600 leaves 0xF600, giving D83D and DE00.
        if (cp >= 0x10000) {
            char32_t v = cp - 0x10000;
            unit(static_cast<unsigned>(0xD800 + (v >> 10)));
            unit(static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        } else {
            unit(static_cast<unsigned>(cp));
        }
        i += n;
    }
    return out;
}

}  // namespace

std::string TextUtility::ToUpper(std::string_view item, std::string_view culture) {
    bool turkic = IsTurkic(culture);
    return Map(item, [turkic](char32_t c) { return Upper(c, turkic); });
}

std::string TextUtility::ToLower(std::string_view item, std::string_view culture) {
    bool turkic = IsTurkic(culture);
    return Map(item, [turkic](char32_t c) { return Lower(c, turkic); });
}

std::string TextUtility::ToCase(std::string_view item, TextCaseFormat format, std::string_view culture) {
    switch (format) {
        case TextCaseFormat::Raw:
            return std::string(item);
        case TextCaseFormat::UpperCase:
            return ToUpper(item, culture);
        case TextCaseFormat::LowerCase:
            return ToLower(item, culture);
        case TextCaseFormat::SentenceCase:
            return ToSentenceCase(item, '.', culture);
        case TextCaseFormat::TitleCase:
            return ToTitleCase(item, culture);
    }
    throw std::out_of_range("format: " + std::to_string(static_cast<std::int32_t>(format)) +
                            " Unsupported TextCaseFormat");
}

std::string TextUtility::ToTitleCase(std::string_view item, std::string_view culture) {
    // Lowered in the given culture, capitalised by the process's own culture (whose rules are
    // the invariant ones).
    const bool turkic = IsTurkic({});
    std::string lower = ToLower(item, culture);
    bool inWord = false;
    return Map(lower, [&](char32_t c) {
        bool letter = IsLetter(c);
        // Digits and apostrophes count as part of a word, so "don't" becomes "Don't" and "3rd"
        // stays as it is.
        bool wordChar = letter || (c >= U'0' && c <= U'9') || c == U'\'' || c == U'\u2019';
        char32_t out = (!inWord && letter) ? Upper(c, turkic) : c;
        inWord = wordChar;
        return out;
    });
}

std::string TextUtility::ToSentenceCase(std::string_view item, char delimiter, std::string_view culture) {
    if (item.empty()) return std::string(item);
    // Trim white space at both ends.
    std::size_t begin = 0, end = item.size();
    auto spaceAt = [&](std::size_t i, std::size_t& n) {
        char32_t cp;
        if (!Decode(item, i, cp, n)) {
            n = 1;
            return false;
        }
        return IsSpace(cp);
    };
    for (std::size_t n; begin < end && spaceAt(begin, n);) begin += n;
    while (end > begin) {
        // Steps back over continuation bytes to the lead byte, so that a multi-byte space is
        // removed whole. Trimming stops if the sequence found there does not reach exactly to
        // `end`.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(item[start]) & 0xC0) == 0x80) --start;
        std::size_t n;
        if (!spaceAt(start, n) || start + n != end) break;
        end = start;
    }
    std::string_view trimmed = item.substr(begin, end - begin);
    if (trimmed.empty()) return {};

    bool endsWithDelimiter = trimmed.back() == delimiter;
    std::vector<std::string_view> pieces;
    // Cuts at each delimiter: "hello. WORLD." gives "hello", " WORLD" and an empty last piece.
    // That last one is dropped, because each remaining piece then gets its delimiter back, making
    // "Hello. World.".
    for (std::size_t start = 0;;) {
        std::size_t at = trimmed.find(delimiter, start);
        pieces.push_back(
            trimmed.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    if (endsWithDelimiter) pieces.pop_back();

    bool turkic = IsTurkic(culture);
    std::string out;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::string_view piece = pieces[p];
        // Finds the first character that is not white space, the only one raised. If it is a digit
        // or a quote, no later letter in the piece gets a capital.
        std::size_t i = 0;
        for (std::size_t n; i < piece.size();) {
            char32_t cp;
            if (!Decode(piece, i, cp, n) || !IsSpace(cp)) break;
            i += n;
        }
        // A piece of white space only is dropped but keeps its delimiter: "a. .b" becomes "A..B".
        if (i < piece.size()) {
            out.append(piece.substr(0, i));
            char32_t cp;
            std::size_t n;
            if (Decode(piece, i, cp, n)) {
                AppendUtf8(out, Upper(cp, turkic));
            } else {
                n = 1;
                out += piece[i];
            }
            out += ToLower(piece.substr(i + n), culture);
        }
        if (endsWithDelimiter || p + 1 < pieces.size()) out += delimiter;
    }
    return out;
}

std::string TextUtility::GetNonWrappedVisualStringFromBdiString(std::string_view text, bool rightToLeft,
                                                                TextCaseFormat caseFormat,
                                                                std::string_view cultureInfo) {
    (void)rightToLeft;
    return ToCase(text, caseFormat, cultureInfo);
}

bool TextUtility::IsRightToLeft(char32_t cp) {
    // Finds the first range starting after cp; the one before it is the only range that can hold
    // cp. For 0x05D1 that is 0x05D0 to 0x05EA, so the answer is true; 0x05EB lands on the same
    // range but lies past its end.
    auto it = std::upper_bound(std::begin(kRightToLeft), std::end(kRightToLeft), cp,
                               [](char32_t v, const Range& r) { return v < r.first; });
    if (it == std::begin(kRightToLeft)) return false;
    --it;
    return cp <= it->last;
}

bool TextUtility::IsCharacterRAndAlCat(std::string_view text, std::size_t positionInText) {
    // Empty text answers false for any position. Otherwise the position is a byte offset, and one
    // in the middle of a sequence does not decode and throws.
    if (text.empty()) return false;
    if (positionInText >= text.size()) throw std::out_of_range("positionInText");
    char32_t cp;
    std::size_t n;
    if (!Decode(text, positionInText, cp, n))
        throw std::invalid_argument("no valid code point at positionInText");
    return IsRightToLeft(cp);
}

bool TextUtility::IsAnyCharacterRightToLeft(std::string_view text) {
    if (text.empty()) return false;
    try {
        for (std::size_t i = 0; i < text.size();) {
            // The scan ends at the first hit, so invalid bytes behind it go unnoticed. After a
            // false answer the position is known to decode, so the Decode below sets n.
            if (IsCharacterRAndAlCat(text, i)) return true;
            char32_t cp = 0;
            std::size_t n = 1;
            Decode(text, i, cp, n);
            i += n;
        }
    } catch (const std::exception& e) {
        // Should Exceptions::Throw return, the answer is false.
        Exceptions::Throw(std::runtime_error(
            "Exception in Right-To-Left text validation.\nOriginal string:\n" + std::string(text) +
            "\nHex string dump:\n" + HexDump(text) + "\nInner exception:\n" + e.what()));
    }
    return false;
}

}  // namespace Lumenor::Utility
